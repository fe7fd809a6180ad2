/*
 * Feeds whole signals through AdaptiveFilter in blocks of N and collects the error, the taps and
 * the self-reset count after each block. The generators make an input x, echoOf() derives the
 * matching d from it, and powerDb() measures a stretch of a signal such as the resulting error.
 */
#include "tests/support/filter_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/lib/echo_scene_builder.h"
#include "host/lib/seeded_random.h"
#include "tests/support/filter_test_access.h"

FilterRunSettings settingsFor(int32_t n, double mu, bool rules) {
    FilterRunSettings settings;
    settings.n = n;
    settings.mu = mu;
    settings.rules = rules;
    return settings;
}

FilterRun runFilter(const FilterRunSettings& settings, const std::vector<double>& x,
                    const std::vector<double>& d, bool everyBlockTaps) {
    const size_t n = static_cast<size_t>(settings.n);
    AdaptiveFilter filter;
    AdaptiveFilterTestAccess::setRecoveryRules(filter, settings.rules);
    FilterRun run;
    // A failed start returns an empty run, with no error samples or final taps, so callers must
    // not index into it.
    if (!filter.start(settings.n, settings.mu, settings.delay)) {
        ADD_FAILURE() << "start failed for N = " << settings.n;
        return run;
    }
    run.error.resize(x.size());
    std::vector<double> taps(n);
    // With n = 1024 and 2048 samples this runs blocks 0 and 1. A length that is no multiple of n
    // would make the last block overrun the vectors.
    for (size_t block = 0; block * n < x.size(); ++block) {
        for (int reset : settings.resetBlocks) {
            // Requested just before process(), so that this very block takes the reset.
            if (static_cast<size_t>(reset) == block) filter.requestReset();
        }
        const size_t at = block * n;
        filter.process(x.data() + at, d.data() + at, run.error.data() + at,
                       everyBlockTaps ? taps.data() : nullptr);
        if (everyBlockTaps) {
            for (double t : taps) run.tapsFinite = run.tapsFinite && std::isfinite(t);
        }
        run.resetsAt.push_back(filter.selfResets());
    }
    run.finalTaps.resize(n);
    filter.copyTaps(run.finalTaps.data());
    return run;
}

std::vector<double> tone(double hertz, double level, size_t samples) {
    std::vector<double> x(samples);
    for (size_t k = 0; k < samples; ++k) {
        x[k] = level * std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(k) / 16000.0);
    }
    return x;
}

std::vector<double> squareWave(int32_t period, double level, size_t samples) {
    std::vector<double> x(samples);
    const size_t p = static_cast<size_t>(period);
    // An odd period has the longer half low: period 5 gives two samples high and three low. The
    // period must not be 0.
    for (size_t k = 0; k < samples; ++k) x[k] = (k % p) < p / 2 ? level : -level;
    return x;
}

std::vector<double> whiteNoise(uint32_t seed, double level, size_t samples) {
    qbhost::SeededRandom random(seed);
    return qbhost::whiteNoise(random, samples, level);
}

std::vector<double> echoOf(const std::vector<double>& x) {
    struct Tap {
        size_t delay;
        double gain;
    };
    const Tap path[] = {{96, 0.5}, {180, -0.2}, {400, 0.1}};
    std::vector<double> d(x.size(), 0.0);
    for (size_t k = 0; k < x.size(); ++k) {
        for (const Tap& tap : path) {
            // The test keeps the unsigned index from wrapping and treats everything before the
            // signal as silence. A single 1.0 at sample 0 gives 0.5 at 96, -0.2 at 180 and 0.1 at
            // 400.
            if (k >= tap.delay) d[k] += tap.gain * x[k - tap.delay];
        }
    }
    return d;
}

double powerDb(const std::vector<double>& signal, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t k = begin; k < end; ++k) sum += signal[k] * signal[k];
    // A constant 0.1 gives -20 dB and pure silence minus infinity; an empty range yields NaN.
    return 10.0 * std::log10(sum / static_cast<double>(end - begin));
}
