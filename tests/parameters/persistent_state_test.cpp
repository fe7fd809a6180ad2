// The 10 bytes kept with the host's documents, and the panel brought in line on loading.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;

std::vector<uint8_t> stateBytes(double mu, uint8_t tapsOutput, uint8_t powerNorm) {
    std::vector<uint8_t> bytes(10);
    std::memcpy(bytes.data(), &mu, 8);
    bytes[8] = tapsOutput;
    bytes[9] = powerNorm;
    return bytes;
}

std::string percent15f(double value) {
    char text[512] = {};
    std::snprintf(text, sizeof text, "%.15f", value);
    return text;
}

class PersistentStateTest : public hosted_panel::HostedPanelTest {
  protected:
    void load(std::vector<uint8_t> document) {
        host().setDocument(std::move(document));
        host().clearLog();
        effect().loadState();
    }
    uint64_t muBits() {
        const double value = mu();
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
};

TEST_F(PersistentStateTest, SavesThreePiecesInOrder) {
    effect().setMu(0.125);
    host().clearLog();

    effect().saveState();

    EXPECT_EQ(
        hosted_panel::codesAndArgs(host()),
        (std::vector<CodeArg>{{HOST_SAVE_BYTES, 8}, {HOST_SAVE_BYTES, 1}, {HOST_SAVE_BYTES, 1}}));
    EXPECT_EQ(host().document, stateBytes(0.125, 0, 1));
}

TEST_F(PersistentStateTest, LoadMakesOnlyItsRequests) {
    load(stateBytes(0.5, 1, 0));
    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_LOAD_BYTES, 8},
                                    {HOST_LOAD_BYTES, 1},
                                    {HOST_LOAD_BYTES, 1},
                                    {HOST_GET_STREAM_FORMAT, 0},
                                    {HOST_PARAMETER_CHANGED, PARAM_LENGTH}}));
}

TEST_F(PersistentStateTest, SaveThenLoadRestoresTheStepSizeBitForBit) {
    const double awkward = 0.1 + 0.2 * 1e-7;  // no short decimal form
    effect().setMu(awkward);
    const uint8_t on = 1;
    effect().setParameter(PARAM_TAPS_OUTPUT, &on);
    effect().setDelay(9);
    const uint64_t bitsBefore = muBits();
    effect().saveState();
    const std::vector<uint8_t> document = host().document;

    HostedEffect second;
    second.host.setDocument(document);
    second->loadState();

    double loaded = 0.0;
    second->getParameter(PARAM_MU, &loaded);
    uint64_t bitsAfter = 0;
    std::memcpy(&bitsAfter, &loaded, sizeof bitsAfter);
    EXPECT_EQ(bitsAfter, bitsBefore);
    uint8_t taps = 0;
    second->getParameter(PARAM_TAPS_OUTPUT, &taps);
    EXPECT_EQ(taps, 1);
    // The delay is not part of the state.
    EXPECT_EQ(second->getDelay(), 1);
    // And the second effect saves the same bytes again.
    second.host.document.clear();
    second->saveState();
    EXPECT_EQ(second.host.document, document);
}

TEST_F(PersistentStateTest, LoadBringsTheChecksAndTheMuFieldInLine) {
    load(stateBytes(0.03125, 1, 0));
    EXPECT_EQ(mu(), 0.03125);
    EXPECT_EQ(tapsOutput(), 1);
    EXPECT_TRUE(checked(IDC_TAPS_OUTPUT));
    EXPECT_FALSE(checked(IDC_POWER_NORM));
    EXPECT_EQ(text(IDC_MU), "0.031250000000000");

    load(stateBytes(0.5, 0, 1));
    EXPECT_FALSE(checked(IDC_TAPS_OUTPUT));
    EXPECT_TRUE(checked(IDC_POWER_NORM));
    EXPECT_EQ(savedState(), stateBytes(0.5, 0, 1));
}

TEST_F(PersistentStateTest, LoadMakesNoPinRequestsEvenWhenTapsOutputChanges) {
    load(stateBytes(0.5, 1, 1));
    for (const int32_t code : {HOST_SET_OUTPUT_COUNT, HOST_SET_INPUT_FORMAT, HOST_SET_OUTPUT_FORMAT,
                               HOST_BEGIN_PANEL_CHANGE, HOST_END_PANEL_CHANGE})
        EXPECT_TRUE(host().requestsWithCode(code).empty());
}

struct StreamCase {
    const char* name;
    int32_t flags;
    int32_t length;
    int pinKind;
    int sampleType;
    bool typeEnabled;
    bool lengthEnabled;
    const char* lengthText;
    const char* order;
};

// The panel starts at "Play Buffer", "Integer 32bit", length "16", both disabled.
const StreamCase kStreamCases[] = {
    {"PlayBuffer", FMT_PLAY_BUFFER, 1024, 1, 0, false, false, "16", "10"},
    {"VectorFloat", FMT_VECTOR | FMT_FLOAT32, 512, 0, 2, true, true, "512", "9"},
    {"VectorInt16", FMT_VECTOR | FMT_INT16, 64, 0, 1, true, true, "64", "6"},
    {"LastTypeWins", FMT_VECTOR | FMT_INT32 | FMT_DOUBLE64, 256, 0, 3, true, true, "256", "8"},
    {"EightBitSelectsNoType", FMT_VECTOR | FMT_INT8, 1000, 0, 0, true, true, "1000", "Invalid Len"},
    {"NoKind", FMT_FLOAT32, 0, 1, 2, true, false, "16", "Invalid Len"},
};

class LoadStreamTest : public PersistentStateTest,
                       public ::testing::WithParamInterface<StreamCase> {};

TEST_P(LoadStreamTest, PinControlsShowTheHostsStreamFormat) {
    const StreamCase& c = GetParam();
    host().setStream(c.flags, c.length);
    load(stateBytes(0.5, 0, 1));

    EXPECT_EQ(selection(IDC_PIN_KIND), c.pinKind);
    EXPECT_EQ(selection(IDC_SAMPLE_TYPE), c.sampleType);
    EXPECT_EQ(enabled(IDC_SAMPLE_TYPE), c.typeEnabled);
    EXPECT_EQ(enabled(IDC_LENGTH), c.lengthEnabled);
    EXPECT_EQ(text(IDC_LENGTH), c.lengthText);
    EXPECT_EQ(text(IDC_ORDER), c.order);
}

INSTANTIATE_TEST_SUITE_P(Streams, LoadStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PersistentStateTest, ShortDocumentLeavesWhatItCannotFill) {
    effect().setMu(0.25);
    const uint8_t on = 1;
    effect().setParameter(PARAM_TAPS_OUTPUT, &on);

    // Only the step size is there.
    std::vector<uint8_t> document = stateBytes(0.75, 0, 0);
    document.resize(8);
    load(document);

    EXPECT_EQ(mu(), 0.75);
    EXPECT_EQ(tapsOutput(), 1);
    EXPECT_TRUE(checked(IDC_TAPS_OUTPUT));
    EXPECT_EQ(text(IDC_MU), "0.750000000000000");
    EXPECT_EQ(savedState(), stateBytes(0.75, 1, 1));

    // Nothing at all: the panel is brought in line with the fields anyway.
    SetWindowText(item(IDC_MU), "typed");
    load({});
    EXPECT_EQ(mu(), 0.75);
    EXPECT_EQ(text(IDC_MU), "0.750000000000000");
}

TEST_F(PersistentStateTest, NonFiniteStepSizeIsNotTaken) {
    effect().setMu(0.25);
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        load(stateBytes(bad, 1, 0));
        EXPECT_EQ(mu(), 0.25);
        EXPECT_EQ(text(IDC_MU), "0.250000000000000");
        // The other pieces are taken.
        EXPECT_EQ(tapsOutput(), 1);
        EXPECT_FALSE(checked(IDC_POWER_NORM));
    }
}

TEST_F(PersistentStateTest, FiniteStepSizeIsTakenUnbounded) {
    for (const double value :
         {-5.0, 7.5, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
          std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(value);
        load(stateBytes(value, 0, 1));
        EXPECT_EQ(mu(), value);
        // The longest "%.15f" text (309 digits) fits the field whole.
        EXPECT_EQ(text(IDC_MU), percent15f(value));
    }
}

TEST_F(PersistentStateTest, AnyNonZeroByteIsOn) {
    load(stateBytes(0.5, 7, 200));
    EXPECT_EQ(tapsOutput(), 1);
    EXPECT_TRUE(checked(IDC_TAPS_OUTPUT));
    EXPECT_TRUE(checked(IDC_POWER_NORM));
    EXPECT_EQ(savedState(), stateBytes(0.5, 1, 1));
}

}  // namespace
