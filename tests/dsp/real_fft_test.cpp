// The real-input transforms: against a long-double evaluation of the definition up to order 14
// and against the complex transform above it, both directions, on every kernel set; packing of
// bins 0 and N, Hermitian spectra, placement, work memory and the status codes.
#include "dsp/real_fft.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "dsp/dsp_memory.h"
#include "host/lib/seeded_random.h"
#include "tests/dsp/fft_test_support.h"

namespace {

using RealVector = std::vector<double>;

constexpr double kPi = 3.141592653589793;

RealVector randomReal(int64_t n, uint32_t seed) {
    qbhost::SeededRandom random(seed);
    RealVector x(static_cast<size_t>(n));
    for (double& v : x) v = random.uniform(-1.0, 1.0);
    return x;
}

// A spectrum of N + 1 bins with bins 0 and N real (the spectrum of some real signal).
ComplexVector randomBins(int64_t half, uint32_t seed) {
    ComplexVector bins = randomSignal(half + 1, seed);
    // Conjugate symmetry maps bins 0 and N onto themselves, so an imaginary part there could not
    // belong to a real signal. The reference sums ignore it, but the complex inverse used above
    // order 14 would not.
    bins[0].im = 0.0;
    bins[static_cast<size_t>(half)].im = 0.0;
    return bins;
}

// e^(+2 pi i j / L) for j = 0 .. L - 1 in long double.
struct Unit {
    std::vector<long double> c;
    std::vector<long double> s;
    explicit Unit(size_t length) : c(length), s(length) {
        const long double pi = 3.141592653589793238462643383279502884L;
        for (size_t j = 0; j < length; ++j) {
            // Each angle comes straight from j instead of from repeated multiplication by a fixed
            // step, so rounding errors do not build up along the table.
            const long double angle = 2.0L * pi * static_cast<long double>(j) / length;
            c[j] = std::cos(angle);
            s[j] = std::sin(angle);
        }
    }
};

// X[k] = sum x[n] e^(-2 pi i k n / L), k = 0 .. N, unscaled.
ComplexVector directRealForward(const RealVector& x) {
    // The length must be even, since length / 2 + 1 bins stand for the whole spectrum. The double
    // loop costs about L * L / 2 steps, some 134 million at order 14, which is why referenceFor()
    // keeps the results.
    const size_t length = x.size();
    const Unit unit(length);
    ComplexVector bins(length / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        // Holds k * n mod L without a multiplication. As k is at most L / 2, one subtraction
        // brings the index back into the table: for L = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2,
        // 5.
        size_t index = 0;
        for (size_t n = 0; n < length; ++n) {
            re += x[n] * unit.c[index];
            // The table holds e^(+i angle); the minus sign turns it into the negative exponent of
            // the forward transform.
            im -= x[n] * unit.s[index];
            index += k;
            if (index >= length) index -= length;
        }
        bins[k] = {static_cast<double>(re), static_cast<double>(im)};
    }
    return bins;
}

// x[n] = sum over all L bins (conjugate symmetric) of X[k] e^(+2 pi i k n / L), unscaled; the
// imaginary parts of bins 0 and N are not used.
RealVector directRealInverse(const ComplexVector& bins) {
    // N + 1 bins describe 2 N samples: 9 bins give 16. The vector must hold at least one bin, or
    // the unsigned subtraction wraps.
    const size_t half = bins.size() - 1;
    const size_t length = 2 * half;
    const Unit unit(length);
    RealVector x(length);
    for (size_t n = 0; n < length; ++n) {
        // The factor of bin N is e^(pi i n), which is +1 for even n and -1 for odd n. For order 1
        // these two terms are the whole sum, because the loop over k is then empty.
        long double sum = bins[0].re + ((n % 2 == 0) ? 1.0L : -1.0L) * bins[half].re;
        // The loop begins at k = 1, so the index k * n mod L begins at n. Both the index and n
        // stay below L, so one subtraction after each step is enough.
        size_t index = n;
        for (size_t k = 1; k < half; ++k) {
            // Bins k and L - k are conjugates and their factors are too, so the pair adds up to
            // twice the real part of one product. That is why the loop can stop before N.
            sum += 2.0L * (bins[k].re * unit.c[index] - bins[k].im * unit.s[index]);
            index += n;
            if (index >= length) index -= length;
        }
        x[n] = static_cast<double>(sum);
    }
    return x;
}

ComplexVector asComplex(const RealVector& x) {
    ComplexVector z(x.size());
    for (size_t i = 0; i < x.size(); ++i) z[i] = {x[i], 0.0};
    return z;
}

// Owns one specification together with the work area it asks for. When creation fails, the
// constructor records the failure and leaves the pointer null, so tests check get() before they go
// on.
class RealSpecHolder {
  public:
    RealSpecHolder(int32_t order, int32_t flag) {
        EXPECT_EQ(dspFftRealCreate(&spec_, order, flag, 0), DSP_STATUS_OK) << "order " << order;
        if (spec_ == nullptr) return;
        // Starting from -1 keeps an unwritten result apart from a reported 0; either one leaves
        // the work area empty.
        int32_t bytes = -1;
        EXPECT_EQ(dspFftRealWorkSize(spec_, &bytes), DSP_STATUS_OK);
        work_.assign(static_cast<size_t>(bytes > 0 ? bytes : 0), uint8_t{0});
    }
    ~RealSpecHolder() {
        if (spec_ != nullptr) dspFftRealFree(spec_);
    }
    // A copy would free the same specification a second time in its destructor.
    RealSpecHolder(const RealSpecHolder&) = delete;
    RealSpecHolder& operator=(const RealSpecHolder&) = delete;
    const FftRealSpec* get() const { return spec_; }
    // An empty area is passed as a null pointer, so orders up to 12, which report 0 bytes, also
    // test that a transform accepts null when it needs no work memory.
    uint8_t* work() { return work_.empty() ? nullptr : work_.data(); }

  private:
    FftRealSpec* spec_ = nullptr;
    std::vector<uint8_t> work_;
};

// Runs the forward transform either way and returns the N + 1 bins. A failed status is recorded
// but does not stop the test.
ComplexVector realForward(RealSpecHolder& spec, const RealVector& x, Placement placement) {
    const size_t half = x.size() / 2;
    // The filler -7 makes a bin that the transform leaves unwritten stand out in the comparison.
    ComplexVector bins(half + 1, Complex64{-7.0, -7.0});
    if (placement == Placement::InPlace) {
        // The in-place buffer has room for L + 2 doubles, and the L samples fill its front. For L
        // = 32 that is 32 samples in the space of 17 bins; the last bin holds filler until the
        // transform writes it.
        std::memcpy(bins.data(), x.data(), x.size() * sizeof(double));
        EXPECT_EQ(dspFftRealFwdInPlace(bins.data(), spec.get(), spec.work()), DSP_STATUS_OK);
    } else {
        // The copy is compared byte for byte after the call, to show that the out-of-place
        // transform leaves its input alone.
        const RealVector before = x;
        EXPECT_EQ(dspFftRealFwd(x.data(), bins.data(), spec.get(), spec.work()), DSP_STATUS_OK);
        EXPECT_EQ(std::memcmp(before.data(), x.data(), x.size() * sizeof(double)), 0);
    }
    return bins;
}

RealVector realInverse(RealSpecHolder& spec, const ComplexVector& bins, Placement placement) {
    const size_t length = 2 * (bins.size() - 1);
    RealVector x(length, -7.0);
    if (placement == Placement::InPlace) {
        // The transform overwrites its buffer, so it works on a copy and the caller can use the
        // same bins again. The L samples come back in the first L of the buffer's L + 2 doubles.
        ComplexVector buffer = bins;
        EXPECT_EQ(dspFftRealInvInPlace(buffer.data(), spec.get(), spec.work()), DSP_STATUS_OK);
        std::memcpy(x.data(), buffer.data(), length * sizeof(double));
    } else {
        const ComplexVector before = bins;
        EXPECT_EQ(dspFftRealInv(bins.data(), x.data(), spec.get(), spec.work()), DSP_STATUS_OK);
        EXPECT_EQ(std::memcmp(before.data(), bins.data(), bins.size() * sizeof(Complex64)), 0);
    }
    return x;
}

double relativeRmsError(const RealVector& actual, const RealVector& reference) {
    // The arguments are now complex vectors, so this picks the complex overload and does not call
    // itself. Real signals are thus judged by the same measure as spectra.
    return relativeRmsError(asComplex(actual), asComplex(reference));
}

RealVector scaledReal(const RealVector& x, double factor) {
    RealVector out(x);
    for (double& v : out) v *= factor;
    return out;
}

// Two independent pairs, both unscaled: forward is the spectrum of signal, and inverse is the
// signal of bins. Neither pair is derived from the other.
struct Reference {
    RealVector signal;
    ComplexVector forward;
    ComplexVector bins;
    RealVector inverse;
};

// The direct evaluations are the slow part; they are shared by all kernel sets.
const Reference& referenceFor(int32_t order) {
    // The cache outlives a single test, so later kernel sets find the entries made by the first. A
    // std::map keeps its elements in place when others are added, so references returned earlier
    // stay valid.
    static std::map<int32_t, Reference> cache;
    auto it = cache.find(order);
    if (it == cache.end()) {
        const int64_t length = int64_t{1} << order;
        Reference r;
        r.signal = randomReal(length, 300u + static_cast<uint32_t>(order));
        r.forward = directRealForward(r.signal);
        r.bins = randomBins(length / 2, 400u + static_cast<uint32_t>(order));
        r.inverse = directRealInverse(r.bins);
        it = cache.emplace(order, std::move(r)).first;
    }
    return it->second;
}

class RealFftAccuracy : public KernelPathTest {};

TEST_P(RealFftAccuracy, MatchesDefinitionForOrders1To14) {
    for (int32_t order = 1; order <= 14; ++order) {
        const Reference& ref = referenceFor(order);
        // Every flag for the small orders; above them the flags take turns.
        for (int32_t flag : kAllFlags) {
            // Above order 8 one flag is left for each order: order 9 takes entry 1, order 11 entry
            // 3, order 12 entry 0. Any four orders in a row therefore go through entries 0 to 3.
            if (order > 8 && flag != kAllFlags[order % 4]) continue;
            RealSpecHolder spec(order, flag);
            ASSERT_NE(spec.get(), nullptr);
            for (Placement placement : {Placement::InPlace, Placement::OutOfPlace}) {
                SCOPED_TRACE(testing::Message()
                             << "order " << order << " " << flagName(flag)
                             << (placement == Placement::InPlace ? " in place" : " out of place"));
                const ComplexVector bins = realForward(spec, ref.signal, placement);
                // The reference is unscaled, so the factor that the flag prescribes for this
                // direction is applied to it before comparing. The last argument of scaleFactor()
                // is false here and true for the inverse.
                EXPECT_LE(
                    relativeRmsError(bins, scaled(ref.forward, scaleFactor(flag, order, false))),
                    accuracyBound(order));
                // Starts from the reference bins, not from the ones just computed, so an error of
                // the forward transform cannot show up as one of the inverse.
                const RealVector x = realInverse(spec, ref.bins, placement);
                EXPECT_LE(
                    relativeRmsError(x, scaledReal(ref.inverse, scaleFactor(flag, order, true))),
                    accuracyBound(order));
            }
        }
    }
}

// Above order 14 the complex transform of the same signal (imaginary parts 0) is the reference
// for the forward direction, and the complex inverse of the conjugate-symmetric extension for
// the inverse one.
TEST_P(RealFftAccuracy, MatchesComplexTransformForOrders15To21) {
    for (int32_t order = 15; order <= 21; ++order) {
        // Orders 19 to 21 run on the widest kernel set alone.
        if (order > 18 && GetParam() != widestIsa()) continue;
        const int32_t flag = kAllFlags[order % 4];
        const int64_t length = int64_t{1} << order;
        const int64_t half = length / 2;
        SCOPED_TRACE(testing::Message() << "order " << order << " " << flagName(flag));
        RealSpecHolder spec(order, flag);
        // Takes the same order and flag as the real specification, so both results carry the same
        // scaling and can be compared without a factor.
        SpecHolder complex(order, flag);
        ASSERT_NE(spec.get(), nullptr);
        ASSERT_NE(complex.get(), nullptr);

        const RealVector x = randomReal(length, 500u + static_cast<uint32_t>(order));
        ComplexVector full =
            runTransform(complex, complex.work(), asComplex(x), false, Placement::OutOfPlace);
        // Keeps bins 0 to N. The complex transform also returns bins N + 1 to L - 1, which for a
        // real signal are the conjugates of those below N.
        full.resize(static_cast<size_t>(half + 1));
        const ComplexVector bins = realForward(spec, x, Placement::OutOfPlace);
        EXPECT_LE(relativeRmsError(bins, full), accuracyBound(order));

        const ComplexVector given = randomBins(half, 600u + static_cast<uint32_t>(order));
        ComplexVector extended(static_cast<size_t>(length));
        const size_t h = static_cast<size_t>(half);
        const size_t l = static_cast<size_t>(length);
        for (size_t k = 0; k <= h; ++k) extended[k] = given[k];
        // Fills the upper half by X[L - k] = conj(X[k]). For L = 8, bins 1, 2 and 3 go to 7, 6 and
        // 5, while 0 and 4 have no partner. Without this symmetry the complex inverse would not be
        // real and its real part would be no reference.
        for (size_t k = 1; k < h; ++k) extended[l - k] = {given[k].re, -given[k].im};
        const ComplexVector y =
            runTransform(complex, complex.work(), extended, true, Placement::InPlace);
        RealVector expected(static_cast<size_t>(length));
        for (size_t n = 0; n < l; ++n) expected[n] = y[n].re;
        const RealVector back = realInverse(spec, given, Placement::InPlace);
        EXPECT_LE(relativeRmsError(back, expected), accuracyBound(order));
    }
}

// Bins 0 and N: stored real with +0.0 imaginary parts, ignored imaginary parts on the way back;
// the same for in place and out of place, to the bit.
TEST_P(RealFftAccuracy, PackingOfTheRealBinsAndPlacementsAgree) {
    for (int32_t order : {1, 2, 3, 4, 6, 7, 11, 12, 13}) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const int64_t length = int64_t{1} << order;
        const size_t half = static_cast<size_t>(length / 2);
        // This flag leaves the forward direction unscaled, which the plain sums below rely on, and
        // puts the whole factor 1 / L into the inverse, so that the round trip returns the signal.
        RealSpecHolder spec(order, FFT_SCALE_INV);
        ASSERT_NE(spec.get(), nullptr);
        const RealVector x = randomReal(length, 700u + static_cast<uint32_t>(order));
        const ComplexVector out = realForward(spec, x, Placement::OutOfPlace);
        const ComplexVector in = realForward(spec, x, Placement::InPlace);
        // Comparing bytes also tells +0.0 from -0.0, which a comparison of values would not.
        EXPECT_EQ(std::memcmp(out.data(), in.data(), out.size() * sizeof(Complex64)), 0);
        EXPECT_EQ(out[0].im, 0.0);
        // The equality above holds for -0.0 as well, so the sign is checked separately.
        EXPECT_FALSE(std::signbit(out[0].im));
        EXPECT_EQ(out[half].im, 0.0);
        EXPECT_FALSE(std::signbit(out[half].im));
        long double sum = 0.0L;
        long double alternating = 0.0L;
        for (size_t n = 0; n < x.size(); ++n) {
            sum += x[n];
            // At bin 0 each sample has the factor 1, at bin N the factor (-1)^n, so the two real
            // bins are the plain and the alternating sum.
            alternating += (n % 2 == 0) ? x[n] : -x[n];
        }
        EXPECT_NEAR(out[0].re, static_cast<double>(sum), 1e-13);
        EXPECT_NEAR(out[half].re, static_cast<double>(alternating), 1e-13);

        // Garbage in the imaginary parts of bins 0 and N changes nothing.
        ComplexVector dirty = out;
        dirty[0].im = 123.0;
        // An infinity spoils any arithmetic it enters: even multiplied by zero it gives NaN, which
        // compares unequal to everything. Equal results therefore show that the value was not
        // used.
        dirty[half].im = -std::numeric_limits<double>::infinity();
        const RealVector clean = realInverse(spec, out, Placement::OutOfPlace);
        EXPECT_EQ(realInverse(spec, dirty, Placement::OutOfPlace), clean);
        EXPECT_EQ(realInverse(spec, dirty, Placement::InPlace), clean);
        // The inverse of the forward transform returns the signal (flag FFT_SCALE_INV).
        EXPECT_LE(relativeRmsError(clean, x), accuracyBound(order));
    }
}

// Repeats each TEST_P above once for every kernel set that supportedIsas() returns.
INSTANTIATE_TEST_SUITE_P(KernelSets, RealFftAccuracy, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

// Signals whose spectra are known exactly.
TEST(RealFftPacking, KnownSpectra) {
    constexpr int32_t order = 5;
    constexpr size_t length = 32;
    constexpr size_t half = 16;
    RealSpecHolder spec(order, FFT_SCALE_NONE);
    ASSERT_NE(spec.get(), nullptr);
    // Plain function pointers are enough because the lambdas capture nothing; half can be read
    // inside them since it is a constant expression.
    struct Case {
        const char* name;
        double (*sample)(size_t n);
        Complex64 (*bin)(size_t k);
    };
    const Case cases[] = {
        {"impulse at 0", [](size_t n) { return n == 0 ? 1.0 : 0.0; },
         [](size_t) {
             // Only sample 0 contributes, and its factor is 1 in every bin.
             return Complex64{1.0, 0.0};
         }},
        {"constant", [](size_t) { return 1.0; },
         [](size_t k) {
             return Complex64{k == 0 ? 32.0 : 0.0, 0.0};
         }},
        {"alternating", [](size_t n) { return n % 2 == 0 ? 1.0 : -1.0; },
         [](size_t k) {
             // The signal equals e^(pi i n), the wave of bin N = 16, so its 32 products there are
             // all 1; in the other bins they cancel.
             return Complex64{k == half ? 32.0 : 0.0, 0.0};
         }},
        {"cosine at bin 3",
         [](size_t n) { return std::cos(2.0 * kPi * 3.0 * static_cast<double>(n) / 32.0); },
         [](size_t k) {
             // A cosine is half a wave at bin 3 and half at bin 29. Each gets 32 / 2 = 16, and bin
             // 29 lies outside the stored range 0 to 16.
             return Complex64{k == 3 ? 16.0 : 0.0, 0.0};
         }},
        {"sine at bin 5",
         [](size_t n) { return std::sin(2.0 * kPi * 5.0 * static_cast<double>(n) / 32.0); },
         [](size_t k) {
             // A sine is (e^(+i angle) - e^(-i angle)) / 2i, so bin 5 receives 32 / 2i = -16i. The
             // negative sign also pins down the direction of the forward exponent.
             return Complex64{0.0, k == 5 ? -16.0 : 0.0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealVector x(length);
        for (size_t n = 0; n < length; ++n) x[n] = c.sample(n);
        const ComplexVector bins = realForward(spec, x, Placement::OutOfPlace);
        for (size_t k = 0; k <= half; ++k) {
            EXPECT_NEAR(bins[k].re, c.bin(k).re, 1e-13) << "bin " << k;
            EXPECT_NEAR(bins[k].im, c.bin(k).im, 1e-13) << "bin " << k;
        }
        // Unscaled inverse: L times the signal.
        const RealVector back = realInverse(spec, bins, Placement::OutOfPlace);
        for (size_t n = 0; n < length; ++n) EXPECT_NEAR(back[n], 32.0 * x[n], 1e-12) << n;
    }
}

// Order 1: X0 = x0 + x1, X1 = x0 - x1; the inverse halves under FFT_SCALE_INV.
TEST(RealFftPacking, OrderOne) {
    RealSpecHolder spec(1, FFT_SCALE_INV);
    ASSERT_NE(spec.get(), nullptr);
    // Forward gives 3 + 5 = 8 and 3 - 5 = -2; back, (8 - 2) / 2 = 3 and (8 + 2) / 2 = 5. These
    // small integers are exact in double, so the checks use equality and no tolerance.
    const ComplexVector bins = realForward(spec, {3.0, 5.0}, Placement::OutOfPlace);
    EXPECT_EQ(bins[0].re, 8.0);
    EXPECT_EQ(bins[1].re, -2.0);
    EXPECT_EQ(bins[0].im, 0.0);
    EXPECT_EQ(bins[1].im, 0.0);
    EXPECT_EQ(realInverse(spec, bins, Placement::InPlace), (RealVector{3.0, 5.0}));
}

TEST(RealFftStatus, CreationChecksInOrder) {
    FftRealSpec* spec = nullptr;
    // Order and flag are invalid here too, so this status shows that the pointer is checked first.
    EXPECT_EQ(dspFftRealCreate(nullptr, 0, 3, 0), DSP_STATUS_NULL_POINTER);
    for (int32_t order : {0, -1, FFT_REAL_MAX_ORDER + 1, 1000}) {
        EXPECT_EQ(dspFftRealCreate(&spec, order, FFT_SCALE_INV, 0), DSP_STATUS_BAD_ORDER) << order;
        // The order is checked before the flag.
        EXPECT_EQ(dspFftRealCreate(&spec, order, 3, 0), DSP_STATUS_BAD_ORDER) << order;
    }
    // Order 10 is valid, so the flag alone can cause the refusal.
    for (int32_t flag : {0, 3, 6, 16, -1}) {
        EXPECT_EQ(dspFftRealCreate(&spec, 10, flag, 0), DSP_STATUS_BAD_FLAG) << flag;
    }
    // None of the refused creations has stored anything through the pointer.
    EXPECT_EQ(spec, nullptr);
}

TEST(RealFftStatus, WorkSizeIsThatOfTheHalfLengthTransform) {
    // Orders 1 .. 12 need none; above, the complex rule for order - 1.
    const std::pair<int32_t, int32_t> cases[] = {{1, 0},     {6, 0},     {12, 0},    {13, 1088},
                                                 {14, 2112}, {15, 4160}, {18, 16448}};
    for (const auto& [order, bytes] : cases) {
        FftRealSpec* spec = nullptr;
        ASSERT_EQ(dspFftRealCreate(&spec, order, FFT_SCALE_INV, 7), DSP_STATUS_OK);
        // The -1 shows whether a size of 0 was really written for the orders that need no work
        // area.
        int32_t reported = -1;
        EXPECT_EQ(dspFftRealWorkSize(spec, &reported), DSP_STATUS_OK);
        EXPECT_EQ(reported, bytes) << "order " << order;
        EXPECT_EQ(spec->order, order);
        // The hint given at creation is kept in the specification unchanged.
        EXPECT_EQ(spec->hint, 7);
        EXPECT_EQ(spec->id, FFT_REAL_SPEC_ID);
        EXPECT_EQ(dspFftRealFree(spec), DSP_STATUS_OK);
    }
}

TEST(RealFftStatus, BadArgumentsOfTheOtherOperations) {
    RealSpecHolder spec(4, FFT_SCALE_INV);
    ASSERT_NE(spec.get(), nullptr);
    FftRealSpec bad = *spec.get();
    // The copy differs from a valid specification in its id alone, which is now that of the
    // complex transform. The real functions must refuse it, and dspFftRealFree() must do so before
    // releasing anything, since the copy is on the stack and shares its contents with the holder.
    bad.id = FFT_SPEC_ID;
    // Order 4 means 16 samples and 9 bins.
    double signal[16] = {};
    Complex64 bins[9] = {};
    const Complex64 binsBefore = bins[3] = {5.0, 6.0};
    int32_t bytes = 0;

    EXPECT_EQ(dspFftRealWorkSize(nullptr, &bytes), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealWorkSize(spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealWorkSize(&bad, &bytes), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(dspFftRealFree(nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealFree(&bad), DSP_STATUS_BAD_SPEC);

    // The specification is checked before the data pointers.
    EXPECT_EQ(dspFftRealFwd(nullptr, nullptr, nullptr, nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealFwd(nullptr, nullptr, &bad, nullptr), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(dspFftRealInv(nullptr, nullptr, &bad, nullptr), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(dspFftRealFwdInPlace(nullptr, &bad, nullptr), DSP_STATUS_BAD_SPEC);
    EXPECT_EQ(dspFftRealInvInPlace(bins, nullptr, nullptr), DSP_STATUS_NULL_POINTER);
    // The work pointer is null as well, but order 4 needs no work area, so the status is due to
    // the missing data pointer.
    EXPECT_EQ(dspFftRealFwd(nullptr, bins, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealFwd(signal, nullptr, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealInv(nullptr, signal, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealInv(bins, nullptr, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealFwdInPlace(nullptr, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    EXPECT_EQ(dspFftRealInvInPlace(nullptr, spec.get(), nullptr), DSP_STATUS_NULL_POINTER);
    // The bins were handed to several refused calls, as input and as output, and must still hold
    // their values.
    EXPECT_EQ(bins[3].re, binsBefore.re);
    EXPECT_EQ(bins[3].im, binsBefore.im);
}

// Counts the allocations and refuses them from a given one on.
struct RefusingAllocator {
    // Counts each request, including the refused ones.
    static inline int calls = 0;
    static inline int refuseFrom = 0;
    static inline int live = 0;
    static void* allocate(size_t bytes) {
        // The count goes up before the test, so refuseFrom is the 1-based number of the first
        // refused request: with 3, two succeed and the third and later ones fail.
        if (++calls >= refuseFrom) return nullptr;
        ++live;
        return std::malloc(bytes);
    }
    static void release(void* p) {
        // Releasing null is allowed and must not lower the number of live blocks.
        if (p != nullptr) --live;
        std::free(p);
    }
};

class RealFftAllocation : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table is global, so it has to be saved before its entries are replaced; other tests
        // in the program use it too.
        saved_ = dspMemoryTable;
        dspMemoryTable.allocate = RefusingAllocator::allocate;
        dspMemoryTable.release = RefusingAllocator::release;
        RefusingAllocator::calls = 0;
        RefusingAllocator::live = 0;
        // High enough that nothing is refused until a test lowers it.
        RefusingAllocator::refuseFrom = 1000000;
    }
    // Runs after the test body's local objects are gone, so a RealSpecHolder made in a test still
    // frees its blocks through the counting release.
    void TearDown() override { dspMemoryTable = saved_; }
    DspMemoryTable saved_{};
};

TEST_F(RealFftAllocation, FailedCreationLeavesNothingAllocated) {
    // Order 13: the complex block, its creation buffer, the real block, the sine table.
    for (int refuse = 1; refuse <= 4; ++refuse) {
        // Starting again from 0 makes refuse count the requests of this creation alone.
        RefusingAllocator::calls = 0;
        RefusingAllocator::refuseFrom = refuse;
        FftRealSpec* spec = nullptr;
        EXPECT_EQ(dspFftRealCreate(&spec, 13, FFT_SCALE_INV, 0), DSP_STATUS_NO_MEMORY) << refuse;
        EXPECT_EQ(spec, nullptr);
        // With refuse = 4, three blocks had already been obtained, and each must have been given
        // back.
        EXPECT_EQ(RefusingAllocator::live, 0) << refuse;
    }
    RefusingAllocator::refuseFrom = 1000000;
    FftRealSpec* spec = nullptr;
    ASSERT_EQ(dspFftRealCreate(&spec, 13, FFT_SCALE_INV, 0), DSP_STATUS_OK);
    EXPECT_EQ(dspFftRealFree(spec), DSP_STATUS_OK);
    EXPECT_EQ(RefusingAllocator::live, 0);
}

TEST_F(RealFftAllocation, WorkMemoryOfTheCallerOrOfTheCall) {
    RealSpecHolder spec(14, FFT_SCALE_INV);
    ASSERT_NE(spec.get(), nullptr);
    const RealVector x = randomReal(16384, 9u);
    ComplexVector expected(8193);
    ASSERT_EQ(dspFftRealFwd(x.data(), expected.data(), spec.get(), spec.work()), DSP_STATUS_OK);

    // An unaligned caller's area, and none (allocated for the call), give the same result.
    int32_t bytes = 0;
    ASSERT_EQ(dspFftRealWorkSize(spec.get(), &bytes), DSP_STATUS_OK);
    // Three extra bytes, and a start at offset 3, leave exactly the reported size. Whatever the
    // transform needs to align its data must therefore be included in that size.
    std::vector<uint8_t> unaligned(static_cast<size_t>(bytes) + 3);
    ComplexVector bins(8193);
    const int callsBefore = RefusingAllocator::calls;
    ASSERT_EQ(dspFftRealFwd(x.data(), bins.data(), spec.get(), unaligned.data() + 3),
              DSP_STATUS_OK);
    // With a caller's area the transform makes no request to the allocator.
    EXPECT_EQ(RefusingAllocator::calls, callsBefore);
    EXPECT_EQ(std::memcmp(bins.data(), expected.data(), bins.size() * sizeof(Complex64)), 0);
    ASSERT_EQ(dspFftRealFwd(x.data(), bins.data(), spec.get(), nullptr), DSP_STATUS_OK);
    EXPECT_EQ(std::memcmp(bins.data(), expected.data(), bins.size() * sizeof(Complex64)), 0);

    // A refused allocation writes nothing, in either direction.
    RefusingAllocator::refuseFrom = RefusingAllocator::calls + 1;
    ComplexVector untouched(8193, Complex64{3.0, 4.0});
    EXPECT_EQ(dspFftRealFwd(x.data(), untouched.data(), spec.get(), nullptr), DSP_STATUS_NO_MEMORY);
    // The first and the last bin stand for the whole output here.
    EXPECT_EQ(untouched[0].re, 3.0);
    EXPECT_EQ(untouched[8192].im, 4.0);
    RealVector signal(16384, 2.0);
    EXPECT_EQ(dspFftRealInv(expected.data(), signal.data(), spec.get(), nullptr),
              DSP_STATUS_NO_MEMORY);
    EXPECT_EQ(signal, RealVector(16384, 2.0));
    ComplexVector inPlace = expected;
    // Input and output share this buffer, so the request for memory has to come before the first
    // write; otherwise a refusal would destroy the caller's bins.
    EXPECT_EQ(dspFftRealInvInPlace(inPlace.data(), spec.get(), nullptr), DSP_STATUS_NO_MEMORY);
    EXPECT_EQ(std::memcmp(inPlace.data(), expected.data(), inPlace.size() * sizeof(Complex64)), 0);
}

}  // namespace
