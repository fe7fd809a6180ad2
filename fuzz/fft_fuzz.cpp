// dspFftCreate and the transforms with arbitrary arguments. Every status is checked against the
// rules of the argument checks; where a transform succeeds its result is checked against a
// plain DFT (small orders) and against the inverse of the forward transform (every order tried).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/fft.h"

namespace {

// Larger orders are valid but cost too much memory and time per input.
constexpr int32_t kLargestOrderTried = 13;
// The plain DFT takes n * n terms: 4096 at order 6, but about 67 million at order 13.
constexpr int32_t kLargestOrderWithDft = 6;

// Aborting makes the fuzzer record the input as a crash. Unlike assert, the check stays active in
// builds that define NDEBUG.
void require(bool condition) {
    if (!condition) std::abort();
}

bool validFlag(int32_t flag) {
    return flag == 1 || flag == 2 || flag == 4 || flag == 8;
}

// The order of the tests is part of the rule, because it decides which status wins when several
// arguments are bad. Order 31 with flag 0 is a bad order, while order 30 with flag 0 is a bad
// flag. The unsigned cast also rejects negative orders, since -1 becomes 4294967295.
int32_t expectedCreateStatus(bool nullOut, int32_t order, int32_t flag) {
    if (nullOut) return DSP_STATUS_NULL_POINTER;
    if (static_cast<uint32_t>(order) > 30u) return DSP_STATUS_BAD_ORDER;
    if (!validFlag(flag)) return DSP_STATUS_BAD_FLAG;
    if (order > FFT_MAX_ORDER) return DSP_STATUS_BAD_ORDER;
    return DSP_STATUS_OK;
}

// Compares representations, so 0.0 and -0.0 differ and a NaN equals itself. Both vectors must have
// the same length, as only the size of a is used.
bool sameBits(const std::vector<Complex64>& a, const std::vector<Complex64>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex64)) == 0;
}

// The scale factors of one direction for a flag.
double directionScale(int32_t flag, bool forward, size_t n) {
    const double length = static_cast<double>(n);
    switch (flag) {
        // Whichever of the three scaling flags is set, the factors of the two directions multiply
        // to 1/n. For n = 4 they are 1/4 and 1, 1 and 1/4, or 1/2 and 1/2.
        case FFT_SCALE_FWD:
            return forward ? 1.0 / length : 1.0;
        case FFT_SCALE_INV:
            return forward ? 1.0 : 1.0 / length;
        case FFT_SCALE_SQRT:
            return 1.0 / std::sqrt(length);
        default:
            return 1.0;
    }
}

std::vector<Complex64> plainDft(const std::vector<Complex64>& x, bool forward, double scale) {
    const size_t n = x.size();
    std::vector<Complex64> result(n);
    const long double sign = forward ? -1.0L : 1.0L;
    const long double twoPi = 6.283185307179586476925286766559L;
    for (size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0.0L;
        for (size_t m = 0; m < n; ++m) {
            // Reducing k * m modulo n keeps the angle within one turn, where its rounding error is
            // smallest. For n = 8, k = m = 7 gives 49 % 8 = 1, an eighth of a turn instead of more
            // than six turns.
            const long double angle =
                sign * twoPi * static_cast<long double>((k * m) % n) / static_cast<long double>(n);
            sum += std::complex<long double>(static_cast<long double>(x[m].re),
                                             static_cast<long double>(x[m].im)) *
                   std::complex<long double>(std::cos(angle), std::sin(angle));
        }
        const auto factor = static_cast<long double>(scale);
        result[k] = {static_cast<double>(sum.real() * factor),
                     static_cast<double>(sum.imag() * factor)};
    }
    return result;
}

// Equal bits, except that a NaN equals any NaN: which operand's payload a NaN carries depends on
// the order of the operations, and the in-place and out-of-place paths may order them apart.
bool sameValues(const std::vector<Complex64>& a, const std::vector<Complex64>& b) {
    const auto same = [](double u, double v) {
        return (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i].re, b[i].re) || !same(a[i].im, b[i].im)) return false;
    }
    return true;
}

// fmax passes over a NaN when the other operand is a number, and an empty vector gives 0.
double largestMagnitude(const std::vector<Complex64>& x) {
    double largest = 0.0;
    for (const Complex64& z : x)
        largest = std::fmax(largest, std::fmax(std::fabs(z.re), std::fabs(z.im)));
    return largest;
}

bool close(const std::vector<Complex64>& a, const std::vector<Complex64>& b, double tolerance) {
    for (size_t i = 0; i < a.size(); ++i) {
        // Written as a negated "<=" so that a NaN difference counts as not close. A test for ">
        // tolerance" would be false for NaN and let it through.
        if (!(std::fabs(a[i].re - b[i].re) <= tolerance &&
              std::fabs(a[i].im - b[i].im) <= tolerance)) {
            return false;
        }
    }
    return true;
}

using Transform = int32_t (*)(const Complex64*, Complex64*, const FftSpec*, uint8_t*);
using InPlaceTransform = int32_t (*)(Complex64*, const FftSpec*, uint8_t*);

void checkBadSpecifications(FuzzedDataProvider& in) {
    // An object that does not carry the specification id, and a null specification.
    FftSpec fake;
    // ConsumeBytes returns fewer bytes than asked for when the input runs out. The resize pads
    // with zeros, so the copy below always has a full object to read.
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof fake);
    bytes.resize(sizeof fake);
    std::memcpy(&fake, bytes.data(), sizeof fake);
    // Arbitrary bytes may happen to contain the real id, and the object would then pass for a
    // specification.
    if (fake.id == FFT_SPEC_ID) fake.id = 0;
    Complex64 value{1.0, 2.0};
    Complex64 untouched = value;
    require(dspFftFwd(&value, &value, &fake, nullptr) == DSP_STATUS_BAD_SPEC);
    // The operand is null as well, so this also fixes the precedence: a bad specification is
    // reported before a null operand.
    require(dspFftInvInPlace(nullptr, &fake, nullptr) == DSP_STATUS_BAD_SPEC);
    require(dspFftFwd(&value, &value, nullptr, nullptr) == DSP_STATUS_NULL_POINTER);
    require(std::memcmp(&value, &untouched, sizeof value) == 0);
    int32_t size = -1;
    // The size must still be -1, which shows that a failing call leaves its output alone.
    require(dspFftWorkSize(&fake, &size) == DSP_STATUS_BAD_SPEC && size == -1);
    require(dspFftWorkSize(nullptr, &size) == DSP_STATUS_NULL_POINTER);
    require(dspFftFree(&fake) == DSP_STATUS_BAD_SPEC);
    require(dspFftFree(nullptr) == DSP_STATUS_NULL_POINTER);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Half of the inputs take any 32-bit order. The others stay between -2 and 31, close to both
    // ends of the range 0 to 30 that the first order check accepts.
    const int32_t order = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>()
                                           : in.ConsumeIntegralInRange<int32_t>(-2, 31);
    static const int32_t kFlags[] = {1, 2, 4, 8, 0, 3, 16, -1};
    const int32_t flag = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>()
                                          : kFlags[in.ConsumeIntegralInRange<size_t>(0, 7)];
    const int32_t hint = in.ConsumeIntegral<int32_t>();
    const bool nullOut = in.ConsumeIntegralInRange<int>(0, 31) == 0;
    const int32_t expected = expectedCreateStatus(nullOut, order, flag);
    // Only valid large orders stop here. Invalid ones go on, because their refusal is what is
    // being tested.
    if (expected == DSP_STATUS_OK && order > kLargestOrderTried) return 0;

    // A marker address that is never dereferenced. After a failed create the pointer must still
    // hold it, and after a successful one spec points to a real object.
    auto* const untouchedSpec = reinterpret_cast<FftSpec*>(uintptr_t{0x1234});
    FftSpec* spec = untouchedSpec;
    const int32_t status = dspFftCreate(nullOut ? nullptr : &spec, order, flag, hint);
    require(status == expected);
    if (status != DSP_STATUS_OK) {
        require(spec == untouchedSpec);
        checkBadSpecifications(in);
        return 0;
    }
    require(spec != nullptr && spec->id == FFT_SPEC_ID && spec->order == order &&
            spec->hint == hint);
    int32_t workBytes = -1;
    require(dspFftWorkSize(spec, &workBytes) == DSP_STATUS_OK && workBytes >= 0);
    require(dspFftWorkSize(spec, nullptr) == DSP_STATUS_NULL_POINTER);

    const size_t n = size_t{1} << order;
    // Work memory as a caller may give it: none, exact, or at any misalignment.
    const int workKind = in.ConsumeIntegralInRange<int>(0, 2);
    const size_t offset = in.ConsumeIntegralInRange<size_t>(0, 63);
    // The offset is at most 63, so the 64 spare bytes leave at least workBytes usable bytes behind
    // any starting point.
    std::vector<uint8_t> workArea(static_cast<size_t>(workBytes) + 64);
    uint8_t* work = workKind == 0 ? nullptr : workArea.data() + (workKind == 2 ? offset : 0);

    // Values that keep the reference comparison meaningful, or any bits at all.
    const bool anyBits = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    std::vector<Complex64> x(n);
    for (Complex64& z : x) {
        if (anyBits) {
            const uint64_t re = in.ConsumeIntegral<uint64_t>();
            const uint64_t im = in.ConsumeIntegral<uint64_t>();
            std::memcpy(&z.re, &re, sizeof re);
            std::memcpy(&z.im, &im, sizeof im);
        } else {
            // Gives exact multiples of 1/256 from -128 to just under 128, so neither overflow nor
            // NaN can disturb the tolerances.
            z.re = in.ConsumeIntegral<int16_t>() / 256.0;
            z.im = in.ConsumeIntegral<int16_t>() / 256.0;
        }
    }

    const bool forward = in.ConsumeBool();
    const Transform transform = forward ? &dspFftFwd : &dspFftInv;
    const InPlaceTransform inPlace = forward ? &dspFftFwdInPlace : &dspFftInvInPlace;
    const Transform back = forward ? &dspFftInv : &dspFftFwd;

    // Null operands fail and leave the destination alone.
    std::vector<Complex64> y(n, Complex64{7.0, 7.0});
    // The fill value 7.0 makes a write to y visible: after the refused calls, y must match this
    // copy bit for bit.
    const std::vector<Complex64> marked = y;
    require(transform(nullptr, y.data(), spec, work) == DSP_STATUS_NULL_POINTER);
    require(transform(x.data(), nullptr, spec, work) == DSP_STATUS_NULL_POINTER);
    require(inPlace(nullptr, spec, work) == DSP_STATUS_NULL_POINTER);
    require(sameBits(y, marked));

    // The out-of-place transform must not modify its source, which the comparison with this copy
    // checks.
    const std::vector<Complex64> source = x;
    require(transform(x.data(), y.data(), spec, work) == DSP_STATUS_OK);
    require(sameBits(x, source));
    std::vector<Complex64> z = x;
    require(inPlace(z.data(), spec, work) == DSP_STATUS_OK);
    require(sameValues(y, z));

    if (!anyBits) {
        const double scale = directionScale(flag, forward, n);
        const double magnitude = largestMagnitude(x) + 1.0;
        // The bound grows with n because an unscaled output can be n times the input. The 1 added
        // to the magnitude keeps it above zero for an all-zero input: at order 3 it is 1e-12 * 1 *
        // 8 * 4 = 3.2e-11.
        const double tolerance = 1e-12 * magnitude * static_cast<double>(n) * (order + 1);
        if (order <= kLargestOrderWithDft)
            require(close(y, plainDft(x, forward, scale), tolerance));
        // Back again: the input, times N where neither direction scales.
        std::vector<Complex64> w(n);
        require(back(y.data(), w.data(), spec, work) == DSP_STATUS_OK);
        if (flag == FFT_SCALE_NONE) {
            for (Complex64& v : w)
                v = {v.re / static_cast<double>(n), v.im / static_cast<double>(n)};
        }
        // After the round trip the values are back at the size of the input, so this bound has no
        // factor n.
        require(close(w, x, 1e-12 * magnitude * (order + 1)));
    }
    // Repeated while a valid specification exists, with whatever input is left.
    checkBadSpecifications(in);
    require(dspFftFree(spec) == DSP_STATUS_OK);
    return 0;
}
