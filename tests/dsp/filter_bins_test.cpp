// The filter's loops of filter_bins.h on every kernel set: the per-bin loops against the plain
// vector operations (the same arithmetic), the time-domain loops against their definitions, with
// non-finite values where the recovery checks must see them.
#include "filter_bins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bin_ops.h"
#include "fft_test_support.h"
#include "vector_ops.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts that leave every remainder of the vector loops (2 and 4 values wide).
constexpr int32_t kCounts[] = {1, 2, 3, 4, 5, 6, 7, 9, 17, 1025};

std::vector<double> randomValues(size_t n, uint32_t seed, double low, double high) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(low, high);
    std::vector<double> v(n);
    for (double& x : v) x = uniform(generator);
    return v;
}

bool sameBits(const double* a, const double* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

class FilterBins : public KernelPathTest {};

// Against the plain vector operations: bit for bit on the kernel sets without fused products, to
// rounding (relative 1e-13 of the block) with them.
void expectAgree(const double* actual, const double* expected, size_t count, FftIsa isa) {
    if (isa != FftIsa::Avx2) {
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

TEST_P(FilterBins, MulToIsTheComplexProduct) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector a = randomSignal(count, 41u);
        const ComplexVector b = randomSignal(count, 42u);
        ComplexVector expected(b);
        ASSERT_EQ(dspMulInPlace(a.data(), expected.data(), count), DSP_STATUS_OK);
        ComplexVector product(n, Complex64{7.0, 7.0});
        ASSERT_EQ(dspBinMulTo(b.data(), a.data(), product.data(), count), DSP_STATUS_OK);
        expectAgree(&product[0].re, &expected[0].re, 2 * n, GetParam());
        // dst may be an input, with the same result to the bit.
        ComplexVector inPlace(a);
        ASSERT_EQ(dspBinMulTo(b.data(), inPlace.data(), inPlace.data(), count), DSP_STATUS_OK);
        EXPECT_TRUE(sameBits(&inPlace[0].re, &product[0].re, 2 * n));
    }
}

// The power update, then e * conj(x) * mu / (P + 1e-11), as the chain of vector operations
// computes it: conj(X), E * conj(X), times (mu / (P + 1e-11), 0).
TEST_P(FilterBins, GradientIsTheNormalisedProductWithTheConjugate) {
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
        ASSERT_EQ(dspBinGradient(x.data(), gradient.data(), power.data(), count, 0.37),
                  DSP_STATUS_OK);
        expectAgree(power.data(), expectedPower.data(), n, GetParam());
        expectAgree(&gradient[0].re, &expected[0].re, 2 * n, GetParam());
    }
    // One bin by hand: x = 1 + i, e = 2, P = 0: P' = 1.84, g = 2 (1 - i) 0.5 / (1.84 + 1e-11).
    const ComplexVector x{{1.0, 1.0}};
    ComplexVector e{{2.0, 0.0}};
    double power = 0.0;
    ASSERT_EQ(dspBinGradient(x.data(), e.data(), &power, 1, 0.5), DSP_STATUS_OK);
    EXPECT_DOUBLE_EQ(power, 1.84);
    EXPECT_DOUBLE_EQ(e[0].re, 1.0 / (1.84 + 1e-11));
    EXPECT_DOUBLE_EQ(e[0].im, -1.0 / (1.84 + 1e-11));
}

TEST_P(FilterBins, AdmittedSamplesAndTheirPeak) {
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
        const double peak = dspAdmitSamples(in.data(), out.data(), count);
        EXPECT_EQ(peak, 5.0);
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(out[k], std::isfinite(in[k]) ? in[k] : 0.0) << k;
        }
        // In place, and a block of nothing but non-finite samples.
        std::vector<double> bad(n, kNaN);
        EXPECT_EQ(dspAdmitSamples(bad.data(), bad.data(), count), 0.0);
        EXPECT_EQ(bad, std::vector<double>(n, 0.0));
    }
}

TEST_P(FilterBins, BoundedSubtraction) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " samples");
        const size_t n = static_cast<size_t>(count);
        const std::vector<double> d = randomValues(n, 71u, -1.0, 1.0);
        const std::vector<double> y0 = randomValues(n, 72u, -1.0, 1.0);
        std::vector<double> y(y0), error(n);
        EXPECT_TRUE(dspSubtractBounded(d.data(), y.data(), error.data(), count, 2.0));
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
            EXPECT_EQ(dspSubtractBounded(d.data(), y.data(), error.data(), count, c.bound),
                      c.within)
                << c.y << " against " << c.bound;
        }
    }
}

TEST_P(FilterBins, FinitenessAndTapUpdate) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " values");
        const size_t n = static_cast<size_t>(count);
        const std::vector<double> values = randomValues(n, 81u, -1e300, 1e300);
        EXPECT_TRUE(dspAllFinite(values.data(), count));
        for (size_t at : {size_t{0}, n / 2, n - 1}) {
            for (double bad : {kNaN, kInf, -kInf}) {
                std::vector<double> v(values);
                v[at] = bad;
                EXPECT_FALSE(dspAllFinite(v.data(), count)) << bad << " at " << at;
            }
        }
        const std::vector<double> increment = randomValues(n, 82u, -1.0, 1.0);
        std::vector<double> taps = randomValues(n, 83u, -1.0, 1.0);
        const std::vector<double> before(taps);
        dspAddTo(increment.data(), taps.data(), count);
        for (size_t k = 0; k < n; ++k) EXPECT_EQ(taps[k], before[k] + increment[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FilterBins, testing::ValuesIn(supportedIsas()), IsaPrinter());

TEST(FilterBinsStatus, NullPointersThenLength) {
    Complex64 a[2] = {};
    Complex64 b[2] = {};
    double p[2] = {};
    EXPECT_EQ(dspBinMulTo(nullptr, a, b, 2), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinMulTo(a, nullptr, b, 2), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinMulTo(a, b, nullptr, 0), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinMulTo(a, b, b, 0), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(dspBinGradient(nullptr, a, p, 2, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinGradient(a, nullptr, p, 2, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinGradient(a, b, nullptr, 0, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinGradient(a, b, p, -1, 0.1), DSP_STATUS_BAD_LENGTH);
}

}  // namespace
