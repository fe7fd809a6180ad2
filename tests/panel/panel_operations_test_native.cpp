// The panel's operations that the engine and the parameters use, on the panel object itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/panel/panel_test_support.h"
#include "ui/module_state.h"

namespace {

using panel_test::PanelTest;
using PanelOperationsTest = PanelTest;

TEST_F(PanelOperationsTest, SelectByFlagsTakesTheFirstItemAgreeingInTheMask) {
    PropDialog& d = dialog();
    PropDialog::SelectItemByFlags(d.m_cbSampleType, 0x21, 0x6c);
    EXPECT_EQ(d.m_cbSampleType.GetCurSel(), 2);
    EXPECT_EQ(PropDialog::SelectedItemData(d.m_cbSampleType), 32);
    EXPECT_EQ(text(IDC_SAMPLE_TYPE), "Float 32bit");

    // No item agrees: the selection stays.
    PropDialog::SelectItemByFlags(d.m_cbSampleType, 0x11, 0x6c);
    EXPECT_EQ(d.m_cbSampleType.GetCurSel(), 2);

    PropDialog::SelectItemByFlags(d.m_cbPinKind, 0x41, 0x3);
    EXPECT_EQ(PropDialog::SelectedItemData(d.m_cbPinKind), 1);
    // A zero mask agrees with the first item.
    PropDialog::SelectItemByFlags(d.m_cbSampleType, 0x0, 0x0);
    EXPECT_EQ(d.m_cbSampleType.GetCurSel(), 0);
}

TEST_F(PanelOperationsTest, SelectedItemDataIsMinusOneWithoutSelection) {
    PropDialog& d = dialog();
    d.m_cbPinKind.SetCurSel(-1);
    EXPECT_EQ(PropDialog::SelectedItemData(d.m_cbPinKind), -1);
}

TEST_F(PanelOperationsTest, ShowOrderOfALength) {
    struct Case {
        int32_t length;
        const char* shown;
    };
    const Case cases[] = {{16, "4"},
                          {1024, "10"},
                          {1, "0"},
                          {2, "1"},
                          {100, "Invalid Len"},
                          {0, "Invalid Len"},
                          {-16, "Invalid Len"},
                          {999999, "Invalid Len"},
                          {524288, "19"}};
    for (const Case& c : cases) {
        dialog().ShowOrder(c.length);
        EXPECT_EQ(text(IDC_ORDER), c.shown) << c.length;
    }
}

TEST_F(PanelOperationsTest, SetValueTextIsShownAndCachedAndPostsNothing) {
    PropDialog& d = dialog();
    d.m_edMu.SetValueText("0.5");
    EXPECT_EQ(text(IDC_MU), "0.5");
    EXPECT_STREQ(d.m_edMu.m_szLastText, "0.5");
    EXPECT_FALSE(takeCommit().has_value());
    panel_test::pressEnter(item(IDC_MU));
    EXPECT_FALSE(takeCommit().has_value());

    // Cut to the cache.
    const std::string longText(5000, '7');
    d.m_edMu.SetValueText(longText.c_str());
    EXPECT_EQ(std::string(d.m_edMu.m_szLastText), longText.substr(0, 2047));
    EXPECT_EQ(text(IDC_MU).size(), 2047u);
}

TEST_F(PanelOperationsTest, SettersStoreOnlyTheSetting) {
    PropDialog& d = dialog();
    d.m_edDelay.SetMaxValue(0.5);
    d.m_edDelay.SetMinValue(0.25);
    d.m_edDelay.SetAllowDecimals(1);
    d.m_edDelay.SetWheelEnabled(0);
    EXPECT_EQ(text(IDC_DELAY), "1");
    EXPECT_EQ(d.m_edDelay.m_dMaxValue, 0.5);
    EXPECT_EQ(d.m_edDelay.m_dMinValue, 0.25);
    EXPECT_EQ(d.m_edDelay.m_bAllowDecimals, 1);
    EXPECT_EQ(d.m_edDelay.m_bWheelEnabled, 0);
    EXPECT_FALSE(takeCommit().has_value());
}

TEST_F(PanelOperationsTest, ControlOperationsReachTheWindows) {
    PropDialog& d = dialog();
    EXPECT_EQ(d.m_edLength.EnableWindow(TRUE), TRUE);  // was disabled
    EXPECT_TRUE(IsWindowEnabled(item(IDC_LENGTH)));
    d.m_chkTapsOutput.SetCheck(1);
    EXPECT_EQ(SendMessage(item(IDC_TAPS_OUTPUT), BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(d.m_chkTapsOutput.GetCheck(), 1);
    EXPECT_EQ(d.m_edMu.GetDlgCtrlID(), IDC_MU);
    EXPECT_EQ(d.m_edMu.GetParent(), &d);
    char buffer[8] = {};
    EXPECT_EQ(d.m_edMu.GetWindowText(buffer, 8), 7);
    EXPECT_STREQ(buffer, "0.00000");
}

TEST(PanelWithoutWindow, EveryOperationIsSafe) {
    PropDialog d;  // never created
    EXPECT_EQ(d.GetSafeHwnd(), nullptr);
    d.ShowOrder(16);
    PropDialog::SelectItemByFlags(d.m_cbSampleType, 0x21, 0x6c);
    EXPECT_EQ(PropDialog::SelectedItemData(d.m_cbSampleType), -1);
    EXPECT_EQ(d.m_cbPinKind.GetCount(), CB_ERR);
    EXPECT_EQ(d.m_cbPinKind.InsertString(0, "x"), CB_ERR);
    d.m_edMu.SetValueText("0.5");
    EXPECT_STREQ(d.m_edMu.m_szLastText, "0.5");
    char buffer[16] = "untouched";
    EXPECT_EQ(d.m_edMu.GetWindowText(buffer, 16), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(d.m_edMu.EnableWindow(FALSE), FALSE);
    EXPECT_FALSE(d.m_edMu.IsWindowEnabled());
    EXPECT_EQ(d.m_chkTapsOutput.GetCheck(), 0);
    d.m_chkTapsOutput.SetCheck(1);
    EXPECT_EQ(d.m_edMu.SendMessage(WM_KEYDOWN, VK_RETURN, 0), 0);
    EXPECT_FALSE(d.m_edMu.PostMessage(WM_CLOSE));
    EXPECT_EQ(d.m_edMu.GetParent(), nullptr);
    EXPECT_EQ(d.m_edMu.GetDlgCtrlID(), 0);
    EXPECT_EQ(d.m_edMu.Default(), 0);
}

TEST(PanelWithoutWindow, CreationNeedsTheModulesOwnState) {
    // Outside the module's state the template is not among the resources.
    PropDialog d;
    EXPECT_FALSE(d.Create(IDD_PROPDIALOG, nullptr));
    EXPECT_EQ(d.GetSafeHwnd(), nullptr);
    {
        qbui::ModuleStateScope moduleState;
        EXPECT_EQ(qbui::CurrentResourceInstance(), qbui::ModuleInstance());
        PropDialog other;
        EXPECT_FALSE(other.Create(12345, nullptr));
    }
    EXPECT_TRUE(d.CreatePanel());
    EXPECT_NE(d.GetSafeHwnd(), nullptr);
    // The state was restored after creation.
    EXPECT_NE(qbui::CurrentResourceInstance(), qbui::ModuleInstance());
}

TEST(PanelWithoutWindow, PanelWithoutEffectShowsAnInvalidOrder) {
    PropDialog d;
    ASSERT_TRUE(d.CreatePanel());
    EXPECT_EQ(d.m_stOrder.GetSafeHwnd() != nullptr, true);
    char order[32] = {};
    d.m_stOrder.GetWindowText(order, 32);
    EXPECT_STREQ(order, "Invalid Len");
}

}  // namespace
