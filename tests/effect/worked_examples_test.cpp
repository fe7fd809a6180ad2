// The two hand-computed runs of the filter, through the host and the table of operations.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/effect_harness.h"

namespace {

constexpr double kPrinted = 1e-6;  // the examples are given to six decimals

TEST(WorkedExample, OneTapFilterOfThreeBlocks) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 1);
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.setTapsOutput(true);
    engine.start();

    const auto block1 = engine.run({1.0}, {1.0});
    EXPECT_DOUBLE_EQ(block1.error[0], 1.0);
    EXPECT_NEAR(block1.taps[0], 0.543478, kPrinted);
    // The first step in closed form: the power starts at 0, so it becomes 0.92 · 1², and mu · e ·
    // x / (P + 1e-11) is the whole tap.
    EXPECT_NEAR(block1.taps[0], 0.5 / (0.92 + 1e-11), 1e-15);

    const auto block2 = engine.run({1.0}, {1.0});
    // The tap from block 1 already filters here: 1 - 0.543478.
    EXPECT_NEAR(block2.error[0], 0.456522, kPrinted);
    EXPECT_NEAR(block2.taps[0], 0.604289, kPrinted);

    // A zero sample gives no output, so the error is d, yet the tap still moves because the
    // previous block's 1 remains in the transform window.
    const auto block3 = engine.run({0.0}, {1.0});
    EXPECT_NEAR(block3.error[0], 1.0, kPrinted);
    EXPECT_NEAR(block3.taps[0], 0.539148, kPrinted);
    engine.stop();
}

TEST(WorkedExample, TwoTapFilterWithOneBlockOfDelay) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.setMu(0.25);
    engine.setDelay(1);
    engine.setTapsOutput(true);
    engine.start();

    struct Step {
        std::vector<double> x, d, error, taps;
    };
    // Block 1 only updates the bin powers, which already shape block 2's step. Block 2's error is
    // still d because taps adapt after filtering; block 3 is the first filtered one: 0.75 -
    // (0.041306 - 0.024015) = 0.732709.
    const std::vector<Step> steps = {
        {{1, 0}, {0.5, 0.25}, {0.5, 0.25}, {0, 0}},
        {{0, 1}, {0.25, 0.5}, {0.25, 0.5}, {0.041306, -0.024015}},
        {{1, 1}, {0.75, 0.75}, {0.732709, 0.732709}, {0.15868, 0.093358}},
        {{2, -1}, {0.75, 0}, {0.339282, -0.028036}, {0.183979, 0.108976}},
    };
    for (size_t b = 0; b < steps.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        const auto out = engine.run(steps[b].x, steps[b].d);
        for (size_t j = 0; j < 2; ++j) {
            EXPECT_NEAR(out.error[j], steps[b].error[j], kPrinted);
            EXPECT_NEAR(out.taps[j], steps[b].taps[j], kPrinted);
        }
    }
    engine.stop();
}

}  // namespace
