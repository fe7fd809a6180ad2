// The power estimate's loop against its formula: bit for bit on the kernel sets without fused
// products, to rounding (relative 1e-13 of the block) with them.
#include "bin_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fft_test_support.h"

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

TEST_P(BinOps, PowerUpdateFollowsItsFormula) {
    for (int32_t count : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " bins");
        const size_t n = static_cast<size_t>(count);
        const ComplexVector x = randomSignal(count, 11u + static_cast<uint32_t>(count));
        const std::vector<double> p0 = randomPower(n, 14u + static_cast<uint32_t>(count));
        std::vector<double> expected(p0);
        for (size_t k = 0; k < n; ++k) {
            expected[k] = 0.92 * (x[k].re * x[k].re + x[k].im * x[k].im) + 0.08 * expected[k];
        }
        std::vector<double> power(p0);
        ASSERT_EQ(dspBinPowerUpdate(x.data(), power.data(), count), DSP_STATUS_OK);
        expectAgree(power.data(), expected.data(), n, GetParam());
    }
    // A bin without reference energy decays.
    const ComplexVector silent(1, Complex64{0.0, 0.0});
    std::vector<double> power{2.0};
    ASSERT_EQ(dspBinPowerUpdate(silent.data(), power.data(), 1), DSP_STATUS_OK);
    EXPECT_EQ(power[0], 0.16);
}

INSTANTIATE_TEST_SUITE_P(KernelSets, BinOps, testing::ValuesIn(supportedIsas()), IsaPrinter());

TEST(BinOpsStatus, NullPointersThenLength) {
    Complex64 a[2] = {};
    double p[2] = {};
    EXPECT_EQ(dspBinPowerUpdate(nullptr, p, 0), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinPowerUpdate(a, nullptr, 2), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspBinPowerUpdate(a, p, 0), DSP_STATUS_BAD_LENGTH);
    EXPECT_EQ(dspBinPowerUpdate(a, p, -1), DSP_STATUS_BAD_LENGTH);
}

}  // namespace
