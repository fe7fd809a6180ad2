// Runs that trip no rule: the filter with the rules computes bit for bit what it computes
// without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/adaptive_filter.h"
#include "host/cli/demo_scenes.h"
#include "host/lib/seeded_random.h"
#include "tests/support/filter_run.h"
#include "tests/support/reference_filter.h"

namespace {

void expectSameAsRulesOff(FilterRunSettings settings, const std::vector<double>& x,
                          const std::vector<double>& d) {
    settings.rules = true;
    const FilterRun with = runFilter(settings, x, d);
    settings.rules = false;
    const FilterRun without = runFilter(settings, x, d);
    EXPECT_EQ(with.selfResets(), 0u);
    ASSERT_EQ(with.error.size(), without.error.size());
    EXPECT_EQ(std::memcmp(with.error.data(), without.error.data(), with.error.size() * 8), 0);
    EXPECT_EQ(
        std::memcmp(with.finalTaps.data(), without.finalTaps.data(), with.finalTaps.size() * 8), 0);
}

TEST(RulesOffAgreement, WhiteNoiseIdentification) {
    const size_t samples = 512 * 120;
    const std::vector<double> x = whiteNoise(3, 0.1, samples);
    std::vector<double> d = echoOf(x);
    const std::vector<double> noise = whiteNoise(4, 0.001, samples);
    for (size_t k = 0; k < samples; ++k) d[k] += noise[k];
    expectSameAsRulesOff(settingsFor(512), x, d);
}

TEST(RulesOffAgreement, DemoScenes) {
    const EchoScene identification = identificationScene(1024);
    {
        SCOPED_TRACE("identification");
        expectSameAsRulesOff({}, identification.farEnd, identification.mic);
    }
    std::string description;
    const EchoScene speech = speechScene(1024, kDefaultVoiceFolder, &description);
    {
        SCOPED_TRACE("speech: " + description);
        expectSameAsRulesOff({}, speech.farEnd, speech.mic);
    }
}

// The sharpest legitimate transient known: one tap, a reference step from 1 to -1000 while the
// desired signal falls from 1e6 to 5 (as int32 pins carry them). The second block's error is
// about mu / 0.92 * 1e3 times the largest desired: 50 dB at 0.3, 55 dB at 0.5, 61 dB at 1.
TEST(RulesOffAgreement, SharpestTransientStaysBelowTheBound) {
    for (double mu : {0.3, 0.5, 1.0}) {
        SCOPED_TRACE("mu " + std::to_string(mu));
        const std::vector<double> x = {1.0, -1000.0};
        const std::vector<double> d = {1e6, 5.0};
        expectSameAsRulesOff(settingsFor(1, mu), x, d);
        const FilterRun run = runFilter(settingsFor(1, mu), x, d);
        const double ratioDb = 20.0 * std::log10(std::fabs(run.error[1]) / 1e6);
        EXPECT_GT(ratioDb, 45.0);
        EXPECT_LT(ratioDb, 20.0 * std::log10(AdaptiveFilter::kRunawayRatio) - 15.0);
    }
}

// The reference model's kind of run: random step sizes and delays (negative ones included),
// requested resets, the six formats' amplitudes (integers rounded). The filter with the rules
// agrees with the rules-off filter bit for bit and with the equations to rounding.
TEST(RulesOffAgreement, ReferenceModelRuns) {
    qbhost::SeededRandom random(20261231);
    struct RunCase {
        int32_t n;
        int32_t delay;
    };
    const RunCase runs[] = {{1, 0}, {2, 1}, {4, 0}, {8, 3}, {16, -2}, {64, 0}, {32, 2}};
    const double amplitudes[] = {1.0, 2.0, 100000.0, 1000.0, 40.0};
    constexpr int kBlocks = 14;
    for (double amplitude : amplitudes) {
        const bool integer = amplitude > 10.0;
        for (const RunCase& c : runs) {
            SCOPED_TRACE("amplitude " + std::to_string(amplitude) + " N=" + std::to_string(c.n) +
                         " delay=" + std::to_string(c.delay));
            const auto unit = [](qbhost::SeededRandom& r) { return r.uniform(-1.0, 1.0); };
            const double mu = random.uniform(0.05, 0.8);
            const size_t n = static_cast<size_t>(c.n);
            std::vector<double> unknown(std::min<size_t>(n, 5));
            for (double& u : unknown) u = 0.5 * unit(random);
            std::vector<double> x(n * kBlocks), d(n * kBlocks);
            for (size_t k = 0; k < x.size(); ++k) {
                x[k] = amplitude * unit(random);
                double y = 0.05 * amplitude * unit(random);
                for (size_t m = 0; m < unknown.size() && m <= k; ++m) y += unknown[m] * x[k - m];
                d[k] = y;
                if (integer) {
                    x[k] = std::round(x[k]);
                    d[k] = std::round(d[k]);
                }
            }
            FilterRunSettings settings = settingsFor(c.n, mu);
            settings.delay = c.delay;
            settings.resetBlocks = {5, 9};
            expectSameAsRulesOff(settings, x, d);

            const FilterRun run = runFilter(settings, x, d);
            ReferenceFilter model(c.n, mu, c.delay);
            double scale = 1.0;
            for (size_t k = 0; k < x.size(); ++k)
                scale = std::max({scale, std::fabs(x[k]), std::fabs(d[k])});
            ReferenceFilter::Block expected;
            for (int b = 0; b < kBlocks; ++b) {
                const std::vector<double> xb(x.begin() + b * c.n, x.begin() + (b + 1) * c.n);
                const std::vector<double> db(d.begin() + b * c.n, d.begin() + (b + 1) * c.n);
                expected = (b == 5 || b == 9) ? model.resetBlock() : model.process(xb, db);
                for (size_t j = 0; j < n; ++j) {
                    EXPECT_NEAR(run.error[b * n + j], expected.error[j], 1e-9 * scale);
                }
            }
            double tapScale = 1.0;
            for (double t : expected.taps) tapScale = std::max(tapScale, std::fabs(t));
            for (size_t j = 0; j < n; ++j)
                EXPECT_NEAR(run.finalTaps[j], expected.taps[j], 1e-9 * tapScale);
        }
    }
}

}  // namespace
