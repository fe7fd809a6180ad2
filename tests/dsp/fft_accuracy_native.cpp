// Orders 13 to 22 against FFTW, on every kernel set (the largest orders on the active one).
#include <fftw3.h>

#include <cstring>

#include "tests/dsp/fft_test_support.h"

namespace {

// FFTW does not normalise in either direction, so the result is the bare sum and the caller
// applies the factor of the flag under test. The copies rely on Complex64 having the layout of
// fftw_complex: two doubles, real part first.
ComplexVector fftwTransform(const ComplexVector& x, bool inverse) {
    const int n = static_cast<int>(x.size());
    auto* in = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * x.size()));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * x.size()));
    // The input is filled after planning because FFTW planners may overwrite their arrays;
    // FFTW_ESTIMATE does not, but this order holds for every planning flag.
    fftw_plan plan =
        fftw_plan_dft_1d(n, in, out, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    std::memcpy(in, x.data(), sizeof(fftw_complex) * x.size());
    fftw_execute(plan);
    ComplexVector y(x.size());
    std::memcpy(y.data(), out, sizeof(fftw_complex) * x.size());
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return y;
}

struct Case {
    int32_t order;
    int32_t flag;
    bool inverse;
    Placement placement;
};

void checkAgainstFftw(const Case& c) {
    SCOPED_TRACE(testing::Message()
                 << "order " << c.order << " " << flagName(c.flag)
                 << (c.inverse ? " inverse" : " forward")
                 << (c.placement == Placement::InPlace ? " in place" : " out of place"));
    // The seed depends on the order alone, so all flags, directions and placements of one order
    // transform the same signal.
    const ComplexVector x =
        randomSignal(int64_t{1} << c.order, 2000u + static_cast<uint32_t>(c.order));
    const ComplexVector expected =
        scaled(fftwTransform(x, c.inverse), scaleFactor(c.flag, c.order, c.inverse));
    SpecHolder spec(c.order, c.flag);
    // A fatal assertion returns from this helper only; the calling test goes on with its next
    // case.
    ASSERT_NE(spec.get(), nullptr);
    const ComplexVector y = runTransform(spec, spec.work(), x, c.inverse, c.placement);
    EXPECT_LE(relativeRmsError(y, expected), accuracyBound(c.order));
}

class FftFftwAccuracy : public KernelPathTest {};

TEST_P(FftFftwAccuracy, MatchesFftwForOrders13To20) {
    // Flags, directions and placements rotate through the orders; 13 runs all of them.
    for (int32_t flag : kAllFlags) {
        for (bool inverse : {false, true}) {
            for (Placement placement : {Placement::InPlace, Placement::OutOfPlace}) {
                checkAgainstFftw({13, flag, inverse, placement});
            }
        }
    }
    // Turns run from 0 to 13 and even ones are forward. Turn 5, for example, is order 16 inverse
    // with kAllFlags[1], out of place since 5 / 4 = 1. A flag meets just one direction here, which
    // is why order 13 covers the full product.
    int32_t turn = 0;
    for (int32_t order = 14; order <= 20; ++order) {
        for (bool inverse : {false, true}) {
            const int32_t flag = kAllFlags[turn % 4];
            const Placement placement =
                (turn / 4) % 2 == 0 ? Placement::InPlace : Placement::OutOfPlace;
            checkAgainstFftw({order, flag, inverse, placement});
            ++turn;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelSets, FftFftwAccuracy, testing::ValuesIn(supportedIsas()),
                         IsaPrinter());

TEST(FftFftwAccuracyLarge, Orders21And22) {
    // At order 22 a signal has 4,194,304 points, or 64 MiB per array, so three fixed cases stand
    // in for the product of flags, directions and placements.
    checkAgainstFftw({21, FFT_SCALE_INV, false, Placement::InPlace});
    checkAgainstFftw({22, FFT_SCALE_SQRT, true, Placement::OutOfPlace});
    checkAgainstFftw({22, FFT_SCALE_FWD, true, Placement::InPlace});
}

}  // namespace
