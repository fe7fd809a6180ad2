// The filter's loops on every instruction-set level: the per-bin loops against the plain vector
// operations and the formulas (the same arithmetic), the time-domain loops against their
// definitions, with non-finite values where the recovery checks must see them.
#include "engine/filter_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/fft_kernel_set.h"
#include "engine/filter_arithmetic.h"
#include "host/lib/seeded_random.h"
#include "tests/support/kernel_sets.h"
#include "tests/support/vector_ops.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts that leave every remainder of the vector loops (2 and 4 values wide).
constexpr int32_t kCounts[] = {1, 2, 3, 4, 5, 6, 7, 9, 17, 1025};

std::vector<double> randomValues(size_t n, uint32_t seed, double low, double high) {
    qbhost::SeededRandom random(seed);
    std::vector<double> v(n);
    for (double& x : v) x = random.uniform(low, high);
    return v;
}

using ComplexVector = std::vector<Complex64>;

ComplexVector randomSignal(int32_t n, uint32_t seed) {
    const std::vector<double> parts = randomValues(2 * static_cast<size_t>(n), seed, -1.0, 1.0);
    ComplexVector x(static_cast<size_t>(n));
    for (size_t k = 0; k < x.size(); ++k) x[k] = {parts[2 * k], parts[2 * k + 1]};
    return x;
}

bool sameBits(const double* a, const double* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

class FilterKernelLoops : public KernelPathTest {};

// Against the plain vector operations: bit for bit on the kernel sets without fused products, to
// rounding (relative 1e-13 of the block) with them.
void expectAgree(const double* actual, const double* expected, size_t count, Isa isa) {
    if (isa != Isa::Avx2) {
        EXPECT_TRUE(sameBits(actual, expected, count));
        return;
    }
    double diff = 0.0;
    double scale = 0.0;
    for (size_t i = 0; i < count; ++i) {
        diff = std::max(diff, std::fabs(actual[i] - expected[i]));
        scale = std::max(scale, std::fabs(expected[i]));
    }
    EXPECT_LE(scale == 0.0 ? diff : diff / scale, 1e-13);
}

TEST_P(FilterKernelLoops, MulToIsTheComplexProduct) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector a = randomSignal(count, 41u);
        const ComplexVector b = randomSignal(count, 42u);
        ComplexVector expected(b);
        ASSERT_EQ(dspMulInPlace(a.data(), expected.data(), count), DSP_STATUS_OK);
        ComplexVector product(n, Complex64{7.0, 7.0});
        filterKernels().multiply(b.data(), a.data(), product.data(), count);
        expectAgree(&product[0].re, &expected[0].re, 2 * n, GetParam());
        // dst may be an input, with the same result to the bit.
        ComplexVector inPlace(a);
        filterKernels().multiply(b.data(), inPlace.data(), inPlace.data(), count);
        EXPECT_TRUE(sameBits(&inPlace[0].re, &product[0].re, 2 * n));
    }
}

// The power update, then e * conj(x) * mu / (P + 1e-11), as the chain of vector operations
// computes it: conj(X), E * conj(X), times (mu / (P + 1e-11), 0).
TEST_P(FilterKernelLoops, GradientIsTheNormalisedProductWithTheConjugate) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector x = randomSignal(count, 51u);
        const ComplexVector e = randomSignal(count, 52u);
        const std::vector<double> p0 = randomValues(n, 53u, 0.0, 4.0);
        std::vector<double> expectedPower(p0);
        for (size_t k = 0; k < n; ++k) {
            expectedPower[k] =
                0.92 * (x[k].re * x[k].re + x[k].im * x[k].im) + 0.08 * expectedPower[k];
        }
        ComplexVector step(n);
        ComplexVector expected(e);
        ASSERT_EQ(dspConj(x.data(), step.data(), count), DSP_STATUS_OK);
        ASSERT_EQ(dspMulInPlace(step.data(), expected.data(), count), DSP_STATUS_OK);
        for (size_t k = 0; k < n; ++k) step[k] = {0.37 / (expectedPower[k] + 1e-11), 0.0};
        ASSERT_EQ(dspMulInPlace(step.data(), expected.data(), count), DSP_STATUS_OK);

        std::vector<double> power(p0);
        ComplexVector gradient(e);
        filterKernels().gradient(x.data(), gradient.data(), power.data(), count, 0.37);
        EXPECT_TRUE(sameBits(power.data(), expectedPower.data(), n));  // never fused
        expectAgree(&gradient[0].re, &expected[0].re, 2 * n, GetParam());
    }
    // One bin by hand: x = 1 + i, e = 2, P = 0: P' = 1.84, g = 2 (1 - i) 0.5 / (1.84 + 1e-11).
    const ComplexVector x{{1.0, 1.0}};
    ComplexVector e{{2.0, 0.0}};
    double power = 0.0;
    filterKernels().gradient(x.data(), e.data(), &power, 1, 0.5);
    EXPECT_DOUBLE_EQ(power, 1.84);
    EXPECT_DOUBLE_EQ(e[0].re, 1.0 / (1.84 + 1e-11));
    EXPECT_DOUBLE_EQ(e[0].im, -1.0 / (1.84 + 1e-11));
}

// The partitioned filter's loops against the per-bin loops and the vector operations: the sum
// of the partitions' products in their order (bit for bit: the products are multiply's), the
// norms summed over them and the normaliser from that sum (never fused: bit for bit), and every
// partition's update (to rounding where products are fused) with its finiteness.
TEST_P(FilterKernelLoops, PartitionLoopsFollowTheirFormulas) {
    for (int32_t count : kCounts) {
        for (int32_t partitions : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << count << " bins, " << partitions << " partitions");
            const size_t n = static_cast<size_t>(count);
            const size_t stride = n + 3;  // weights of partition p from p stride
            std::vector<ComplexVector> spectra;
            std::vector<const Complex64*> x;
            for (int32_t p = 0; p < partitions; ++p) {
                spectra.push_back(randomSignal(count, 91u + static_cast<uint32_t>(p)));
            }
            for (const ComplexVector& spectrum : spectra) x.push_back(spectrum.data());
            const ComplexVector w0 = randomSignal(static_cast<int32_t>(stride) * partitions, 97u);

            ComplexVector expected(n), product(n);
            std::vector<double> expectedNorms(n, 0.0);
            for (int32_t p = 0; p < partitions; ++p) {
                filterKernels().multiply(x[p], &w0[static_cast<size_t>(p) * stride], product.data(),
                                         count);
                if (p == 0) {
                    expected = product;
                } else {
                    ASSERT_EQ(dspAddInPlace(product.data(), expected.data(), count), DSP_STATUS_OK);
                }
                for (size_t k = 0; k < n; ++k) {
                    const double norm = x[p][k].re * x[p][k].re + x[p][k].im * x[p][k].im;
                    expectedNorms[k] = p == 0 ? norm : expectedNorms[k] + norm;
                }
            }
            // From zeros, as the filter starts each block's sums.
            ComplexVector out(n, Complex64{0.0, 0.0}), withoutNorms(out);
            std::vector<double> norms(n, 0.0);
            for (int32_t p = 0; p < partitions; ++p) {
                filterKernels().multiplyAdd(x[p], &w0[static_cast<size_t>(p) * stride], out.data(),
                                            norms.data(), count);
                filterKernels().multiplyAdd(x[p], &w0[static_cast<size_t>(p) * stride],
                                            withoutNorms.data(), nullptr, count);
            }
            EXPECT_TRUE(sameBits(&out[0].re, &expected[0].re, 2 * n));
            EXPECT_TRUE(sameBits(norms.data(), expectedNorms.data(), n));
            EXPECT_TRUE(sameBits(&withoutNorms[0].re, &expected[0].re, 2 * n));

            const std::vector<double> p0 = randomValues(n, 95u, 0.0, 4.0);
            std::vector<double> power(p0), step(n);
            filterKernels().normalisedSteps(norms.data(), power.data(), step.data(), count, 0.37);
            for (size_t k = 0; k < n; ++k) {
                const double p = 0.92 * norms[k] + 0.08 * p0[k];
                EXPECT_EQ(power[k], p) << k;
                EXPECT_EQ(step[k], 0.37 / (p + 1e-11)) << k;
            }

            // w_p + (e conj(x_p)) (s, 0), as the chain of vector operations computes it.
            const ComplexVector e = randomSignal(count, 98u);
            ComplexVector spread(n), gradient(n);
            for (size_t k = 0; k < n; ++k) spread[k] = {step[k], 0.0};
            ComplexVector expectedWeights(w0);
            for (int32_t p = 0; p < partitions; ++p) {
                ASSERT_EQ(dspConj(x[p], gradient.data(), count), DSP_STATUS_OK);
                ASSERT_EQ(dspMulInPlace(e.data(), gradient.data(), count), DSP_STATUS_OK);
                ASSERT_EQ(dspMulInPlace(spread.data(), gradient.data(), count), DSP_STATUS_OK);
                ASSERT_EQ(dspAddInPlace(gradient.data(),
                                        &expectedWeights[static_cast<size_t>(p) * stride], count),
                          DSP_STATUS_OK);
            }
            ComplexVector weights(w0);
            for (int32_t p = 0; p < partitions; ++p) {
                EXPECT_TRUE(filterKernels().accumulateGradient(
                    x[p], e.data(), step.data(), &weights[static_cast<size_t>(p) * stride], count));
            }
            expectAgree(&weights[0].re, &expectedWeights[0].re, weights.size() * 2, GetParam());
            // A weight that the update makes non-finite, in the last bin (a loop's remainder).
            ComplexVector overflowing(w0.begin(), w0.begin() + count);
            overflowing[n - 1] = {std::numeric_limits<double>::max(), 0.0};
            std::vector<double> huge(step);
            huge[n - 1] = std::numeric_limits<double>::max();
            ComplexVector big(n, Complex64{1e300, 0.0});
            EXPECT_FALSE(filterKernels().accumulateGradient(big.data(), big.data(), huge.data(),
                                                            overflowing.data(), count));
        }
    }
}

// The power update alone (the blocks of the adaptation delay) gives the powers the gradient's
// update gives.
TEST_P(FilterKernelLoops, PowerUpdateFollowsItsFormula) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector x = randomSignal(count, 11u + static_cast<uint32_t>(count));
        const std::vector<double> p0 =
            randomValues(n, 14u + static_cast<uint32_t>(count), 0.0, 4.0);
        std::vector<double> expected(p0);
        for (size_t k = 0; k < n; ++k) {
            expected[k] = 0.92 * (x[k].re * x[k].re + x[k].im * x[k].im) + 0.08 * expected[k];
        }
        std::vector<double> power(p0);
        filterKernels().updatePower(x.data(), power.data(), count);
        EXPECT_TRUE(sameBits(power.data(), expected.data(), n));
        std::vector<double> gradientPower(p0);
        ComplexVector e = randomSignal(count, 15u);
        filterKernels().gradient(x.data(), e.data(), gradientPower.data(), count, 0.5);
        EXPECT_TRUE(sameBits(gradientPower.data(), power.data(), n));
    }
    // A bin without reference energy decays.
    const ComplexVector silent(1, Complex64{0.0, 0.0});
    std::vector<double> power{2.0};
    filterKernels().updatePower(silent.data(), power.data(), 1);
    EXPECT_EQ(power[0], 0.16);
}

TEST_P(FilterKernelLoops, AdmittedSamplesAndTheirPeak) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " samples");
        const size_t n = static_cast<size_t>(count);
        std::vector<double> in = randomValues(n, 61u, -3.0, 3.0);
        // The peak in the last sample, the one a vector loop's remainder handles.
        in[n - 1] = -5.0;
        if (n > 3) {
            in[0] = kNaN;
            in[1] = kInf;
            in[2] = -kInf;
        }
        std::vector<double> out(n, 99.0);
        const double peak = filterKernels().admit(in.data(), out.data(), count);
        EXPECT_EQ(peak, 5.0);
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(out[k], std::isfinite(in[k]) ? in[k] : 0.0) << k;
        }
        // In place, and a block of nothing but non-finite samples.
        std::vector<double> bad(n, kNaN);
        EXPECT_EQ(filterKernels().admit(bad.data(), bad.data(), count), 0.0);
        EXPECT_EQ(bad, std::vector<double>(n, 0.0));
    }
}

TEST_P(FilterKernelLoops, BoundedSubtraction) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " samples");
        const size_t n = static_cast<size_t>(count);
        const std::vector<double> d = randomValues(n, 71u, -1.0, 1.0);
        const std::vector<double> y0 = randomValues(n, 72u, -1.0, 1.0);
        std::vector<double> y(y0), error(n);
        EXPECT_TRUE(filterKernels().subtractBounded(d.data(), y.data(), error.data(), count, 2.0));
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(error[k], d[k] - y0[k]);
            EXPECT_EQ(y[k], error[k]);
        }
        // One sample over the bound, NaN, or an infinity (also against an infinite bound) in
        // the last place fails the block.
        struct Case {
            double y;
            double bound;
            bool within;
        };
        for (const Case c :
             {Case{10.0, 2.0, false}, Case{kNaN, 2.0, false},
              Case{kInf, std::numeric_limits<double>::max(), false}, Case{kInf, kInf, true},
              Case{kNaN, kInf, false}, Case{d[n - 1] - 2.0, 2.0, true}}) {
            y = y0;
            y[n - 1] = c.y;
            EXPECT_EQ(
                filterKernels().subtractBounded(d.data(), y.data(), error.data(), count, c.bound),
                c.within)
                << c.y << " against " << c.bound;
        }
    }
}

TEST_P(FilterKernelLoops, FinitenessAndTapUpdate) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " values");
        const size_t n = static_cast<size_t>(count);
        const std::vector<double> values = randomValues(n, 81u, -1e300, 1e300);
        EXPECT_TRUE(filterKernels().allFinite(values.data(), count));
        for (size_t at : {size_t{0}, n / 2, n - 1}) {
            for (double bad : {kNaN, kInf, -kInf}) {
                std::vector<double> v(values);
                v[at] = bad;
                EXPECT_FALSE(filterKernels().allFinite(v.data(), count)) << bad << " at " << at;
            }
        }
        const std::vector<double> increment = randomValues(n, 82u, -1.0, 1.0);
        std::vector<double> taps = randomValues(n, 83u, -1.0, 1.0);
        const std::vector<double> before(taps);
        filterKernels().addTo(increment.data(), taps.data(), count);
        for (size_t k = 0; k < n; ++k) EXPECT_EQ(taps[k], before[k] + increment[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FilterKernelLoops, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

// The filter's loops follow the level the FFT runs at: one choice for both.
TEST(FilterKernelChoice, TheFilterRunsAtTheFftsLevel) {
    for (Isa isa : supportedIsas()) {
        ASSERT_TRUE(selectIsa(isa));
        EXPECT_STREQ(filterKernels().name, isaName(isa));
        EXPECT_STREQ(fftActiveKernels().name, isaName(isa));
    }
    selectIsa(widestIsa());
}

}  // namespace
