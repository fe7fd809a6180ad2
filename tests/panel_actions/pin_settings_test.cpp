// The pin kind, sample type and vector length chosen in the panel: the controls it enables, the
// order it shows and the formats it announces to the host, request by request.
#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;
using hosted_panel::expectPinFormat;

constexpr int kVector = 0;
constexpr int kPlayBuffer = 1;
constexpr int kInt32 = 0;
constexpr int kFloat32 = 2;
constexpr int kDouble64 = 3;

// The announcement of one format to a host with two input pins, after the order's 29 (3).
std::vector<CodeArg> announcement(bool withTaps) {
    std::vector<CodeArg> codes = {
        {HOST_BEGIN_PANEL_CHANGE, 0}, {HOST_SET_OUTPUT_FORMAT, PIN_OUTPUT_ERROR},
        {HOST_GET_INPUT_COUNT, 0},    {HOST_SET_INPUT_FORMAT, 0},
        {HOST_GET_INPUT_COUNT, 0},    {HOST_SET_INPUT_FORMAT, 1},
        {HOST_GET_INPUT_COUNT, 0}};
    if (withTaps) codes.emplace_back(HOST_SET_OUTPUT_FORMAT, PIN_OUTPUT_TAPS);
    codes.emplace_back(HOST_PARAMETER_CHANGED, PARAM_PIN_TYPE);
    codes.emplace_back(HOST_END_PANEL_CHANGE, 0);
    return codes;
}

class PinSettingsTest : public hosted_panel::HostedPanelTest {
  protected:
    // The log's records of the announcement, in order: output 0, then the inputs.
    void expectAnnounced(int32_t flags, int32_t length) {
        const auto outputs = host().requestsWithCode(HOST_SET_OUTPUT_FORMAT);
        ASSERT_GE(outputs.size(), 1u);
        expectPinFormat(outputs[0], flags, length);
        const auto inputs = host().requestsWithCode(HOST_SET_INPUT_FORMAT);
        ASSERT_EQ(inputs.size(), 2u);
        for (const auto& input : inputs) expectPinFormat(input, flags, length);
    }
};

TEST_F(PinSettingsTest, PlayBufferDisablesTypeAndLengthAndAnnouncesTheBlockLength) {
    choose(IDC_PIN_KIND, kVector);
    ASSERT_TRUE(enabled(IDC_SAMPLE_TYPE));
    ASSERT_TRUE(enabled(IDC_LENGTH));
    host().blockLength = 512;
    host().clearLog();

    choose(IDC_PIN_KIND, kPlayBuffer);

    EXPECT_FALSE(enabled(IDC_SAMPLE_TYPE));
    EXPECT_FALSE(enabled(IDC_LENGTH));
    EXPECT_EQ(text(IDC_ORDER), "9");
    std::vector<CodeArg> expected = {{HOST_GET_BLOCK_LENGTH, 0},
                                     {HOST_PARAMETER_CHANGED, PARAM_LENGTH}};
    const auto rest = announcement(false);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
    EXPECT_EQ(host().requestsWithCode(HOST_GET_BLOCK_LENGTH).at(0).data, 1);
    // The sample type does not count for a play buffer.
    expectAnnounced(FMT_PLAY_BUFFER, 512);
    EXPECT_EQ(host().panelChangeDepth, 0);
    EXPECT_EQ(host().panelChangeMismatches, 0);
}

TEST_F(PinSettingsTest, PlayBufferWithoutABlockLengthKeepsTheOrderAndStillAnnounces) {
    for (const int32_t blockLength : {0, -5}) {
        SCOPED_TRACE(blockLength);
        SetWindowText(item(IDC_ORDER), "before");
        host().blockLength = blockLength;
        host().clearLog();
        choose(IDC_PIN_KIND, kPlayBuffer);
        EXPECT_EQ(text(IDC_ORDER), "before");
        std::vector<CodeArg> expected = {{HOST_GET_BLOCK_LENGTH, 0}};
        const auto rest = announcement(false);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
        expectAnnounced(FMT_PLAY_BUFFER, blockLength);
    }
}

struct VectorCase {
    const char* typed;
    int sampleType;
    int32_t flags;
    int32_t length;
    const char* order;
    const char* shownLength;
};

const VectorCase kVectorCases[] = {
    {"16", kFloat32, FMT_VECTOR | FMT_FLOAT32, 16, "4", "16"},
    {"1024", kDouble64, FMT_VECTOR | FMT_DOUBLE64, 1024, "10", "1024"},
    // Shorter than two: raised to two, shown in the field.
    {"1", kInt32, FMT_VECTOR | FMT_INT32, 2, "1", "2"},
    {"0", kInt32, FMT_VECTOR | FMT_INT32, 2, "1", "2"},
    {"", kInt32, FMT_VECTOR | FMT_INT32, 2, "1", "2"},
    // Not a power of two: announced all the same.
    {"100", kFloat32, FMT_VECTOR | FMT_FLOAT32, 100, "Invalid Len", "100"},
    {"999999", kInt32, FMT_VECTOR | FMT_INT32, 999999, "Invalid Len", "999999"},
};

class VectorSelectionTest : public PinSettingsTest,
                            public ::testing::WithParamInterface<VectorCase> {};

TEST_P(VectorSelectionTest, EnablesTheFieldsShowsTheOrderAndAnnouncesTheLength) {
    const VectorCase& c = GetParam();
    SendMessage(item(IDC_SAMPLE_TYPE), CB_SETCURSEL, static_cast<WPARAM>(c.sampleType), 0);
    SetWindowText(item(IDC_LENGTH), c.typed);

    choose(IDC_PIN_KIND, kVector);

    EXPECT_TRUE(enabled(IDC_SAMPLE_TYPE));
    EXPECT_TRUE(enabled(IDC_LENGTH));
    EXPECT_EQ(text(IDC_ORDER), c.order);
    EXPECT_EQ(text(IDC_LENGTH), c.shownLength);
    std::vector<CodeArg> expected = {{HOST_PARAMETER_CHANGED, PARAM_LENGTH}};
    const auto rest = announcement(false);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
    expectAnnounced(c.flags, c.length);
}

INSTANTIATE_TEST_SUITE_P(Lengths, VectorSelectionTest, ::testing::ValuesIn(kVectorCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(PinSettingsTest, ChangingTheSampleTypeAnnouncesTheNewFlags) {
    SetWindowText(item(IDC_LENGTH), "64");
    choose(IDC_PIN_KIND, kVector);
    host().clearLog();

    choose(IDC_SAMPLE_TYPE, kDouble64);

    std::vector<CodeArg> expected = {{HOST_PARAMETER_CHANGED, PARAM_LENGTH}};
    const auto rest = announcement(false);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
    expectAnnounced(FMT_VECTOR | FMT_DOUBLE64, 64);
    // The host took the format on input pin 0 as its stream.
    EXPECT_EQ(host().streamFormat.flags, FMT_VECTOR | FMT_DOUBLE64);
    EXPECT_EQ(host().streamFormat.length, 64);
}

TEST_F(PinSettingsTest, CommittedLengthAnnouncesThePins) {
    choose(IDC_PIN_KIND, kVector);
    host().clearLog();

    enterText(IDC_LENGTH, "256");

    EXPECT_EQ(text(IDC_ORDER), "8");
    std::vector<CodeArg> expected = {{HOST_PARAMETER_CHANGED, PARAM_LENGTH}};
    const auto rest = announcement(false);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
    expectAnnounced(FMT_VECTOR | FMT_INT32, 256);
}

TEST_F(PinSettingsTest, WithTapsOutputTheImpulseResponsePinFollowsTheInputs) {
    const uint8_t on = 1;
    effect().setParameter(PARAM_TAPS_OUTPUT, &on);
    SetWindowText(item(IDC_LENGTH), "32");
    SendMessage(item(IDC_SAMPLE_TYPE), CB_SETCURSEL, kFloat32, 0);
    host().clearLog();

    choose(IDC_PIN_KIND, kVector);

    std::vector<CodeArg> expected = {{HOST_PARAMETER_CHANGED, PARAM_LENGTH}};
    const auto rest = announcement(true);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(hosted_panel::codesAndArgs(host()), expected);
    const auto outputs = host().requestsWithCode(HOST_SET_OUTPUT_FORMAT);
    ASSERT_EQ(outputs.size(), 2u);
    expectPinFormat(outputs[0], FMT_VECTOR | FMT_FLOAT32, 32);
    expectPinFormat(outputs[1], FMT_VECTOR | FMT_DOUBLE64, 32);
}

TEST_F(PinSettingsTest, AComboWithoutSelectionAnnouncesNothing) {
    struct Case {
        const char* name;
        const char* lengthText;  // nullptr: the field as a new effect has it
        int combo;
        const char* order;
        bool lengthEnabled;
    };
    const Case cases[] = {
        {"no pin kind", nullptr, IDC_PIN_KIND, "0", false},
        {"no sample type", "16", IDC_SAMPLE_TYPE, "4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createEffect([](qbhost::HostModel&) {});
        if (c.lengthText != nullptr) SetWindowText(item(IDC_LENGTH), c.lengthText);
        choose(IDC_PIN_KIND, kVector);
        host().clearLog();

        choose(c.combo, -1);

        EXPECT_EQ(enabled(IDC_LENGTH), c.lengthEnabled);
        EXPECT_TRUE(enabled(IDC_SAMPLE_TYPE));
        EXPECT_EQ(text(IDC_ORDER), c.order);
        EXPECT_EQ(hosted_panel::codesAndArgs(host()),
                  (std::vector<CodeArg>{{HOST_PARAMETER_CHANGED, PARAM_LENGTH}}));
    }
}

TEST_F(PinSettingsTest, TheInputCountIsAskedBeforeEveryPin) {
    host().inputCount = 4;
    // The host drops its last two inputs while the second one is being set.
    host().intercept = [this](const qbhost::RequestRecord& record) -> std::optional<int32_t> {
        if (record.code == HOST_SET_INPUT_FORMAT && record.arg == 1) host().inputCount = 2;
        return std::nullopt;
    };

    choose(IDC_PIN_KIND, kPlayBuffer);

    const auto inputs = host().requestsWithCode(HOST_SET_INPUT_FORMAT);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].arg, 0);
    EXPECT_EQ(inputs[1].arg, 1);
}

}  // namespace
