// The engine's recovery rules: hard references stay finite and bounded, a non-finite sample
// costs nothing lasting, a self-reset is a reset block that passes the desired signal through,
// and runs that trip no rule compute exactly what the filter without the rules computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/filter_run.h"
#include "tests/support/filter_test_access.h"

namespace {

constexpr size_t kRate = 16000;
constexpr double kLevel = 0.1;  // -20 dB full scale

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct HardReference {
    const char* name;
    std::function<std::vector<double>(size_t)> reference;
};

// Without the rules each of these reaches infinities or NaN (the tone after about 10 s, the
// square wave within a second): bins with next to no reference power take steps of
// mu / 1e-11.
TEST(RecoveryRules, HardReferencesStayFiniteAndWithinTheBound) {
    const HardReference cases[] = {
        {"tone 1 kHz", [](size_t s) { return tone(1000.0, kLevel, s); }},
        {"square wave, period 40", [](size_t s) { return squareWave(40, kLevel, s); }},
        {"DC", [](size_t s) { return std::vector<double>(s, kLevel); }},
        {"tone plus noise 60 dB below",
         [](size_t s) {
             std::vector<double> x = tone(1000.0, kLevel, s);
             const std::vector<double> noise = whiteNoise(5, kLevel * 1e-3, s);
             for (size_t k = 0; k < s; ++k) x[k] += noise[k];
             return x;
         }},
    };
    const size_t samples = 1024 * (16 * kRate / 1024);  // 16 s in whole blocks
    for (const HardReference& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> x = c.reference(samples);
        const std::vector<double> d = echoOf(x);
        const FilterRun run = runFilter(FilterRunSettings{}, x, d, true);
        double peak = 0.0;  // of the desired signal since the start, up to the sample's block
        size_t outside = 0;
        size_t bareOutside = 0;
        const FilterRun bare = runFilter(settingsFor(1024, 0.3, false), x, d);
        for (size_t block = 0; block * 1024 < samples; ++block) {
            for (size_t k = block * 1024; k < (block + 1) * 1024; ++k)
                peak = std::max(peak, std::fabs(d[k]));
            const double bound = AdaptiveFilter::kRunawayRatio * peak;
            for (size_t k = block * 1024; k < (block + 1) * 1024; ++k) {
                if (!(std::fabs(run.error[k]) <= bound)) ++outside;
                if (!(std::fabs(bare.error[k]) <= bound)) ++bareOutside;
            }
        }
        EXPECT_EQ(outside, 0u) << "error samples not finite or beyond the bound";
        EXPECT_TRUE(run.tapsFinite);
        RecordProperty(std::string("self-resets, ") + c.name, std::to_string(run.selfResets()));
        // Where the bare filter leaves the bound the rules must have acted; where it does not,
        // they must not have.
        RecordProperty(std::string("bare error samples beyond the bound, ") + c.name,
                       std::to_string(bareOutside));
        EXPECT_EQ(run.selfResets() > 0, bareOutside > 0);
        if (bareOutside == 0) {
            EXPECT_TRUE(sameBits(run.error, bare.error));
        }
    }
}

// N = 1, delay 1: the first block only filters, the second adapts, the third's reference of
// -1e6 makes an error 1e6 times the largest desired (120 dB).
TEST(RecoveryRules, SelfResetIsAResetBlockThatPassesTheDesiredBlock) {
    AdaptiveFilter filter;
    ASSERT_TRUE(filter.start(1, 1.0, 1));
    double error = 0.0;
    double taps = 0.0;
    filter.process(std::vector<double>{1.0}.data(), std::vector<double>{1.0}.data(), &error, &taps);
    filter.process(std::vector<double>{1.0}.data(), std::vector<double>{1.0}.data(), &error, &taps);
    ASSERT_GT(taps, 0.1);
    EXPECT_EQ(filter.selfResets(), 0u);
    const double reference = -1e6;
    const double desired = 0.25;
    filter.process(&reference, &desired, &error, &taps);
    EXPECT_EQ(filter.selfResets(), 1u);
    EXPECT_EQ(error, desired);
    EXPECT_EQ(taps, 0.0);

    // From here on the filter is one started afresh: history, power estimate and weights zero,
    // the countdown reloaded (the next block does not adapt), the discarded reference not in
    // the history.
    AdaptiveFilter fresh;
    ASSERT_TRUE(fresh.start(1, 1.0, 1));
    const double xs[] = {0.5, -0.3, 0.8, 0.1};
    const double ds[] = {0.2, 0.4, -0.1, 0.3};
    for (int b = 0; b < 4; ++b) {
        double e1 = 0.0, t1 = 0.0, e2 = 0.0, t2 = 0.0;
        filter.process(&xs[b], &ds[b], &e1, &t1);
        fresh.process(&xs[b], &ds[b], &e2, &t2);
        EXPECT_EQ(e1, e2) << "block " << b;
        EXPECT_EQ(t1, t2) << "block " << b;
    }
    EXPECT_EQ(filter.selfResets(), 1u);

    // The count is the run's.
    ASSERT_TRUE(filter.start(1, 1.0, 1));
    EXPECT_EQ(filter.selfResets(), 0u);
}

// An error of 1e200 is finite and within the bound, but its gradient overflows: the weights
// become NaN in the block whose error is still finite.
TEST(RecoveryRules, NonFiniteWeightsResetInTheSameBlock) {
    for (bool rules : {false, true}) {
        SCOPED_TRACE(rules ? "rules on" : "rules off");
        AdaptiveFilter filter;
        AdaptiveFilterTestAccess::setRecoveryRules(filter, rules);
        ASSERT_TRUE(filter.start(2, 0.3, 0));
        const double x[] = {1e200, -1e200};
        const double d[] = {1e200, 3.0};
        double error[2] = {};
        double taps[2] = {};
        filter.process(x, d, error, taps);
        if (rules) {
            EXPECT_EQ(filter.selfResets(), 1u);
            EXPECT_EQ(error[0], d[0]);
            EXPECT_EQ(error[1], d[1]);
            EXPECT_EQ(taps[0], 0.0);
            EXPECT_EQ(taps[1], 0.0);
        } else {
            EXPECT_TRUE(std::isfinite(error[0]) && std::isfinite(error[1]));
            EXPECT_FALSE(std::isfinite(taps[0]) && std::isfinite(taps[1]));
        }
    }
}

struct Injection {
    const char* name;
    double value;
    bool intoReference;
};

// White noise through the echo path plus noise 40 dB down, N = 512; one sample of the 30th of
// 90 blocks replaced.
TEST(RecoveryRules, OneNonFiniteSampleCostsNothingLasting) {
    const Injection injections[] = {
        {"NaN in the reference", std::numeric_limits<double>::quiet_NaN(), true},
        {"+inf in the reference", std::numeric_limits<double>::infinity(), true},
        {"NaN in the desired signal", std::numeric_limits<double>::quiet_NaN(), false},
        {"-inf in the desired signal", -std::numeric_limits<double>::infinity(), false},
    };
    const FilterRunSettings settings = settingsFor(512);
    const size_t samples = 512 * 90;
    const size_t at = 512 * 29 + 17;
    const std::vector<double> x = whiteNoise(11, kLevel, samples);
    std::vector<double> d = echoOf(x);
    const std::vector<double> noise = whiteNoise(12, kLevel * 0.01, samples);
    for (size_t k = 0; k < samples; ++k) d[k] += noise[k];
    const FilterRun undisturbed = runFilter(settings, x, d);
    const double settledDb = powerDb(undisturbed.error, samples - 512 * 10, samples);
    ASSERT_LT(settledDb - powerDb(d, 0, samples), -30.0) << "the undisturbed run converges";

    for (const Injection& injection : injections) {
        SCOPED_TRACE(injection.name);
        std::vector<double> xi = x;
        std::vector<double> di = d;
        (injection.intoReference ? xi : di)[at] = injection.value;
        const FilterRun run = runFilter(settings, xi, di, true);
        size_t nonFinite = 0;
        for (double e : run.error) nonFinite += std::isfinite(e) ? 0 : 1;
        EXPECT_EQ(nonFinite, 0u);
        EXPECT_TRUE(run.tapsFinite);
        EXPECT_EQ(run.selfResets(), 0u);
        EXPECT_NEAR(powerDb(run.error, samples - 512 * 10, samples), settledDb, 3.0);

        // The filter without the rules never comes back.
        const FilterRun bare = runFilter(settingsFor(512, 0.3, false), xi, di);
        EXPECT_FALSE(std::isfinite(bare.error.back()));
    }
}

// A finite burst in the desired signal, of any size, drives the filter away for as long as the
// desired level it raised holds; that level goes back once the burst is over, so the filter
// resets within kLevelHoldSamples samples and a block of the burst's end and then converges as
// a fresh one. Before, the level held for good and the error stayed huge for the whole run.
TEST(RecoveryRules, AFiniteBurstOfAnySizeCostsAFewBlocks) {
    const struct {
        const char* name;
        double value;
        size_t length;
        size_t at;  // from the start of block 40 of N = 1024
    } bursts[] = {
        {"10 samples of 1e6", 1e6, 10, 100},
        {"10 samples of 1e10", 1e10, 10, 100},
        {"10 samples of float's largest", 3.4e38, 10, 100},
        {"10 samples of -1e300", -1e300, 10, 100},
        {"1000 samples of 1e300 across two blocks", 1e300, 1000, 500},
        {"a block of double's largest", std::numeric_limits<double>::max(), 1024, 0},
    };
    const FilterRunSettings settings = settingsFor(1024);
    const size_t samples = 1024 * 160;  // 10.24 s at 16 kHz
    const std::vector<double> x = whiteNoise(21, kLevel, samples);
    std::vector<double> d = echoOf(x);
    const std::vector<double> noise = whiteNoise(22, kLevel * 0.01, samples);
    for (size_t k = 0; k < samples; ++k) d[k] += noise[k];
    double peak = 0.0;
    for (double v : d) peak = std::max(peak, std::fabs(v));
    const FilterRun undisturbed = runFilter(settings, x, d);
    const double settledDb = powerDb(undisturbed.error, samples - 1024 * 40, samples);
    for (const auto& burst : bursts) {
        SCOPED_TRACE(burst.name);
        std::vector<double> db = d;
        const size_t begin = 1024 * 40 + burst.at;
        for (size_t k = begin; k < begin + burst.length; ++k) db[k] = burst.value;
        const FilterRun run = runFilter(settings, x, db);
        EXPECT_GE(run.selfResets(), 1u);
        // From the block after the hold on, no error sample is beyond the signal's own peak.
        const size_t end = begin + burst.length;
        const size_t hold = static_cast<size_t>(AdaptiveFilter::kLevelHoldSamples);
        const size_t recovered = (end / 1024 + 1) * 1024 + hold + 1024;
        double largest = 0.0;
        for (size_t k = recovered; k < samples; ++k)
            largest = std::max(largest, std::fabs(run.error[k]));
        EXPECT_LE(largest, peak) << "from sample " << recovered;
        // And it converges again as far as the undisturbed run.
        EXPECT_NEAR(powerDb(run.error, samples - 1024 * 40, samples), settledDb, 3.0);
    }
}

// A level that rises by more than kLevelJump and stays is the signal's: nothing resets, and the
// run is what the filter without the rules computes.
TEST(RecoveryRules, ASustainedRiseOfLevelIsKept) {
    const size_t samples = 1024 * 60;
    const std::vector<double> x = whiteNoise(31, kLevel, samples);
    std::vector<double> d = echoOf(x);
    // 60 dB quieter for the first 20 blocks, then at full level.
    for (size_t k = 0; k < 1024 * 20; ++k) d[k] *= 1e-3;
    const FilterRun run = runFilter(settingsFor(1024), x, d);
    const FilterRun bare = runFilter(settingsFor(1024, 0.3, false), x, d);
    EXPECT_EQ(run.selfResets(), 0u);
    EXPECT_TRUE(sameBits(run.error, bare.error));
}

}  // namespace
