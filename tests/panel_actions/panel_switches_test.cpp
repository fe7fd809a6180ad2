// The panel's check boxes and its Reset button: the effect's fields they change and the host
// requests around the change.
#include "tests/support/filter_test_access.h"
#include "tests/support/hosted_panel.h"

namespace {

using hosted_panel::CodeArg;
using hosted_panel::expectPinFormat;

class PanelSwitchesTest : public hosted_panel::HostedPanelTest {
  protected:
    void SetUp() override {
        createEffect([](qbhost::HostModel& host) {
            host.setStream(FMT_VECTOR | FMT_DOUBLE64, 256);
            host.blockLength = 256;
        });
    }
};

TEST_F(PanelSwitchesTest, TapsOutputTakesTheLengthOfTheCurrentStream) {
    host().setStream(FMT_PLAY_BUFFER, 1024, 1);
    click(IDC_TAPS_OUTPUT);
    expectPinFormat(host().requestsWithCode(HOST_SET_OUTPUT_COUNT).at(0), FMT_VECTOR | FMT_DOUBLE64,
                    1024);
}

TEST_F(PanelSwitchesTest, PowerNormBoxSetsTheSavedByteWithoutRequests) {
    // The box is disabled in the template; a user reaches it only once it is enabled.
    EnableWindow(item(IDC_POWER_NORM), TRUE);
    ASSERT_TRUE(checked(IDC_POWER_NORM));
    host().clearLog();

    click(IDC_POWER_NORM);
    EXPECT_TRUE(host().log.empty());
    EXPECT_EQ(savedState().at(9), 0);

    click(IDC_POWER_NORM);
    EXPECT_EQ(savedState().at(9), 1);
}

TEST_F(PanelSwitchesTest, ResetWhileIdleChangesNothing) {
    click(IDC_RESET);
    EXPECT_TRUE(host().log.empty());
    EXPECT_FALSE(AdaptiveFilterTestAccess::resetPending(plugIn().filter));
}

TEST_F(PanelSwitchesTest, ResetDuringARunIsPendingForTheNextBlock) {
    effect().start();
    host().clearLog();

    click(IDC_RESET);

    EXPECT_TRUE(host().log.empty());
    EXPECT_TRUE(AdaptiveFilterTestAccess::resetPending(plugIn().filter));
    effect().stop();
    // A reset left pending stays for the next run.
    EXPECT_TRUE(AdaptiveFilterTestAccess::resetPending(plugIn().filter));
}

}  // namespace
