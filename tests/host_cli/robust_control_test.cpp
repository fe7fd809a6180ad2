// The robust step control against the module control on signals where the module's fails:
// pauses, empty bands, double talk, a path change; and its recovery rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/adaptive_filter.h"
#include "host/cli/demo_signals.h"
#include "host/cli/echo_paths.h"
#include "tests/support/filter_test_access.h"
#include "tests/support/isa_test_access.h"

namespace {

constexpr int kRate = 8000;
constexpr int32_t kTaps = 512;

// Telephone-band noise in bursts of 1.5 s with pauses of 1 s between them where only the line's
// hiss is left, 60 dB down: pauses and empty bands together.
std::vector<double> gappedBand(uint64_t seed, size_t samples) {
    qbhost::SeededRandom random(seed);
    std::vector<double> signal = qbhost::whiteNoise(random, samples, 0.1);
    telephoneBand(signal, kRate);
    for (size_t i = 0; i < samples; ++i) {
        if (i % (kRate * 5 / 2) >= kRate * 3 / 2) signal[i] = 1e-4 * random.gaussian();
    }
    return signal;
}

struct Scene {
    std::vector<double> far, echo, nearEnd, mic;
};

// The far end's echo through a hybrid path (the second one from `changeAt` on, if given), noise
// 45 dB down, and the near end added.
Scene makeScene(size_t samples, size_t changeAt = 0, std::vector<double> nearEnd = {}) {
    Scene scene;
    qbhost::SeededRandom random(19);
    scene.far = gappedBand(5, samples);
    scene.echo = fastConvolve(scene.far, hybridEchoPath(random, 48, kRate, 0.5));
    if (changeAt != 0) {
        const std::vector<double> changed =
            fastConvolve(scene.far, hybridEchoPath(random, 70, kRate, 0.5));
        std::copy(changed.begin() + static_cast<std::ptrdiff_t>(changeAt), changed.end(),
                  scene.echo.begin() + static_cast<std::ptrdiff_t>(changeAt));
    }
    scene.nearEnd = nearEnd.empty() ? std::vector<double>(samples, 0.0) : nearEnd;
    const double noise = qbhost::levelBelow(qbhost::rms(scene.echo, 0, samples), 45.0);
    scene.mic = qbhost::microphone(scene.echo, scene.nearEnd,
                                   qbhost::whiteNoise(random, samples, noise), false);
    return scene;
}

std::vector<double> run(AdaptiveFilter& filter, const Scene& scene) {
    std::vector<double> error(scene.mic.size());
    for (size_t begin = 0; begin + kTaps <= scene.mic.size(); begin += kTaps) {
        filter.process(&scene.far[begin], &scene.mic[begin], &error[begin], nullptr);
    }
    return error;
}

std::vector<double> run(StepControl control, const Scene& scene, double mu = 0.3) {
    AdaptiveFilter filter;
    EXPECT_TRUE(
        filter.start({.length = kTaps, .stepSize = mu, .control = control, .sampleRate = kRate}));
    return run(filter, scene);
}

// Echo power over residual-echo power (the error less the rest of the microphone signal).
double echoReductionDb(const Scene& scene, const std::vector<double>& error, double from,
                       double to) {
    double echo = 0.0, residual = 0.0;
    for (auto i = static_cast<size_t>(from * kRate); i < static_cast<size_t>(to * kRate); ++i) {
        const double r = error[i] - (scene.mic[i] - scene.echo[i]);
        echo += scene.echo[i] * scene.echo[i];
        residual += r * r;
    }
    return 10.0 * std::log10(echo / residual);
}

TEST(RobustControl, HoldsOverPausesAndEmptyBandsWhereTheModuleControlDiverges) {
    const Scene scene = makeScene(25 * kRate);
    const std::vector<double> moduleError = run(StepControl::Module, scene);
    const double module = echoReductionDb(scene, moduleError, 20.0, 25.0);
    const double robust = echoReductionDb(scene, run(StepControl::Robust, scene), 20.0, 25.0);
    // The module control's steps in the pauses and outside the band keep it from ever getting
    // deep (its error louder than the echo after the first pause); the robust one is deep.
    EXPECT_LT(module, 10.0);
    EXPECT_GT(robust, 35.0);
}

TEST(RobustControl, SurvivesDoubleTalkAndFollowsAPathChange) {
    // The near-end talker, at the echo's level, from 10 s to 13 s.
    const size_t samples = 25 * kRate;
    std::vector<double> talker = gappedBand(77, samples);
    for (size_t i = 0; i < samples; ++i) {
        if (i < 10 * kRate || i >= 13 * kRate) talker[i] = 0.0;
    }
    const Scene talk = makeScene(samples, 0, talker);
    const std::vector<double> error = run(StepControl::Robust, talk);
    double residual = 0.0, nearEnd = 0.0;
    for (size_t i = 10 * kRate; i < 13 * kRate; ++i) {
        const double r = error[i] - (talk.mic[i] - talk.echo[i]);
        residual += r * r;
        nearEnd += talk.nearEnd[i] * talk.nearEnd[i];
    }
    EXPECT_LT(10.0 * std::log10(residual / nearEnd), -10.0);
    EXPECT_GT(echoReductionDb(talk, error, 13.0, 18.0), 30.0);

    const Scene change = makeScene(samples, 12 * kRate);
    const std::vector<double> changed = run(StepControl::Robust, change);
    EXPECT_LT(echoReductionDb(change, changed, 12.0, 12.5), 10.0);  // the change is felt
    EXPECT_GT(echoReductionDb(change, changed, 20.0, 25.0), 30.0);
}

TEST(RobustControl, RunsOverPartitionsToo) {
    // 512 taps in four partitions of 128: blocks of 128 samples, the same scene.
    const Scene scene = makeScene(25 * kRate);
    AdaptiveFilter filter;
    ASSERT_TRUE(filter.start({.length = kTaps,
                              .partition = kTaps / 4,
                              .stepSize = 0.3,
                              .control = StepControl::Robust,
                              .sampleRate = kRate}));
    std::vector<double> error(scene.mic.size());
    for (size_t begin = 0; begin + kTaps / 4 <= scene.mic.size(); begin += kTaps / 4) {
        filter.process(&scene.far[begin], &scene.mic[begin], &error[begin], nullptr);
    }
    EXPECT_GT(echoReductionDb(scene, error, 20.0, 25.0), 35.0);
    std::vector<double> taps(kTaps);
    filter.copyTaps(taps.data());
    EXPECT_TRUE(std::all_of(taps.begin(), taps.end(), [](double t) { return std::isfinite(t); }));
}

TEST(RobustControl, EveryInstructionSetComputesTheSameFilter) {
    // The vector loops sum in another order than the scalar ones: the same run to rounding.
    const Scene scene = makeScene(12 * kRate);
    std::vector<std::vector<double>> errors;
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
        if (!selectIsa(isa)) continue;
        errors.push_back(run(StepControl::Robust, scene));
    }
    selectIsa(widestIsa());
    ASSERT_GE(errors.size(), 2u);
    for (size_t set = 1; set < errors.size(); ++set) {
        double largest = 0.0;
        for (size_t i = 0; i < scene.mic.size(); ++i) {
            largest = std::max(largest, std::fabs(errors[set][i] - errors[0][i]));
        }
        EXPECT_LT(largest, 1e-9) << "set " << set;
    }
}

TEST(RobustControl, NeedsASampleRate) {
    AdaptiveFilter filter;
    for (double rate : {0.0, -8000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(filter.start(
            {.length = kTaps, .stepSize = 0.3, .control = StepControl::Robust, .sampleRate = rate}))
            << rate;
        EXPECT_FALSE(filter.started());
    }
    EXPECT_TRUE(filter.start(
        {.length = kTaps, .stepSize = 0.3, .control = StepControl::Module, .sampleRate = 0.0}));
    EXPECT_TRUE(filter.start(
        {.length = kTaps, .stepSize = 0.3, .control = StepControl::Robust, .sampleRate = kRate}));
    EXPECT_EQ(filter.control(), StepControl::Robust);
    EXPECT_EQ(filter.sampleRate(), kRate);
}

bool finite(const std::vector<double>& values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Converged on the first 10 s, then one disturbance, then 5 s more.
struct Disturbed {
    std::vector<double> error;
    std::vector<double> taps;
    uint64_t selfResets = 0;
    uint64_t backgroundResets = 0;
};

template <typename Disturb>
Disturbed disturbedRun(const Scene& scene, Disturb disturb) {
    AdaptiveFilter filter;
    EXPECT_TRUE(filter.start(
        {.length = kTaps, .stepSize = 0.3, .control = StepControl::Robust, .sampleRate = kRate}));
    Disturbed result;
    result.error.resize(scene.mic.size());
    std::vector<double> far = scene.far, mic = scene.mic;
    for (size_t begin = 0; begin + kTaps <= mic.size(); begin += kTaps) {
        if (begin == static_cast<size_t>(10 * kRate) / kTaps * kTaps) {
            disturb(filter, &far[begin], &mic[begin]);
        }
        filter.process(&far[begin], &mic[begin], &result.error[begin], nullptr);
    }
    result.taps.resize(kTaps);
    filter.copyTaps(result.taps.data());
    result.selfResets = filter.selfResets();
    result.backgroundResets = filter.backgroundResets();
    return result;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(RobustControl, KeepsTheRecoveryRules) {
    const Scene scene = makeScene(15 * kRate);
    struct Case {
        const char* name;
        void (*disturb)(AdaptiveFilter&, double* far, double* mic);
        uint64_t selfResets, backgroundResets;
    };
    const Case cases[] = {
        // Non-finite input enters as 0: nothing resets.
        {"NaN at the far end", [](AdaptiveFilter&, double* far, double*) { far[3] = nan; }, 0, 0},
        {"infinity at the microphone", [](AdaptiveFilter&, double*, double* mic) { mic[7] = inf; },
         0, 0},
        // The background alone: reset from the foreground.
        {"background runs away",
         [](AdaptiveFilter& f, double*, double*) {
             AdaptiveFilterTestAccess::scalePath(f, false, 1e3);
         },
         0, 1},
        {"background not finite",
         [](AdaptiveFilter& f, double*, double*) {
             AdaptiveFilterTestAccess::scalePath(f, false, inf);
         },
         0, 1},
        // The output: both paths reset.
        {"output runs away",
         [](AdaptiveFilter& f, double*, double*) {
             AdaptiveFilterTestAccess::scalePath(f, true, 1e6);
         },
         1, 0},
        {"output not finite",
         [](AdaptiveFilter& f, double*, double*) {
             AdaptiveFilterTestAccess::scalePath(f, true, inf);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Disturbed result = disturbedRun(scene, c.disturb);
        EXPECT_EQ(result.selfResets, c.selfResets);
        EXPECT_EQ(result.backgroundResets, c.backgroundResets);
        EXPECT_TRUE(finite(result.error));
        EXPECT_TRUE(finite(result.taps));
        // Whatever happened, the filter is deep again five seconds later.
        EXPECT_GT(echoReductionDb(scene, result.error, 13.0, 15.0), 25.0);
    }
}

}  // namespace
