/*
 * Produces repeatable input signals, slow reference results and error limits, and drives the
 * transforms through their public functions. The direct transform is unscaled; multiplied by the
 * factor for a flag and direction, it becomes the reference a result can be measured against.
 * SpecHolder owns a spec and its work memory, and runTransform uses them for one call. Both report
 * failures as non-fatal test failures and carry on, so a caller has to check that the spec is not
 * null before using it.
 */
#include "tests/dsp/fft_test_support.h"

#include <cmath>
#include <limits>

#include "host/lib/seeded_random.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

ComplexVector randomSignal(int64_t n, uint32_t seed) {
    qbhost::SeededRandom random(seed);
    ComplexVector x(static_cast<size_t>(n));
    for (auto& v : x) {
        // The real part is drawn before the imaginary one; swapping the draws would change the
        // signal that belongs to each seed.
        v.re = random.uniform(-1.0, 1.0);
        v.im = random.uniform(-1.0, 1.0);
    }
    return x;
}

ComplexVector directDft(const ComplexVector& x, bool inverse) {
    const size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> cosines(n);
    std::vector<long double> sines(n);
    for (size_t k = 0; k < n; ++k) {
        const long double angle =
            2.0L * pi * static_cast<long double>(k) / static_cast<long double>(n);
        cosines[k] = std::cos(angle);
        sines[k] = (inverse ? 1.0L : -1.0L) * std::sin(angle);
    }
    ComplexVector out(n);
    for (size_t k = 0; k < n; ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        // Holds j * k modulo n without forming the product. As k is below n, one subtraction is
        // enough: n = 8 and k = 3 give 0, 3, 6, 1, 4.
        size_t index = 0;
        for (size_t j = 0; j < n; ++j) {
            const long double c = cosines[index];
            const long double s = sines[index];
            re += static_cast<long double>(x[j].re) * c - static_cast<long double>(x[j].im) * s;
            im += static_cast<long double>(x[j].re) * s + static_cast<long double>(x[j].im) * c;
            index += k;
            if (index >= n) index -= n;
        }
        out[k] = {static_cast<double>(re), static_cast<double>(im)};
    }
    return out;
}

double relativeRmsError(const ComplexVector& actual, const ComplexVector& reference) {
    long double diff = 0.0L;
    long double norm = 0.0L;
    // The reference sets the length, so actual must have at least as many elements.
    for (size_t i = 0; i < reference.size(); ++i) {
        const long double dr = static_cast<long double>(actual[i].re) - reference[i].re;
        const long double di = static_cast<long double>(actual[i].im) - reference[i].im;
        diff += dr * dr + di * di;
        norm += static_cast<long double>(reference[i].re) * reference[i].re +
                static_cast<long double>(reference[i].im) * reference[i].im;
    }
    // Avoids dividing by zero: against an all-zero reference, any deviation counts as an infinite
    // error.
    if (norm == 0.0L) return diff == 0.0L ? 0.0 : kInf;
    return static_cast<double>(std::sqrt(diff / norm));
}

// Order 4 gives 8 * 2^-52 * 2 = 2^-48. Order 0 gives 0, so a single point has to come out exactly.
double accuracyBound(int32_t order) {
    return 8.0 * std::ldexp(1.0, -52) * std::sqrt(static_cast<double>(order));
}

// At order 8 the one-sided flags give 1/256 in their own direction and 1 in the other, and the
// square-root flag gives 1/16 in both.
double scaleFactor(int32_t flag, int32_t order, bool inverse) {
    const double n = std::ldexp(1.0, order);
    switch (flag) {
        case FFT_SCALE_FWD:
            return inverse ? 1.0 : 1.0 / n;
        case FFT_SCALE_INV:
            return inverse ? 1.0 / n : 1.0;
        case FFT_SCALE_SQRT:
            return 1.0 / std::sqrt(n);
        default:
            return 1.0;
    }
}

ComplexVector scaled(const ComplexVector& x, double factor) {
    ComplexVector out(x);
    for (auto& v : out) v = {v.re * factor, v.im * factor};
    return out;
}

const char* flagName(int32_t flag) {
    switch (flag) {
        case FFT_SCALE_FWD:
            return "FFT_SCALE_FWD";
        case FFT_SCALE_INV:
            return "FFT_SCALE_INV";
        case FFT_SCALE_SQRT:
            return "FFT_SCALE_SQRT";
        default:
            return "FFT_SCALE_NONE";
    }
}

SpecHolder::SpecHolder(int32_t order, int32_t flag) {
    EXPECT_EQ(dspFftCreate(&spec_, order, flag, 0), DSP_STATUS_OK) << "order " << order;
    // A constructor cannot use the fatal assertions, so a failed creation leaves a null spec and
    // empty work memory.
    if (spec_ == nullptr) return;
    int32_t bytes = -1;
    EXPECT_EQ(dspFftWorkSize(spec_, &bytes), DSP_STATUS_OK);
    work_.assign(static_cast<size_t>(bytes > 0 ? bytes : 0), uint8_t{0});
}

SpecHolder::~SpecHolder() {
    if (spec_ != nullptr) dspFftFree(spec_);
}

ComplexVector runTransform(const SpecHolder& spec, std::vector<uint8_t>& work,
                           const ComplexVector& x, bool inverse, Placement placement) {
    // Empty work memory is passed as a null pointer, which the transforms accept.
    uint8_t* area = work.empty() ? nullptr : work.data();
    int32_t status = 0;
    // The preset -7 - 7i makes elements that a transform fails to write stand out in the result.
    ComplexVector out(x.size(), Complex64{-7.0, -7.0});
    if (placement == Placement::InPlace) {
        out = x;
        status = inverse ? dspFftInvInPlace(out.data(), spec.get(), area)
                         : dspFftFwdInPlace(out.data(), spec.get(), area);
    } else {
        status = inverse ? dspFftInv(x.data(), out.data(), spec.get(), area)
                         : dspFftFwd(x.data(), out.data(), spec.get(), area);
    }
    EXPECT_EQ(status, DSP_STATUS_OK);
    return out;
}
