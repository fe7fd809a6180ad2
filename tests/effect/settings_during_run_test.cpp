// Settings changed while a run lasts apply from the next block; the delay waits for a new run.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/effect_harness.h"

namespace {

using Samples = std::vector<double>;

TEST(SettingsDuringRun, AStepSizeOfZeroFreezesTheWeightsFromTheNextBlock) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.setTapsOutput(true);
    engine.start();
    // Two adapting blocks give nonzero weights, so the comparison below is against a real state
    // and not the initial zeros.
    engine.run({1, 0.5}, {0.25, 1});
    const Samples adapted = engine.run({-1, 2}, {1, 0.5}).taps;

    engine.effect().setMu(0.0);
    // The taps are still written for each block; a step size of 0 only stops them from changing.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(engine.run({0.5, -1}, {2, 1}).taps, adapted);
    engine.effect().setMu(0.5);
    EXPECT_NE(engine.run({0.5, -1}, {2, 1}).taps, adapted);
    engine.stop();
}

TEST(SettingsDuringRun, TapsOutputTurnsOnAndOffBetweenBlocks) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.start();
    // The value -9.0 marks a taps block that was not written.
    const Samples untouched(2, -9.0);
    Samples taps = untouched, error(2);
    const Samples x = {1, 2}, d = {3, 4};
    engine.process(x.data(), d.data(), error.data(), taps.data());
    EXPECT_EQ(taps, untouched);
    engine.setTapsOutput(true);
    engine.process(x.data(), d.data(), error.data(), taps.data());
    EXPECT_NE(taps, untouched);
    engine.setTapsOutput(false);
    // The previous block wrote its taps here, so the marker has to be restored before checking
    // that the output is off again.
    taps = untouched;
    engine.process(x.data(), d.data(), error.data(), taps.data());
    EXPECT_EQ(taps, untouched);
    engine.stop();
}

TEST(SettingsDuringRun, ANewDelayWaitsForTheNextRun) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 1);
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.setTapsOutput(true);
    engine.start();
    engine.setDelay(5);  // the run took 0 at its start
    EXPECT_NE(engine.run({1}, {1}).taps[0], 0.0);
    engine.stop();
    engine.start();
    // The new run waits out blocks 1 to 5 and adapts in the sixth. Taps of exactly zero also show
    // that the weights of the earlier run were cleared at the start.
    for (int b = 0; b < 5; ++b) EXPECT_EQ(engine.run({1}, {1}).taps[0], 0.0);
    EXPECT_NE(engine.run({1}, {1}).taps[0], 0.0);
    engine.stop();
}

}  // namespace
