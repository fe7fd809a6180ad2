// Switching the taps output on and off, from the host (parameter 1) and from the panel's check
// box: the pin exists before the engine may write to it and is gone only after it stopped, the
// panel shows the switch, and the host hears of the change (bracketed when the panel made it).
#include <optional>
#include <vector>

#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;
using hosted_panel::expectPinFormat;

enum class Source { Parameter, CheckBox };

struct SwitchCase {
    const char* name;
    Source source;
    bool on;
    std::vector<CodeArg> requests;
};

const SwitchCase kSwitchCases[] = {
    {"ParameterOn",
     Source::Parameter,
     true,
     {{HOST_GET_STREAM_FORMAT, 0},
      {HOST_SET_OUTPUT_COUNT, 2},
      {HOST_PARAMETER_CHANGED, PARAM_TAPS_OUTPUT}}},
    {"ParameterOff",
     Source::Parameter,
     false,
     {{HOST_SET_OUTPUT_COUNT, 1}, {HOST_PARAMETER_CHANGED, PARAM_TAPS_OUTPUT}}},
    {"CheckBoxOn",
     Source::CheckBox,
     true,
     {{HOST_BEGIN_PANEL_CHANGE, 0},
      {HOST_GET_STREAM_FORMAT, 0},
      {HOST_SET_OUTPUT_COUNT, 2},
      {HOST_PARAMETER_CHANGED, PARAM_TAPS_OUTPUT},
      {HOST_END_PANEL_CHANGE, 0}}},
    {"CheckBoxOff",
     Source::CheckBox,
     false,
     {{HOST_BEGIN_PANEL_CHANGE, 0},
      {HOST_SET_OUTPUT_COUNT, 1},
      {HOST_PARAMETER_CHANGED, PARAM_TAPS_OUTPUT},
      {HOST_END_PANEL_CHANGE, 0}}},
};

class TapsOutputSwitchTest : public hosted_panel::HostedPanelTest,
                             public ::testing::WithParamInterface<SwitchCase> {
  protected:
    void SetUp() override {
        createEffect([](qbhost::HostModel& host) {
            host.setStream(FMT_VECTOR | FMT_INT16, 256);
            host.blockLength = 256;
        });
    }
    void flip(const SwitchCase& c) {
        if (c.source == Source::Parameter) {
            const uint8_t value = c.on ? 1 : 0;
            effect().setParameter(PARAM_TAPS_OUTPUT, &value);
        } else {
            click(IDC_TAPS_OUTPUT);
        }
    }
};

TEST_P(TapsOutputSwitchTest, ThePinIsThereWheneverTheTapsAreOn) {
    const SwitchCase& c = GetParam();
    if (!c.on) {
        flip({c.name, c.source, true, {}});
        host().clearLog();
    }
    // What the engine would see while the host changes the pins.
    std::vector<uint8_t> tapsDuringCount;
    host().intercept = [this, &tapsDuringCount](const qbhost::RequestRecord& r) {
        if (r.code == HOST_SET_OUTPUT_COUNT) tapsDuringCount.push_back(tapsOutput());
        return std::optional<int32_t>{};
    };

    flip(c);

    EXPECT_EQ(hosted_panel::codesAndArgs(host()), c.requests);
    const qbhost::RequestRecord count = host().requestsWithCode(HOST_SET_OUTPUT_COUNT).at(0);
    if (c.on) {
        expectPinFormat(count, FMT_VECTOR | FMT_DOUBLE64, 256);
    } else {
        EXPECT_EQ(count.data, 0);
    }
    EXPECT_EQ(tapsDuringCount, std::vector<uint8_t>{0});
    EXPECT_EQ(tapsOutput(), c.on ? 1 : 0);
    EXPECT_EQ(checked(IDC_TAPS_OUTPUT), c.on);
    EXPECT_EQ(host().outputCount, c.on ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapsOutputSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
