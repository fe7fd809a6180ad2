// The per-bin loops against the chain of plain vector operations they replace: bit for bit on
// the kernel sets without fused products, to rounding (relative 1e-13 of the block) with them.
#include "bin_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fft_test_support.h"
#include "vector_ops.h"

namespace {

std::vector<double> randomPower(size_t n, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0.0, 4.0);
    std::vector<double> p(n);
    for (double& v : p) v = uniform(generator);
    return p;
}

bool exactPath(FftIsa isa) {
    return isa != FftIsa::Avx2;
}

// Largest |a - b| over the largest |b|, parts taken separately.
double blockError(const double* a, const double* b, size_t count) {
    double diff = 0.0;
    double scale = 0.0;
    for (size_t i = 0; i < count; ++i) {
        diff = std::max(diff, std::fabs(a[i] - b[i]));
        scale = std::max(scale, std::fabs(b[i]));
    }
    return scale == 0.0 ? diff : diff / scale;
}

void expectAgree(const double* actual, const double* expected, size_t count, FftIsa isa) {
    if (exactPath(isa)) {
        EXPECT_EQ(std::memcmp(actual, expected, count * sizeof(double)), 0);
    } else {
        EXPECT_LE(blockError(actual, expected, count), 1e-13);
    }
}

// N + 1 bins for a few N, and short counts that leave every remainder of the vector loops.
constexpr int32_t kCounts[] = {1, 2, 3, 4, 5, 17, 1025};

class BinOps : public KernelPathTest {};

TEST_P(BinOps, AdaptMatchesTheVectorOperationChain) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector x = randomSignal(count, 11u + static_cast<uint32_t>(count));
        const ComplexVector e = randomSignal(count, 12u + static_cast<uint32_t>(count));
        const ComplexVector w0 = randomSignal(count, 13u + static_cast<uint32_t>(count));
        const std::vector<double> p0 = randomPower(n, 14u + static_cast<uint32_t>(count));
        const double mu = 0.37;

        // The chain: P, conj(X), E * conj(X), times (mu / (P + 1e-11), 0), added into W.
        std::vector<double> power(p0);
        for (size_t k = 0; k < n; ++k) {
            power[k] = 0.92 * (x[k].re * x[k].re + x[k].im * x[k].im) + 0.08 * power[k];
        }
        ComplexVector step(n);
        ComplexVector gradient(e);
        ASSERT_EQ(dspConj(x.data(), step.data(), count), DSP_STATUS_OK);
        ASSERT_EQ(dspMulInPlace(step.data(), gradient.data(), count), DSP_STATUS_OK);
        for (size_t k = 0; k < n; ++k) step[k] = {mu / (power[k] + 1e-11), 0.0};
        ASSERT_EQ(dspMulInPlace(step.data(), gradient.data(), count), DSP_STATUS_OK);
        ComplexVector expected(w0);
        ASSERT_EQ(dspAddInPlace(gradient.data(), expected.data(), count), DSP_STATUS_OK);

        std::vector<double> fusedPower(p0);
        ComplexVector w(w0);
        ASSERT_EQ(dspBinAdapt(x.data(), e.data(), fusedPower.data(), w.data(), count, mu),
                  DSP_STATUS_OK);
        expectAgree(&w[0].re, &expected[0].re, 2 * n, GetParam());
        expectAgree(fusedPower.data(), power.data(), n, GetParam());

        std::vector<double> alonePower(p0);
        ASSERT_EQ(dspBinPowerUpdate(x.data(), alonePower.data(), count), DSP_STATUS_OK);
        expectAgree(alonePower.data(), power.data(), n, GetParam());
    }
}

TEST_P(BinOps, MulMatchesDspMulInPlace) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const ComplexVector src = randomSignal(count, 21u);
        const ComplexVector d = randomSignal(count, 22u);
        ComplexVector expected(d);
        ASSERT_EQ(dspMulInPlace(src.data(), expected.data(), count), DSP_STATUS_OK);
        ComplexVector actual(d);
        ASSERT_EQ(dspBinMul(src.data(), actual.data(), count), DSP_STATUS_OK);
        expectAgree(&actual[0].re, &expected[0].re, 2 * static_cast<size_t>(count), GetParam());
        // src may be srcdst: every bin squared.
        ComplexVector squared(d);
        ASSERT_EQ(dspBinMul(squared.data(), squared.data(), count), DSP_STATUS_OK);
        ComplexVector squaredExpected(d);
        ASSERT_EQ(dspMulInPlace(squaredExpected.data(), squaredExpected.data(), count),
                  DSP_STATUS_OK);
        expectAgree(&squared[0].re, &squaredExpected[0].re, 2 * static_cast<size_t>(count),
                    GetParam());
    }
    ComplexVector one{{1.0, 2.0}};
    const ComplexVector by{{3.0, 4.0}};
    ASSERT_EQ(dspBinMul(by.data(), one.data(), 1), DSP_STATUS_OK);
    EXPECT_EQ(one[0].re, -5.0);
    EXPECT_EQ(one[0].im, 10.0);
}

// A bin without reference energy: its power decays, its weight does not move.
TEST_P(BinOps, SilentBinKeepsItsWeight) {
    ComplexVector x(5, Complex64{0.0, 0.0});
    x[1] = {0.5, -0.25};
    const ComplexVector e = randomSignal(5, 31u);
    ComplexVector w = randomSignal(5, 32u);
    const ComplexVector w0 = w;
    std::vector<double> power(5, 0.0);
    ASSERT_EQ(dspBinAdapt(x.data(), e.data(), power.data(), w.data(), 5, 0.5), DSP_STATUS_OK);
    for (size_t k : {0u, 2u, 3u, 4u}) {
        EXPECT_EQ(power[k], 0.0);
        EXPECT_EQ(w[k].re, w0[k].re);
        EXPECT_EQ(w[k].im, w0[k].im);
    }
    EXPECT_NE(w[1].re, w0[1].re);
    EXPECT_DOUBLE_EQ(power[1], 0.92 * 0.3125);
}

INSTANTIATE_TEST_SUITE_P(KernelSets, BinOps, testing::ValuesIn(supportedIsas()), IsaPrinter());

TEST(BinOpsStatus, NullPointersThenLength) {
    Complex64 a[2] = {};
    Complex64 b[2] = {};
    double p[2] = {};
    EXPECT_EQ(dspBinMul(nullptr, a, 0), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinMul(a, nullptr, 2), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinMul(a, b, 0), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(dspBinMul(a, b, -1), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(dspBinPowerUpdate(nullptr, p, 0), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinPowerUpdate(a, nullptr, 2), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinPowerUpdate(a, p, 0), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(dspBinAdapt(nullptr, a, p, b, 2, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinAdapt(a, nullptr, p, b, 2, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinAdapt(a, a, nullptr, b, 2, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinAdapt(a, a, p, nullptr, 0, 0.1), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinAdapt(a, a, p, b, 0, 0.1), DSP_STATUS_BAD_LENGTH);
}

}  // namespace
