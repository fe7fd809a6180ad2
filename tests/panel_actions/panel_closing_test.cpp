// Only the window's close command ends the panel; Enter and Escape leave it open.
#include "tests/support/hosted_panel.h"

namespace {

class PanelClosingTest : public hosted_panel::HostedPanelTest {
  protected:
    void SetUp() override {
        HostedPanelTest::SetUp();
        ShowWindow(panel(), SW_SHOW);
        qbui::PumpMessages();
        ASSERT_TRUE(IsWindowVisible(panel()));
        host().clearLog();
    }

    void expectOpen() {
        EXPECT_TRUE(IsWindowVisible(panel()));
        EXPECT_EQ(plugIn().panel.m_bCloseRequested, 0);
        EXPECT_TRUE(host().log.empty());
    }
};

TEST_F(PanelClosingTest, EscapeKeyLeavesThePanelOpen) {
    pressKey(panel(), VK_ESCAPE);
    expectOpen();
    pressKey(item(IDC_RESET), VK_ESCAPE);
    expectOpen();
}

TEST_F(PanelClosingTest, EnterKeyLeavesThePanelOpen) {
    pressKey(panel(), VK_RETURN);
    expectOpen();
    pressKey(item(IDC_TAPS_OUTPUT), VK_RETURN);
    expectOpen();
}

TEST_F(PanelClosingTest, OkAndCancelCommandsLeaveThePanelOpen) {
    command(IDOK);
    expectOpen();
    command(IDCANCEL);
    expectOpen();
}

TEST_F(PanelClosingTest, CloseCommandHidesThePanelAndKeepsItsWindow) {
    PostMessage(panel(), WM_CLOSE, 0, 0);
    qbui::PumpMessages();

    EXPECT_FALSE(IsWindowVisible(panel()));
    EXPECT_TRUE(IsWindow(panel()));
    EXPECT_EQ(plugIn().panel.m_bCloseRequested, 0);
    EXPECT_TRUE(host().log.empty());
    EXPECT_EQ(effect().getPanelWindow(), panel());

    // Shown again, it works as before and a later Escape leaves it open.
    ShowWindow(panel(), SW_SHOW);
    pressKey(panel(), VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(panel()));
    enterText(IDC_DELAY, "3");
    EXPECT_EQ(effect().getDelay(), 3);
}

}  // namespace
