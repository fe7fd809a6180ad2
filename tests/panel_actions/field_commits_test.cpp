// What the panel does with the commits of its MU and delay fields.
#include <cmath>
#include <optional>

#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;

class FieldCommitsTest : public hosted_panel::HostedPanelTest {};

TEST_F(FieldCommitsTest, DelayCommitOnlyAnnouncesTheParameter) {
    enterText(IDC_DELAY, "7");

    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_PARAMETER_CHANGED, PARAM_DELAY}}));
    EXPECT_EQ(host().log.at(0).data, 0);
    EXPECT_EQ(text(IDC_DELAY), "7");
    EXPECT_EQ(effect().getDelay(), 7);
}

TEST_F(FieldCommitsTest, MuCommitStoresTheValueBetweenBeginAndAnnouncement) {
    // The step size as the host could read it at each request.
    std::vector<double> muAt;
    host().intercept = [this, &muAt](const qbhost::RequestRecord&) {
        muAt.push_back(mu());
        return std::optional<int32_t>{};
    };

    enterText(IDC_MU, "0.5");

    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_BEGIN_PANEL_CHANGE, 0},
                                    {HOST_PARAMETER_CHANGED, PARAM_MU},
                                    {HOST_END_PANEL_CHANGE, 0}}));
    EXPECT_EQ(muAt, (std::vector<double>{1e-9, 0.5, 0.5}));
    EXPECT_EQ(mu(), 0.5);
    EXPECT_EQ(text(IDC_MU), "0.5");
    EXPECT_EQ(host().panelChangeDepth, 0);
}

TEST_F(FieldCommitsTest, FieldBoundsTheTypedValueBeforeThePanelStoresIt) {
    enterText(IDC_MU, "3.25");
    EXPECT_EQ(text(IDC_MU), "1.00");
    EXPECT_EQ(mu(), 1.0);
}

struct MuNoticeCase {
    const char* shown;  // the field's text when the panel reads it
    double mu;
    const char* shownAfter;
};

// The field's text can change between its commit and the panel's reading it; the panel bounds
// what it reads again.
const MuNoticeCase kMuNoticeCases[] = {
    {"-0.25", 1e-10, "0.000000000100000"},
    {"2.5", 0.999999999, "0.999999999000000"},
    {"1e999", 0.999999999, "0.999999999000000"},
    {"1", 1.0, "1"},
    {"0", 0.0, "0"},
    {"0.125", 0.125, "0.125"},
    // Only decimal notation is a number: no text makes the step size a NaN or an infinity.
    {"nan", 0.0, "nan"},
    {"-inf", 0.0, "-inf"},
    {"abc", 0.0, "abc"},
};

class MuNoticeTest : public FieldCommitsTest, public ::testing::WithParamInterface<MuNoticeCase> {};

TEST_P(MuNoticeTest, PanelBoundsWhatItReads) {
    const MuNoticeCase& c = GetParam();
    SetWindowText(item(IDC_MU), c.shown);
    PostMessage(panel(), 0x8001, IDC_MU, 0);
    qbui::PumpMessages();

    EXPECT_EQ(hosted_panel::codesAndArgs(host()),
              (std::vector<CodeArg>{{HOST_BEGIN_PANEL_CHANGE, 0},
                                    {HOST_PARAMETER_CHANGED, PARAM_MU},
                                    {HOST_END_PANEL_CHANGE, 0}}));
    const double stored = mu();
    EXPECT_TRUE(std::isfinite(stored));
    EXPECT_EQ(stored, c.mu);
    EXPECT_EQ(text(IDC_MU), c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(Texts, MuNoticeTest, ::testing::ValuesIn(kMuNoticeCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(FieldCommitsTest, NoticeFromAnUnknownControlDoesNothing) {
    for (const WPARAM id : {WPARAM{0}, WPARAM{IDC_ORDER}, WPARAM{IDC_TAPS_OUTPUT}, WPARAM{12345}}) {
        PostMessage(panel(), 0x8001, id, 0);
    }
    qbui::PumpMessages();
    EXPECT_TRUE(host().log.empty());
}

TEST_F(FieldCommitsTest, UnchangedTextCommitsNothing) {
    enterText(IDC_DELAY, "1");
    enterText(IDC_MU, "0.000000001");
    EXPECT_TRUE(host().log.empty());
}

}  // namespace
