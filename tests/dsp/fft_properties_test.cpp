// Checks that need no reference transform: linearity, impulses, time shift, round trips,
// in-place against out-of-place, and the input of an out-of-place call kept to the bit.
#include <cmath>
#include <cstring>
#include <limits>

#include "host/lib/seeded_random.h"
#include "tests/dsp/fft_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Order 20 holds an order-11 scheme inside a split level; above 16 the other cases add nothing.
constexpr int32_t kLargestOrder = 16;

Complex64 mul(Complex64 a, Complex64 b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Out of place with the spec's own work buffer. The argument is left as it was, so the tests can
// go on using it.
ComplexVector forward(SpecHolder& spec, const ComplexVector& x) {
    return runTransform(spec, spec.work(), x, false, Placement::OutOfPlace);
}

// e^(sign * 2 pi i k / N) in long double, rounded.
Complex64 unitRoot(int64_t k, int64_t n, int sign) {
    const long double pi = 3.141592653589793238462643383279502884L;
    // Reducing k modulo n keeps the angle within one turn. The sign touches only the sine, since
    // the cosine is even: k = 1, n = 4, sign -1 gives an angle of pi / 2 and a result of about (0,
    // -1).
    const long double angle =
        2.0L * pi * static_cast<long double>(k % n) / static_cast<long double>(n);
    return {static_cast<double>(std::cos(angle)), static_cast<double>(sign * std::sin(angle))};
}

class FftProperties : public KernelPathTest {};

TEST_P(FftProperties, LinearityWithRandomComplexWeights) {
    // One generator runs through all orders, so each order gets its own weights while the whole
    // sequence repeats on every run.
    qbhost::SeededRandom random(7);
    for (int32_t order = 0; order <= kLargestOrder; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        SpecHolder spec(order, FFT_SCALE_NONE);
        const int64_t n = int64_t{1} << order;
        const ComplexVector x = randomSignal(n, 11u);
        const ComplexVector y = randomSignal(n, 12u);
        const Complex64 a{random.uniform(-1.0, 1.0), random.uniform(-1.0, 1.0)};
        const Complex64 b{random.uniform(-1.0, 1.0), random.uniform(-1.0, 1.0)};
        ComplexVector mix(static_cast<size_t>(n));
        for (size_t i = 0; i < mix.size(); ++i) {
            const Complex64 ax = mul(a, x[i]);
            const Complex64 by = mul(b, y[i]);
            mix[i] = {ax.re + by.re, ax.im + by.im};
        }
        const ComplexVector fx = forward(spec, x);
        const ComplexVector fy = forward(spec, y);
        ComplexVector expected(static_cast<size_t>(n));
        for (size_t i = 0; i < expected.size(); ++i) {
            const Complex64 ax = mul(a, fx[i]);
            const Complex64 by = mul(b, fy[i]);
            expected[i] = {ax.re + by.re, ax.im + by.im};
        }
        // Both sides carry transform error, hence twice the bound. The extra term, four times the
        // double epsilon or about 8.9e-16, allows for the rounding in forming the weighted sums.
        EXPECT_LE(relativeRmsError(forward(spec, mix), expected),
                  2.0 * accuracyBound(order) + 4.0 * std::ldexp(1.0, -52));
    }
}

TEST_P(FftProperties, ImpulsesGiveUnitRoots) {
    for (int32_t order = 0; order <= kLargestOrder; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const int64_t n = int64_t{1} << order;
        // An impulse at 0 becomes all ones forward and returns to the impulse under flag 2.
        SpecHolder scaledInverse(order, FFT_SCALE_INV);
        ComplexVector impulse(static_cast<size_t>(n), Complex64{0.0, 0.0});
        impulse[0] = {1.0, 0.0};
        // Just one input is nonzero and its root is 1 in every bin, so no rounding can occur and
        // the ones are checked exactly.
        const ComplexVector ones = forward(scaledInverse, impulse);
        for (const Complex64& v : ones) {
            ASSERT_EQ(v.re, 1.0);
            ASSERT_EQ(v.im, 0.0);
        }
        // The inverse of N ones adds up to N at index 0 and cancels elsewhere; the factor 1 / N
        // then restores the impulse, as in 8 / 8 = 1 at order 3.
        const ComplexVector back =
            runTransform(scaledInverse, scaledInverse.work(), ones, true, Placement::InPlace);
        EXPECT_LE(relativeRmsError(back, impulse), accuracyBound(order));

        // A single point has no index 1 to put the second impulse at.
        if (n < 2) continue;
        SpecHolder plain(order, FFT_SCALE_NONE);
        ComplexVector shifted(static_cast<size_t>(n), Complex64{0.0, 0.0});
        // An impulse at 1 picks out one root per bin. For N = 4 the forward result is 1, -i, -1, i
        // and the inverse its conjugate, unscaled under this flag.
        shifted[1] = {1.0, 0.0};
        ComplexVector fwdRoots(static_cast<size_t>(n));
        ComplexVector invRoots(static_cast<size_t>(n));
        for (int64_t k = 0; k < n; ++k) {
            fwdRoots[static_cast<size_t>(k)] = unitRoot(k, n, -1);
            invRoots[static_cast<size_t>(k)] = unitRoot(k, n, +1);
        }
        EXPECT_LE(relativeRmsError(forward(plain, shifted), fwdRoots), accuracyBound(order));
        EXPECT_LE(
            relativeRmsError(
                runTransform(plain, plain.work(), shifted, true, Placement::OutOfPlace), invRoots),
            accuracyBound(order));
    }
}

TEST_P(FftProperties, TimeShiftMultipliesByUnitRoots) {
    // Order 0 is left out because rotating a single point changes nothing.
    for (int32_t order = 1; order <= kLargestOrder; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const int64_t n = int64_t{1} << order;
        SpecHolder spec(order, FFT_SCALE_NONE);
        const ComplexVector x = randomSignal(n, 21u);
        ComplexVector rotated(x.size());
        // A circular delay by one: x0 x1 x2 x3 becomes x3 x0 x1 x2. Bin k of the spectrum is then
        // multiplied by e^(-2 pi i k / N), and the last sample has to wrap for this to hold
        // exactly.
        for (size_t i = 0; i < x.size(); ++i) rotated[(i + 1) % x.size()] = x[i];
        const ComplexVector fx = forward(spec, x);
        ComplexVector expected(x.size());
        for (int64_t k = 0; k < n; ++k) {
            expected[static_cast<size_t>(k)] = mul(fx[static_cast<size_t>(k)], unitRoot(k, n, -1));
        }
        EXPECT_LE(relativeRmsError(forward(spec, rotated), expected), 2.0 * accuracyBound(order));
    }
}

TEST_P(FftProperties, RoundTripsReturnTheInput) {
    // The step is 1 up to order 16; there the condition turns false and adds 4, so order 20
    // follows directly and 24 ends the loop.
    for (int32_t order = 0; order <= 20; order += order < kLargestOrder ? 1 : 4) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const ComplexVector x = randomSignal(int64_t{1} << order, 31u);
        // FFT_SCALE_NONE is missing because without scaling a round trip returns N times the
        // input.
        for (int32_t flag : {FFT_SCALE_FWD, FFT_SCALE_INV, FFT_SCALE_SQRT}) {
            // Order 20 (an order-11 scheme inside a split level) with the engine's flag only.
            if (order > kLargestOrder && flag != FFT_SCALE_INV) continue;
            SpecHolder spec(order, flag);
            // Under flag 1 the inverse goes first; under 2 and 4 the forward.
            const bool inverseFirst = flag == FFT_SCALE_FWD;
            const ComplexVector there =
                runTransform(spec, spec.work(), x, inverseFirst, Placement::OutOfPlace);
            const ComplexVector back =
                runTransform(spec, spec.work(), there, !inverseFirst, Placement::InPlace);
            // Two transforms run one after the other, so their errors add and the bound is
            // doubled.
            EXPECT_LE(relativeRmsError(back, x), 2.0 * accuracyBound(order) + 1e-300)
                << flagName(flag);
        }
    }
}

TEST_P(FftProperties, InPlaceEqualsOutOfPlaceAndKeepsTheInput) {
    for (int32_t order = 0; order <= kLargestOrder; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const ComplexVector x = randomSignal(int64_t{1} << order, 41u);
        SpecHolder spec(order, FFT_SCALE_SQRT);
        for (bool inverse : {false, true}) {
            const ComplexVector copy = x;
            const ComplexVector outOfPlace =
                runTransform(spec, spec.work(), x, inverse, Placement::OutOfPlace);
            // This has to hold before the second run, which starts from the same x; otherwise the
            // comparison below would be between results of different inputs.
            ASSERT_EQ(std::memcmp(copy.data(), x.data(), x.size() * sizeof(Complex64)), 0);
            const ComplexVector inPlace =
                runTransform(spec, spec.work(), x, inverse, Placement::InPlace);
            // Equality to the bit, not within a bound: the placement may change where results are
            // stored but not the arithmetic or its order.
            ASSERT_EQ(std::memcmp(outOfPlace.data(), inPlace.data(), x.size() * sizeof(Complex64)),
                      0);
        }
    }
}

TEST_P(FftProperties, NonFiniteValuesPropagate) {
    // Order 3 has 8 points, so index 3 exists in every size used here.
    for (int32_t order : {3, 8, 12}) {
        SpecHolder spec(order, FFT_SCALE_NONE);
        ComplexVector x(size_t{1} << order, Complex64{0.0, 0.0});
        x[3] = {kNaN, 0.0};
        const ComplexVector y = forward(spec, x);
        // Every bin sums all inputs, so the NaN must reach each one. Either part will do, because
        // a multiplication by -i carried out as a swap moves a NaN from the real part to the
        // imaginary part alone.
        for (const Complex64& v : y) EXPECT_TRUE(std::isnan(v.re) || std::isnan(v.im));
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FftProperties, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

}  // namespace
