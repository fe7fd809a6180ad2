// Blocks that are left unprocessed change nothing; blocks without outputs still adapt.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "tests/support/effect_harness.h"

namespace {

using Samples = std::vector<double>;
// Both harnesses run on vectors of doubles, so blocks go in and come out without conversion and
// outputs can be compared exactly.
constexpr int32_t kFlags = FMT_VECTOR | FMT_DOUBLE64;
constexpr int32_t kN = 4;
// Prefill for output buffers. A mark other than zero is needed because a written block of zeros
// would otherwise look like an untouched one.
constexpr double kUntouched = -12345.0;

// Two effects fed the same blocks; the one under test gets extra blocks in between. Both must
// then give bit-identical outputs: the extra blocks left no trace.
class TwinRuns : public ::testing::Test {
  protected:
    EffectHarness subject{kFlags, kN};
    EffectHarness twin{kFlags, kN};
    // Shared by both effects, so they get the same samples. Tests that feed a block by hand must
    // increment it first, as commonBlock does.
    int blockNumber = 0;

    // With a delay of 2, blocks 1 and 2 only count down and block 3 makes the first weight update.
    // The tests choose their number of leading blocks by this.
    void SetUp() override {
        for (EffectHarness* e : {&subject, &twin}) {
            e->setMu(0.3);
            e->setDelay(2);
            e->setTapsOutput(true);
            e->start();
        }
    }
    void TearDown() override {
        subject.stop();
        twin.stop();
    }

    // The samples depend on the block number, so a block taken twice or left out shows up in later
    // outputs. Block 1 gives x = {2, -0.5, 0.25, 2} and d = {0.5, 0, 0.75, -0.125}.
    Samples nextX() const { return {1.0 + blockNumber, -0.5, 0.25 * blockNumber, 2.0}; }
    Samples nextD() const { return {0.5, 1.0 - blockNumber, 0.75, -0.125 * blockNumber}; }

    // One ordinary block on both; the outputs agree bit for bit.
    void commonBlock() {
        ++blockNumber;
        const auto a = subject.run(nextX(), nextD());
        const auto b = twin.run(nextX(), nextD());
        // Exact comparison of doubles is right here: both effects do the same arithmetic on the
        // same input, so any difference comes from state.
        EXPECT_EQ(a.error, b.error) << "block " << blockNumber;
        EXPECT_EQ(a.taps, b.taps) << "block " << blockNumber;
    }

    void commonBlocks(int count) {
        for (int i = 0; i < count; ++i) commonBlock();
    }
};

struct Rejected {
    const char* name;
    // Sends one block to the effect with the given host blocks; returns Process's result.
    std::function<int32_t(EffectHarness&, const double*, const double*, double*, double*)> send;
};

std::vector<Rejected> rejectedBlocks() {
    // Static because the lambdas below take these addresses when they are called, after this
    // function has returned. 0xFE sets all bits but bit 0, which tells a test of that bit from a
    // test for non-zero.
    static const uint8_t kClear = 0x00, kOtherBits = 0xFE;
    const auto withFlags = [](int32_t flags, int32_t length) {
        // Flags and length are captured by value, since the parameters are gone by the time the
        // returned lambda runs.
        return [=](EffectHarness& e, const double* x, const double* d, double* err, double* taps) {
            return e.processAs(flags, length, x, d, err, taps);
        };
    };
    // The lengths fail for different reasons: 1000 and 3 are no powers of two, -4 has one as its
    // magnitude, 8 and 2 are valid powers but differ from the run's 4, and 2^30 doubles to 2^31,
    // one past the int32 range. The buffers hold four samples, so a longer length must be refused
    // before any sample is touched.
    return {
        {"control bit 0 clear", [](EffectHarness& e, const double* x, const double* d, double* err,
                                   double* taps) { return e.process(x, d, err, taps, &kClear); }},
        {"control with other bits only",
         [](EffectHarness& e, const double* x, const double* d, double* err, double* taps) {
             return e.process(x, d, err, taps, &kOtherBits);
         }},
        {"no reference data", [](EffectHarness& e, const double*, const double* d, double* err,
                                 double* taps) { return e.process(nullptr, d, err, taps); }},
        {"no desired data", [](EffectHarness& e, const double* x, const double*, double* err,
                               double* taps) { return e.process(x, nullptr, err, taps); }},
        {"no desired pin record",
         [](EffectHarness& e, const double* x, const double*, double* err, double* taps) {
             // Built by hand because here the pointer to the desired pin's record is itself null,
             // while the harness calls above pass sample pointers.
             StreamFormat source{};
             source.data = const_cast<double*>(x);
             source.flags = kFlags;
             source.length = kN;
             StreamFormat error{}, tapsPin{};
             error.data = err;
             tapsPin.data = taps;
             StreamFormat* inputs[2] = {&source, nullptr};
             StreamFormat* outputs[2] = {&error, &tapsPin};
             return e.effect().process(inputs, outputs, nullptr);
         }},
        {"length 1000 (2000 is no power of two)", withFlags(kFlags, 1000)},
        {"length 3", withFlags(kFlags, 3)},
        {"length 0", withFlags(kFlags, 0)},
        {"negative length", withFlags(kFlags, -4)},
        {"another power of two than the run's", withFlags(kFlags, 8)},
        {"half the run's length", withFlags(kFlags, 2)},
        {"length 2^30", withFlags(kFlags, 1 << 30)},
        {"length whose 2N overflows", withFlags(kFlags, std::numeric_limits<int32_t>::max())},
        {"flags without a sample type", withFlags(FMT_VECTOR, kN)},
        {"flags zero", withFlags(0, kN)},
        {"two sample types", withFlags(FMT_VECTOR | FMT_INT16 | FMT_DOUBLE64, kN)},
        {"play buffer with a sample type", withFlags(FMT_PLAY_BUFFER | FMT_DOUBLE64, kN)},
    };
}

// Sends each refused block to the subject alone, then lets the common blocks reveal any state it
// changed.
TEST_F(TwinRuns, RejectedBlocksWriteNothingAndChangeNoState) {
    const Samples x = {9, 8, 7, 6}, d = {-1, -2, -3, -4};
    // Stopping inside the delay makes the countdown observable: if a refused block used up the
    // remaining step, the subject would adapt in block 2 and the twin in block 3, and their taps
    // would differ.
    commonBlocks(1);  // the delay runs: one block of countdown left
    for (const Rejected& rejected : rejectedBlocks()) {
        SCOPED_TRACE(rejected.name);
        // Fresh buffers for each case, so that a write is reported under the case that made it.
        Samples error(kN, kUntouched), taps(kN, kUntouched);
        EXPECT_EQ(rejected.send(subject, x.data(), d.data(), error.data(), taps.data()), 1);
        EXPECT_EQ(error, Samples(kN, kUntouched));
        EXPECT_EQ(taps, Samples(kN, kUntouched));
    }
    commonBlocks(4);
}

// The request is made on both effects, but the refused blocks go to the subject alone. If one of
// them used up the request, the subject would filter block 4 while the twin resets, and the
// outputs would part there.
TEST_F(TwinRuns, APendingResetWaitsForTheNextProcessedBlock) {
    // Block 3 has made the first update, so there are non-zero weights for the reset to clear.
    commonBlocks(3);
    subject.requestReset();
    twin.requestReset();
    const Samples x = {9, 8, 7, 6};
    for (const Rejected& rejected : rejectedBlocks()) {
        Samples error(kN, kUntouched);
        rejected.send(subject, x.data(), x.data(), error.data(), nullptr);
    }
    commonBlock();  // the reset block on both
    commonBlocks(4);
}

TEST_F(TwinRuns, BlocksWithoutAControlByteOrWithBitZeroSetAreProcessed) {
    static const uint8_t kSet = 0x01, kAll = 0xFF;
    // The cast gives the list a single element type; a bare nullptr would stop its type from being
    // deduced.
    for (const uint8_t* control : {static_cast<const uint8_t*>(nullptr), &kSet, &kAll}) {
        ++blockNumber;
        Samples a(kN, kUntouched), b(kN, kUntouched);
        subject.process(nextX().data(), nextD().data(), a.data(), nullptr, control);
        twin.process(nextX().data(), nextD().data(), b.data(), nullptr);
        // The weights are still zero (the delay runs, then the first update follows the
        // filtering), so a processed block's error is its desired block.
        EXPECT_EQ(a, nextD());
        EXPECT_EQ(a, b);
    }
    // Blocks 4 and 5 are filtered with the weights from block 3's update, so they show whether
    // that update was the same on both.
    commonBlocks(2);
}

// The error is needed for adaptation even when the host takes no error output, so block 4 must
// still move the weights.
TEST_F(TwinRuns, NoErrorBlockStillAdapts) {
    commonBlocks(3);
    ++blockNumber;
    Samples taps(kN, kUntouched);
    subject.process(nextX().data(), nextD().data(), nullptr, taps.data());
    const auto withError = twin.run(nextX(), nextD());
    EXPECT_EQ(taps, withError.taps);
    // Rules out agreement by default, where neither effect has adapted and both taps blocks are
    // zero.
    EXPECT_NE(taps, Samples(kN, 0.0));
    commonBlocks(3);
}

// Tries both ways of getting no taps: block 4 with the output on but no buffer, block 6 with a
// buffer but the output off. Each time the twin takes the other way or the full output, and the
// errors must match.
TEST_F(TwinRuns, TapsOffOrWithoutATapsBlockWriteNoTapsAndChangeNothingElse) {
    commonBlocks(3);
    ++blockNumber;
    Samples errorA(kN), errorB(kN), taps(kN, kUntouched);
    subject.process(nextX().data(), nextD().data(), errorA.data(), nullptr);
    twin.process(nextX().data(), nextD().data(), errorB.data(), taps.data());
    EXPECT_EQ(errorA, errorB);
    commonBlocks(1);

    subject.setTapsOutput(false);
    ++blockNumber;
    // The twin wrote its taps here in block 4, so the mark has to be restored before the buffer
    // can prove anything.
    taps.assign(kN, kUntouched);
    subject.process(nextX().data(), nextD().data(), errorA.data(), taps.data());
    twin.process(nextX().data(), nextD().data(), errorB.data(), nullptr);
    EXPECT_EQ(errorA, errorB);
    EXPECT_EQ(taps, Samples(kN, kUntouched));
    // Switched on again because commonBlock compares the taps of both effects.
    subject.setTapsOutput(true);
    commonBlocks(2);
}

// The same buffers serve the calls before start and after stop, so the checks at the end cover
// both.
TEST(OutsideARun, BlocksBeforeStartAndAfterStopAreLeftAlone) {
    EffectHarness engine(kFlags, kN);
    engine.setTapsOutput(true);
    const Samples x = {1, 2, 3, 4};
    Samples error(kN, kUntouched), taps(kN, kUntouched);
    EXPECT_EQ(engine.process(x.data(), x.data(), error.data(), taps.data()), 1);
    engine.start();
    engine.run(x, x);
    // Leaves a reset pending at stop; the block sent afterwards must not be answered with a reset
    // block's zeros.
    engine.requestReset();
    engine.stop();
    EXPECT_EQ(engine.process(x.data(), x.data(), error.data(), taps.data()), 1);
    EXPECT_EQ(error, Samples(kN, kUntouched));
    EXPECT_EQ(taps, Samples(kN, kUntouched));
}

}  // namespace
