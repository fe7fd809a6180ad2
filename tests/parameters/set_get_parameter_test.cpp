// Setting and reading each parameter by index: the bounds, the panel controls that hold the
// values, the host requests, and what happens with bad input.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "tests/support/filter_test_access.h"
#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;
using hosted_panel::expectPinFormat;

// Fills result buffers before a call, so a byte that no longer reads 0xAB afterwards was written.
constexpr uint8_t kGuard = 0xAB;

// Sets values through the effect's index-based entry point and reads them back from it, from the
// panel's controls and from the host's request log. A test starts with an empty log, so those that
// check it after some setup call clearLog() first.
class ParameterTest : public hosted_panel::HostedPanelTest {
  protected:
    // The effect gets the address of a by-value argument, which is valid only until the call
    // returns.
    void setByte(int32_t index, uint8_t value) { effect().setParameter(index, &value); }
    void setInt(int32_t index, int32_t value) { effect().setParameter(index, &value); }
    void setPinType(const StreamFormat& format) { effect().setParameter(PARAM_PIN_TYPE, &format); }

    // The 512-byte text of a parameter, in a buffer whose bytes behind it must stay untouched.
    std::string textParameter(int32_t index) {
        // Sixteen guard bytes follow the 512 that belong to the text, so a write just past the end
        // shows up here.
        std::vector<char> buffer(512 + 16, static_cast<char>(kGuard));
        EXPECT_EQ(effect().getParameter(index, buffer.data()), 0);
        for (size_t i = 512; i < buffer.size(); ++i) {
            EXPECT_EQ(static_cast<uint8_t>(buffer[i]), kGuard) << "byte " << i;
        }
        // The search stops at 512 bytes, and the string is built only if a zero was found. The
        // guard bytes hold no zero, so building it from unterminated text would read beyond the
        // buffer.
        const void* end = std::memchr(buffer.data(), 0, 512);
        EXPECT_NE(end, nullptr) << "not terminated within 512 bytes";
        return end == nullptr ? std::string() : std::string(buffer.data());
    }
};

// One call of setMu: the value passed in, the exact double that must be stored, and the field's
// text with 15 decimals.
struct MuCase {
    double requested;
    double stored;
    const char* shown;
};

// Not a plain clamp: values below 0 become 1e-10 and values above 1 become 0.999999999, while
// exactly 0 and exactly 1 are kept. So -0.5 is stored as 1e-10, but 0.0 stays 0.0.
const MuCase kMuCases[] = {
    {-0.5, 1e-10, "0.000000000100000"},
    {2.0, 0.999999999, "0.999999999000000"},
    {0.0, 0.0, "0.000000000000000"},
    {1.0, 1.0, "1.000000000000000"},
    {0.25, 0.25, "0.250000000000000"},
    {-std::numeric_limits<double>::infinity(), 1e-10, "0.000000000100000"},
    {std::numeric_limits<double>::infinity(), 0.999999999, "0.999999999000000"},
    {std::numeric_limits<double>::max(), 0.999999999, "0.999999999000000"},
};

class MuBoundsTest : public ParameterTest, public ::testing::WithParamInterface<MuCase> {};

TEST_P(MuBoundsTest, StoresTheBoundedValueAndShowsItForTheNextRun) {
    const MuCase& c = GetParam();
    effect().setMu(c.requested);

    // One announcement is expected even when the stored value differs from the requested one.
    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_PARAMETER_CHANGED, PARAM_MU}}));
    EXPECT_EQ(mu(), c.stored);
    EXPECT_EQ(text(IDC_MU), c.shown);

    // A run takes the step size from the field again: the same value.
    effect().start();
    // Exact equality can hold because each text in the table names the same double as the stored
    // value. A step size needing more than 15 decimals would come back rounded.
    EXPECT_EQ(mu(), c.stored);
    effect().stop();
}

// Test names may hold only letters, digits and underscores, so the cases are named by position:
// Case0 is -0.5.
INSTANTIATE_TEST_SUITE_P(Values, MuBoundsTest, ::testing::ValuesIn(kMuCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(ParameterTest, NanStepSizeIsRejected) {
    // A value other than the initial 1e-9 comes first, so keeping the old value can be told from
    // falling back to the initial one.
    effect().setMu(0.25);
    host().clearLog();
    effect().setMu(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(host().log.empty());
    EXPECT_EQ(mu(), 0.25);
    EXPECT_EQ(text(IDC_MU), "0.250000000000000");
}

TEST_F(ParameterTest, AnyNonZeroTapsByteSwitchesOn) {
    setByte(PARAM_TAPS_OUTPUT, 7);
    // The byte is reduced to 0 or 1: 7 reads back as 1.
    EXPECT_EQ(tapsOutput(), 1);
    EXPECT_TRUE(checked(IDC_TAPS_OUTPUT));
}

TEST_F(ParameterTest, PinTypeEqualToTheCurrentOneOnlyAsksForIt) {
    host().setStream(FMT_VECTOR | FMT_FLOAT32, 512);
    StreamFormat same{};
    same.flags = FMT_VECTOR | FMT_FLOAT32;
    same.length = 64;  // only flags and secondLength are compared
    same.secondLength = 512;
    // The record's length of 64 differs from the stream's 512, so a changed field would show that
    // the record had been applied after all.
    const std::string lengthBefore = text(IDC_LENGTH);

    setPinType(same);

    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_GET_STREAM_FORMAT, 0}}));
    EXPECT_EQ(text(IDC_LENGTH), lengthBefore);
}

// Sets both lengths alike, because the comparison with the current stream goes by secondLength.
StreamFormat format(int32_t flags, int32_t length) {
    StreamFormat f{};
    f.flags = flags;
    f.length = length;
    f.secondLength = length;
    return f;
}

// The requests of a pin type the panel announces to a host with two inputs.
const std::vector<CodeArg> kAnnouncedPinType = {
    {HOST_GET_STREAM_FORMAT, 0},  {HOST_PARAMETER_CHANGED, PARAM_LENGTH},
    {HOST_BEGIN_PANEL_CHANGE, 0}, {HOST_SET_OUTPUT_FORMAT, PIN_OUTPUT_ERROR},
    {HOST_GET_INPUT_COUNT, 0},    {HOST_SET_INPUT_FORMAT, 0},
    {HOST_GET_INPUT_COUNT, 0},    {HOST_SET_INPUT_FORMAT, 1},
    {HOST_GET_INPUT_COUNT, 0},    {HOST_PARAMETER_CHANGED, PARAM_PIN_TYPE},
    {HOST_END_PANEL_CHANGE, 0}};

TEST_F(ParameterTest, VectorPinTypeSelectsTheControlsAndAnnouncesIt) {
    setPinType(format(FMT_VECTOR | FMT_FLOAT32, 512));

    EXPECT_EQ(selection(IDC_PIN_KIND), 0);
    // The sample type entries, as these tests use them, are 0 for INT32, 1 for INT16, 2 for
    // FLOAT32 and 3 for DOUBLE64.
    EXPECT_EQ(selection(IDC_SAMPLE_TYPE), 2);
    EXPECT_EQ(text(IDC_LENGTH), "512");
    // The order is the base-2 logarithm of the length: 512 = 2^9.
    EXPECT_EQ(text(IDC_ORDER), "9");
    EXPECT_TRUE(enabled(IDC_SAMPLE_TYPE));
    EXPECT_TRUE(enabled(IDC_LENGTH));
    // Compares the order of the requests too. The input count is asked for before each input and
    // once more to end the loop, so two inputs give three count requests.
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), kAnnouncedPinType);
    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_FORMAT).at(0), FMT_VECTOR | FMT_FLOAT32,
                    512);
    for (const auto& input : host().requestsWithCode(HOST_SET_INPUT_FORMAT)) {
        expectPinFormat(input, FMT_VECTOR | FMT_FLOAT32, 512);
    }
    // The format the host now has reads back as parameter 2.
    StreamFormat current;
    // Filled with the guard so that a field the call leaves unwritten cannot match by chance.
    std::memset(&current, kGuard, sizeof current);
    EXPECT_EQ(effect().getParameter(PARAM_PIN_TYPE, &current), 0);
    EXPECT_EQ(current.flags, FMT_VECTOR | FMT_FLOAT32);
    EXPECT_EQ(current.length, 512);
}

TEST_F(ParameterTest, KeepLengthLeavesTheFieldAsItIs) {
    setPinType(format(FMT_VECTOR | FMT_DOUBLE64 | FMT_KEEP_LENGTH, 4096));

    // 16 is the length the panel starts with; the 4096 in the record is dropped, while its sample
    // type is still taken.
    EXPECT_EQ(text(IDC_LENGTH), "16");
    EXPECT_EQ(selection(IDC_SAMPLE_TYPE), 3);
    // What is announced is what the panel shows.
    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_FORMAT).at(0),
                    FMT_VECTOR | FMT_DOUBLE64, 16);
}

TEST_F(ParameterTest, EightBitPinTypeLeavesTheSampleTypeSelection) {
    setPinType(format(FMT_VECTOR | FMT_INT8, 128));

    // INT8 moves nothing, so entry 0 stays selected and INT32 is announced. The length of 128 is
    // applied all the same.
    EXPECT_EQ(selection(IDC_SAMPLE_TYPE), 0);
    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_FORMAT).at(0), FMT_VECTOR | FMT_INT32,
                    128);
}

TEST_F(ParameterTest, PlayBufferPinTypeTakesTheBlockLength) {
    // Moves the sample type to entry 1 first, so a reset to entry 0 by the next pin type would be
    // noticed.
    setPinType(format(FMT_VECTOR | FMT_INT16, 64));
    host().blockLength = 2048;
    // Without this, at(0) below would find the output format of the first pin type.
    host().clearLog();
    const std::string lengthBefore = text(IDC_LENGTH);

    setPinType(format(FMT_PLAY_BUFFER, 999));

    EXPECT_EQ(selection(IDC_PIN_KIND), 1);
    EXPECT_EQ(selection(IDC_SAMPLE_TYPE), 1);  // not consulted, not changed
    EXPECT_EQ(text(IDC_LENGTH), lengthBefore);
    EXPECT_FALSE(enabled(IDC_SAMPLE_TYPE));
    EXPECT_FALSE(enabled(IDC_LENGTH));
    // Follows the host's block length, 2048 = 2^11, and not the 999 in the record or the 64 still
    // in the length field.
    EXPECT_EQ(text(IDC_ORDER), "11");
    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_FORMAT).at(0), FMT_PLAY_BUFFER, 2048);
}

TEST_F(ParameterTest, PinTypeReadsNoFurtherThanItsLengths) {
    // A record cut right after secondLength, on the heap so that a longer read is caught.
    const StreamFormat wanted = format(FMT_VECTOR | FMT_INT32, 32);
    // The bytes up to and including secondLength; the vector is exactly this long, so reading any
    // later field leaves the allocation.
    const size_t used = offsetof(StreamFormat, secondLength) + sizeof(int32_t);
    std::vector<uint8_t> shortRecord(used);
    std::memcpy(shortRecord.data(), &wanted, used);

    effect().setParameter(PARAM_PIN_TYPE, shortRecord.data());

    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_FORMAT).at(0), FMT_VECTOR | FMT_INT32,
                    32);
}

TEST_F(ParameterTest, LengthTextFollowsTheStreamFormat) {
    struct Case {
        int32_t length;
        const char* text;
    };
    // Only powers of two are shown as numbers. 1 counts as one, 1 << 30 is the largest that fits
    // an int32_t, and zero and negative lengths are invalid.
    const Case cases[] = {{1024, "1024"},
                          {1000, "Invalid Len"},
                          {0, "Invalid Len"},
                          {1, "1"},
                          {2, "2"},
                          {3, "Invalid Len"},
                          {-8, "Invalid Len"},
                          {1 << 30, "1073741824"},
                          {std::numeric_limits<int32_t>::max(), "Invalid Len"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        host().setStream(FMT_VECTOR | FMT_INT32, c.length);
        host().clearLog();
        EXPECT_EQ(textParameter(PARAM_LENGTH), c.text);
        // Each read asks the host anew, so the text follows the stream and not the panel's length
        // field.
        EXPECT_EQ(hosted_panel::codesAndArgs(host()),
                  (std::vector<CodeArg>{{HOST_GET_STREAM_FORMAT, 0}}));
    }
}

TEST_F(ParameterTest, LengthCannotBeSet) {
    char text512[512] = "2048";
    effect().setParameter(PARAM_LENGTH, text512);
    EXPECT_TRUE(host().log.empty());
}

TEST_F(ParameterTest, DelayIsTheFieldsTextWithOrWithoutARun) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        if (running) effect().start();
        host().clearLog();
        // In the second pass the field already holds 7 from the first, and the announcement is
        // still expected: setting an equal delay is not skipped.
        setInt(PARAM_DELAY, 7);
        EXPECT_EQ(hosted_panel::codesAndArgs(host()),
                  (std::vector<CodeArg>{{HOST_PARAMETER_CHANGED, PARAM_DELAY}}));
        EXPECT_EQ(text(IDC_DELAY), "7");
        EXPECT_EQ(effect().getDelay(), 7);
        if (running) effect().stop();
    }
}

TEST_F(ParameterTest, DelayIsNotBounded) {
    for (const int32_t delay : {-3, 0, 123456, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(delay);
        setInt(PARAM_DELAY, delay);
        EXPECT_EQ(effect().getDelay(), delay);
    }
}

TEST_F(ParameterTest, DelayReadsWhatTheFieldShows) {
    const char* shown[] = {"abc", " 12x", "99999999999999"};
    // Leading digits count, text without any gives 0, and a number too large for an int32_t stops
    // at its maximum.
    const int32_t expected[] = {0, 12, std::numeric_limits<int32_t>::max()};
    for (size_t i = 0; i < 3; ++i) {
        SetWindowText(item(IDC_DELAY), shown[i]);
        EXPECT_EQ(effect().getDelay(), expected[i]) << shown[i];
    }
}

TEST_F(ParameterTest, ResetIsACommandWithoutRequests) {
    setByte(PARAM_RESET, 1);
    effect().setParameter(PARAM_RESET, nullptr);
    EXPECT_FALSE(AdaptiveFilterTestAccess::resetPending(plugIn().filter));  // no run: ignored

    effect().start();
    host().clearLog();
    // Even a zero byte triggers the reset, unlike the taps switch, where zero means off.
    setByte(PARAM_RESET, 0);  // the value does not count
    EXPECT_TRUE(host().log.empty());
    EXPECT_TRUE(AdaptiveFilterTestAccess::resetPending(plugIn().filter));
    effect().stop();
}

// NullValueOrUnknownIndexChangesNothing compares against these same values, so a changed default
// affects both tests.
TEST_F(ParameterTest, InitialValues) {
    EXPECT_EQ(mu(), 1e-9);
    EXPECT_EQ(tapsOutput(), 0);
    EXPECT_EQ(effect().getDelay(), 1);
}

TEST_F(ParameterTest, StreamFormatIsWrittenStraightIntoTheCallersRecord) {
    host().setStream(FMT_VECTOR | FMT_DOUBLE64, 96);
    // Marks a byte outside the named fields, so a copy made field by field would fail the
    // comparison of whole records.
    host().streamFormat.unused20[5] = 0x5A;
    StreamFormat result;
    std::memset(&result, kGuard, sizeof result);
    EXPECT_EQ(effect().getParameter(PARAM_PIN_TYPE, &result), 0);
    EXPECT_EQ(qbhost::recordBytes(result), qbhost::recordBytes(host().streamFormat));
    ASSERT_EQ(host().log.size(), 1u);
    // The host was handed the caller's own pointer, so no record in between is filled and copied.
    EXPECT_EQ(host().log[0].data, reinterpret_cast<intptr_t>(&result));
}

TEST_F(ParameterTest, IndicesWithoutAValueWriteNothing) {
    for (const int32_t index : {5, 6, 99, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(index);
        // 600 bytes exceed the longest value, the 512-byte text, so even a stray text would be
        // seen. The return value cannot tell, as it is 0 for these indices too.
        std::vector<uint8_t> buffer(600, kGuard);
        EXPECT_EQ(effect().getParameter(index, buffer.data()), 0);
        EXPECT_EQ(buffer, std::vector<uint8_t>(600, kGuard));
    }
    EXPECT_TRUE(host().log.empty());
}

TEST_F(ParameterTest, ValuesWriteOnlyTheirOwnSize) {
    const double muValue = 0.25;
    const uint8_t tapsValue = 1;
    const int32_t delayValue = 7;
    effect().setMu(muValue);
    setByte(PARAM_TAPS_OUTPUT, tapsValue);
    setInt(PARAM_DELAY, delayValue);
    struct Case {
        int32_t index;
        const void* value;
        size_t size;
    };
    // The chosen values are stored unaltered (0.25 is in range, 1 is already a plain switch
    // value), so the raw bytes can be compared.
    for (const Case c : {Case{0, &muValue, 8}, Case{1, &tapsValue, 1}, Case{4, &delayValue, 4}}) {
        SCOPED_TRACE(c.index);
        std::vector<uint8_t> buffer(32, kGuard);
        effect().getParameter(c.index, buffer.data());
        const auto* value = static_cast<const uint8_t*>(c.value);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(),
                                       buffer.begin() + static_cast<std::ptrdiff_t>(c.size)),
                  std::vector<uint8_t>(value, value + c.size));
        for (size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuard) << i;
    }
}

TEST_F(ParameterTest, NullResultIsAnsweredWithoutWritingOrAsking) {
    // The range takes in the pin type and the length, whose reads normally ask the host; with a
    // null result even that request must not happen.
    for (int32_t index = -1; index <= 6; ++index) {
        EXPECT_EQ(effect().getParameter(index, nullptr), 0) << index;
    }
    EXPECT_TRUE(host().log.empty());
}

TEST_F(ParameterTest, NullValueOrUnknownIndexChangesNothing) {
    for (const int32_t index : {0, 1, 2, 3, 4}) effect().setParameter(index, nullptr);
    const double value = 0.5;
    for (const int32_t index : {6, 99, -1}) effect().setParameter(index, &value);

    EXPECT_TRUE(host().log.empty());
    EXPECT_EQ(mu(), 1e-9);
    EXPECT_EQ(tapsOutput(), 0);
    EXPECT_EQ(effect().getDelay(), 1);
    // The initial text has nine decimals, while setMu writes fifteen, so this also shows that the
    // field was not rewritten with an equal value.
    EXPECT_EQ(text(IDC_MU), "0.000000001");
}

TEST_F(ParameterTest, TheFurtherWordIsIgnored) {
    const double value = 0.5;
    effect().setParameter(PARAM_MU, &value, 12345);
    EXPECT_EQ(mu(), 0.5);
}

}  // namespace
