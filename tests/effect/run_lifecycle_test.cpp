// Start, Stop and the length notification: host requests, the panel, the run's block length.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "resource.h"
#include "tests/support/effect_harness.h"
#include "ui/win32_compat.h"

namespace {

using Codes = std::vector<int32_t>;

// A ParamState for "Delay Adapt.": zeros except its enabled byte and its index.
void expectDelayState(const qbhost::RequestRecord& request, uint8_t enabled) {
    EXPECT_EQ(request.code, HOST_SET_PARAMETER_STATE);
    EXPECT_EQ(request.arg, 2);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from
    // comparing a record of the wrong size.
    ASSERT_EQ(request.bytes.size(), sizeof(ParamState));
    // Comparing every byte also covers padding and the fields not named here. The index 4 is
    // expected in its first byte alone, with its higher bytes zero, which is the little-endian
    // layout.
    for (size_t i = 0; i < request.bytes.size(); ++i) {
        uint8_t expected = 0;
        if (i == offsetof(ParamState, enabled)) expected = enabled;
        if (i == offsetof(ParamState, index)) expected = 4;
        EXPECT_EQ(request.bytes[i], expected) << "byte " << i;
    }
}

TEST(RunLifecycle, StartAndStopTellTheHostAndThePanelAboutTheDelay) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 8);
    // Clearing the log here leaves only the requests that start() makes.
    engine.host().clearLog();
    engine.start();
    EXPECT_EQ(engine.host().loggedCodes(),
              (Codes{HOST_SET_PARAMETER_STATE, HOST_GET_STREAM_FORMAT}));
    // Host and panel must agree: the delay is disabled in both while the run lasts, whereas the
    // step size field stays usable.
    expectDelayState(engine.host().log[0], 0);
    EXPECT_EQ(engine.host().log[1].arg, 0);
    EXPECT_FALSE(engine.fieldEnabled(IDC_DELAY));
    EXPECT_TRUE(engine.fieldEnabled(IDC_MU));

    engine.host().clearLog();
    engine.stop();
    ASSERT_EQ(engine.host().loggedCodes(), (Codes{HOST_SET_PARAMETER_STATE}));
    expectDelayState(engine.host().log[0], 1);
    EXPECT_TRUE(engine.fieldEnabled(IDC_DELAY));
}

// Stop announces the enabled delay without checking for a run. This holds before any start, on a
// repeated stop and after a finished run.
TEST(RunLifecycle, StopWithoutStartAndASecondStopStillAnnounceTheDelay) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 8);
    for (int i = 0; i < 2; ++i) {
        engine.host().clearLog();
        engine.stop();
        ASSERT_EQ(engine.host().loggedCodes(), (Codes{HOST_SET_PARAMETER_STATE}));
        expectDelayState(engine.host().log[0], 1);
        EXPECT_TRUE(engine.fieldEnabled(IDC_DELAY));
    }
    engine.start();
    engine.stop();
    engine.stop();
    EXPECT_TRUE(engine.fieldEnabled(IDC_DELAY));
}

TEST(RunLifecycle, PlayBufferRunTakesItsBlockLengthFromTheHost) {
    constexpr int32_t n = 4;
    EffectHarness engine(FMT_PLAY_BUFFER, n);  // the stream record says 3
    engine.setMu(0.5);
    engine.setDelay(0);
    engine.host().clearLog();
    engine.start();
    // A play buffer adds the block length request, and it comes after the stream format request
    // that shows which kind of stream is connected.
    ASSERT_EQ(engine.host().loggedCodes(),
              (Codes{HOST_SET_PARAMETER_STATE, HOST_GET_STREAM_FORMAT, HOST_GET_BLOCK_LENGTH}));
    EXPECT_EQ(engine.host().log[2].arg, 0);
    EXPECT_EQ(engine.host().log[2].data, 1);

    // Every block asks the host for its length too.
    engine.host().clearLog();
    const auto out = engine.run({1, 2, 3, 4}, {0.5, -1, 2, 8});
    EXPECT_EQ(out.error, (std::vector<double>{0.5, -1, 2, 8}));
    ASSERT_EQ(engine.host().loggedCodes(), (Codes{HOST_GET_BLOCK_LENGTH}));
    EXPECT_EQ(engine.host().log[0].data, 1);

    // A host whose block length changed during the run: those blocks do not fit it.
    engine.host().blockLength = 8;
    // The buffers hold eight values, so they are large enough for either length. The -3.0 marks an
    // error block that nobody wrote: the run started with 4, the host now answers 8, and the block
    // is skipped.
    std::vector<double> x(8, 1.0), error(8, -3.0);
    engine.process(x.data(), x.data(), error.data(), nullptr);
    EXPECT_EQ(error, std::vector<double>(8, -3.0));
    engine.stop();
}

TEST(RunLifecycle, StartTakesStepSizeAndDelayFromThePanelFields) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 1);
    engine.effect().setMu(0.125);  // replaced by what the field shows at the start
    // Leading blanks, a sign and an exponent are accepted and the text after the number is
    // ignored, so the two fields read as 0.5 and 1.
    engine.setFieldText(IDC_MU, "  +0.5e0xyz");
    engine.setFieldText(IDC_DELAY, " 1junk");
    engine.setTapsOutput(true);
    EXPECT_EQ(engine.effect().getMu(), 0.125);  // the committed step size until the start
    engine.start();
    EXPECT_EQ(engine.effect().getMu(), 0.5);
    EXPECT_EQ(engine.run({0}, {1}).taps[0], 0.0);  // one block of delay
    // The first block of the worked example: the step size 0.5 makes the tap 0.5 / 0.92.
    EXPECT_NEAR(engine.run({1}, {1}).taps[0], 0.5 / (0.92 + 1e-11), 1e-15);
    engine.stop();
}

TEST(RunLifecycle, WithoutAPanelWindowTheRunTakesWhatTheHostSet) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 1);
    // With the window gone there are no fields to read at the start, so the values set on the
    // effect are the only source. The ASSERT matters because a surviving window would make the
    // rest of the test meaningless.
    ASSERT_TRUE(DestroyWindow(engine.effect().getPanelWindow()));
    engine.effect().setMu(0.5);
    engine.effect().setDelay(1);
    engine.setTapsOutput(true);
    engine.start();
    EXPECT_EQ(engine.effect().getMu(), 0.5);
    EXPECT_EQ(engine.run({0}, {1}).taps[0], 0.0);  // one block of delay
    EXPECT_NEAR(engine.run({1}, {1}).taps[0], 0.5 / (0.92 + 1e-11), 1e-15);
    engine.stop();
}

TEST(RunLifecycle, TheHostsStepSizeReachesTheRunAtFullPrecision) {
    // The field shows fifteen decimals; the run takes the value the host gave.
    for (const double mu : {4e-16, 0.12345678901234567, 0.999999999}) {
        EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 1);
        engine.effect().setMu(mu);
        engine.start();
        EXPECT_EQ(engine.effect().getMu(), mu);
        engine.stop();
        // Once the field holds other text, the run reads that text.
        engine.setFieldText(IDC_MU, "0.75");
        engine.start();
        EXPECT_EQ(engine.effect().getMu(), 0.75);
        engine.stop();
    }
}

TEST(RunLifecycle, FieldsWithoutANumberGiveZero) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    // Text that does not begin with a number counts as 0; the start does not fail and does not
    // keep an earlier step size.
    engine.setFieldText(IDC_MU, "abc");
    engine.setFieldText(IDC_DELAY, "");
    engine.setTapsOutput(true);
    engine.start();
    EXPECT_EQ(engine.effect().getMu(), 0.0);
    // A step size of 0 keeps the weights at zero: the error is always the desired block.
    for (int b = 0; b < 4; ++b) {
        const auto out = engine.run({1, -1}, {0.25, 4});
        EXPECT_EQ(out.error, (std::vector<double>{0.25, 4}));
        EXPECT_EQ(out.taps, (std::vector<double>{0, 0}));
    }
    engine.stop();
}

// The order display beside "Order Filter:".
std::string orderText(EffectHarness& engine) {
    return engine.fieldText(IDC_ORDER);
}

TEST(LengthChange, PlayBufferShowsTheOrderAndReportsTheLength) {
    struct Case {
        int32_t length;
        const char* shown;
    };
    // The order is the base-two logarithm of the length: 1024 is 2^10 and shows 10, 1 is 2^0 and
    // shows 0. 1000 lies between 2^9 and 2^10, so it has no order, yet the change is still
    // reported to the host.
    for (const Case& c : {Case{1024, "10"}, Case{1000, "Invalid Len"}, Case{1, "0"}}) {
        SCOPED_TRACE(c.length);
        EffectHarness engine(FMT_PLAY_BUFFER, 16);
        engine.host().clearLog();
        engine.effect().onLengthChange(c.length, 1);
        EXPECT_EQ(orderText(engine), c.shown);
        ASSERT_EQ(engine.host().loggedCodes(),
                  (Codes{HOST_GET_STREAM_FORMAT, HOST_PARAMETER_CHANGED}));
        EXPECT_EQ(engine.host().log[1].arg, PARAM_LENGTH);
        EXPECT_EQ(engine.host().log[1].data, 0);
    }
}

TEST(LengthChange, TapsOutputAnnouncesTheTapsPinWithTheStreamLength) {
    EffectHarness engine(FMT_PLAY_BUFFER, 16);
    // 640 differs from the 512 passed below, which tells the two sources apart: the taps pin is
    // announced with the stream record's length, while the display shows 9 for 512 = 2^9.
    engine.host().streamFormat.length = 640;
    engine.setTapsOutput(true);
    engine.host().clearLog();
    engine.effect().onLengthChange(512, 1);
    ASSERT_EQ(engine.host().loggedCodes(),
              (Codes{HOST_GET_STREAM_FORMAT, HOST_SET_OUTPUT_FORMAT, HOST_PARAMETER_CHANGED}));
    const auto& announce = engine.host().log[1];
    EXPECT_EQ(announce.arg, PIN_OUTPUT_TAPS);
    PinFormat expected;
    // The record is compared as raw bytes, so its padding and unset fields must be zero too.
    std::memset(&expected, 0, sizeof expected);
    expected.flags = FMT_VECTOR | FMT_DOUBLE64;
    expected.length = 640;
    expected.secondLength = 640;
    EXPECT_EQ(announce.bytes, qbhost::recordBytes(expected));
    EXPECT_EQ(orderText(engine), "9");
}

TEST(LengthChange, OtherSelectorsStreamsAndLengthsDoNothing) {
    EffectHarness engine(FMT_PLAY_BUFFER, 16);
    const std::string before = orderText(engine);
    engine.host().clearLog();
    // A selector other than 1 returns before any request. A length of 0 or below, or a stream that
    // is not a play buffer, is turned away only after the stream format was asked for.
    engine.effect().onLengthChange(1024, 0);
    engine.effect().onLengthChange(1024, 2);
    EXPECT_TRUE(engine.host().log.empty());
    for (int32_t length : {0, -8}) {
        engine.effect().onLengthChange(length, 1);
        EXPECT_EQ(engine.host().loggedCodes(), (Codes{HOST_GET_STREAM_FORMAT}));
        engine.host().clearLog();
    }
    // Length and selector are both acceptable here, so the stream's type alone decides.
    engine.host().setStream(FMT_VECTOR | FMT_DOUBLE64, 1024);
    engine.effect().onLengthChange(1024, 1);
    EXPECT_EQ(engine.host().loggedCodes(), (Codes{HOST_GET_STREAM_FORMAT}));
    EXPECT_EQ(orderText(engine), before);
}

TEST(LengthChange, TheRunKeepsTheBlockLengthItStartedWith) {
    EffectHarness engine(FMT_VECTOR | FMT_DOUBLE64, 2);
    engine.setMu(0.5);
    engine.start();
    // The host now describes a play buffer of 4 while the run was started with vectors of 2.
    engine.host().setStream(FMT_PLAY_BUFFER, 4, 1);
    engine.host().blockLength = 4;
    engine.effect().onLengthChange(4, 1);
    std::vector<double> x(2, 1.0), error(2, -3.0);
    // The block is passed with the run's own format and length instead of the host's new ones. The
    // error changing from -3.0 to the desired 1.0 shows that it was still processed.
    engine.processAs(FMT_VECTOR | FMT_DOUBLE64, 2, x.data(), x.data(), error.data(), nullptr);
    EXPECT_EQ(error, (std::vector<double>{1.0, 1.0}));
    engine.stop();
}

}  // namespace
