// The adaptation delay and the reset request as the blocks of a run see them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/effect_harness.h"

namespace {

using Samples = std::vector<double>;

// Neither block equals the other or the zero block, so an error of kD (the desired block passed
// through) cannot be confused with the zeros of a reset.
const Samples kX = {1.0, -0.5};
const Samples kD = {0.75, 0.25};
const Samples kZeros = {0.0, 0.0};

// Each test gets its own engine with blocks of two doubles, not yet started, so a test can still
// act on it before the run begins.
class ResetAndDelay : public ::testing::Test {
  protected:
    EffectHarness engine{FMT_VECTOR | FMT_DOUBLE64, 2};

    // The delay has to be set before start(), because a run takes it there and keeps it.
    void startWithDelay(int32_t delay) {
        engine.setMu(0.5);
        engine.setDelay(delay);
        engine.setTapsOutput(true);
        engine.start();
    }
};

TEST_F(ResetAndDelay, DelayOfThreeLeavesTheFirstThreeBlocksWithoutUpdate) {
    startWithDelay(3);
    for (int b = 1; b <= 3; ++b) {
        const auto out = engine.run(kX, kD);
        EXPECT_EQ(out.error, kD) << "block " << b;
        EXPECT_EQ(out.taps, kZeros) << "block " << b;
    }
    // Block 4 still filters with zero weights, then adapts; block 5 is the first shaped one.
    const auto fourth = engine.run(kX, kD);
    EXPECT_EQ(fourth.error, kD);
    EXPECT_NE(fourth.taps, kZeros);
    // The update made in block 4 shows in the error one block later, because a block is filtered
    // before its weights change.
    EXPECT_NE(engine.run(kX, kD).error, kD);
    engine.stop();
}

TEST_F(ResetAndDelay, DelayOfZeroAdaptsInTheFirstBlock) {
    startWithDelay(0);
    const auto first = engine.run(kX, kD);
    EXPECT_EQ(first.error, kD);
    EXPECT_NE(first.taps, kZeros);
    engine.stop();
}

TEST_F(ResetAndDelay, NegativeDelayNeverAdapts) {
    startWithDelay(-1);
    for (int b = 0; b < 20; ++b) EXPECT_EQ(engine.run(kX, kD).taps, kZeros);
    engine.stop();
}

TEST_F(ResetAndDelay, ResetZeroesOneBlockAndStartsOverWithTheDelay) {
    startWithDelay(1);
    // With a delay of 1 the first block leaves the weights alone and the other three adapt them,
    // so the reset has nonzero weights to clear.
    for (int b = 0; b < 4; ++b) engine.run(kX, kD);
    engine.requestReset();
    const auto reset = engine.run({5.0, 6.0}, {7.0, 8.0});
    EXPECT_EQ(reset.error, kZeros);
    EXPECT_EQ(reset.taps, kZeros);
    // Zero history (the reset block's input was dropped), zero weights, and the delay again.
    const auto after = engine.run(kX, kD);
    EXPECT_EQ(after.error, kD);
    EXPECT_EQ(after.taps, kZeros);
    EXPECT_NE(engine.run(kX, kD).taps, kZeros);
    engine.stop();
}

TEST_F(ResetAndDelay, ResetBlockMatchesAFreshRun) {
    startWithDelay(0);
    for (int b = 0; b < 3; ++b) engine.run(kX, kD);
    engine.requestReset();
    // The reset block itself is not part of the comparison: the fresh engine's first block is
    // matched against the block after it.
    const auto reset = engine.run(kX, kD);
    EXPECT_EQ(reset.error, kZeros);
    EXPECT_EQ(reset.taps, kZeros);

    EffectHarness fresh(FMT_VECTOR | FMT_DOUBLE64, 2);
    fresh.setMu(0.5);
    fresh.setDelay(0);
    fresh.setTapsOutput(true);
    fresh.start();
    for (int b = 0; b < 3; ++b) {
        // The inputs change with b, from x = {0, -1}, d = {1, 0} to x = {0.6, -1}, d = {1, 0.2},
        // so history left over from before the reset would change the results.
        const Samples x = {0.3 * b, -1.0}, d = {1.0, 0.1 * b};
        const auto expected = fresh.run(x, d);
        const auto got = engine.run(x, d);
        EXPECT_EQ(got.error, expected.error);
        EXPECT_EQ(got.taps, expected.taps);
    }
    fresh.stop();
    engine.stop();
}

// A request made before start() is dropped, unlike one made during a run and still pending when
// that run stops.
TEST_F(ResetAndDelay, ResetWhileIdleIsIgnored) {
    engine.requestReset();
    startWithDelay(0);
    EXPECT_EQ(engine.run(kX, kD).error, kD);  // a normal first block, not zeros
    engine.stop();
}

TEST_F(ResetAndDelay, ResetPendingAtStopIsCarriedOutByTheNextRun) {
    startWithDelay(0);
    engine.run(kX, kD);
    engine.requestReset();
    engine.stop();
    engine.start();
    // The pending reset uses up the new run's first block, and the block after it is the first to
    // be filtered.
    const auto first = engine.run(kX, kD);
    EXPECT_EQ(first.error, kZeros);
    EXPECT_EQ(first.taps, kZeros);
    EXPECT_EQ(engine.run(kX, kD).error, kD);
    engine.stop();
}

}  // namespace
