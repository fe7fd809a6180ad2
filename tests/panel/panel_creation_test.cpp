// The panel as a new effect leaves it: the window, the state of every control, and the host
// requests its initialisation makes.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/panel/panel_test_support.h"

namespace {

using panel_test::PanelTest;

// Window class names compare without regard to case.
bool sameClass(HWND hwnd, const char* expected) {
    char name[64] = {};
    GetClassName(hwnd, name, static_cast<int>(sizeof name));
    const size_t n = std::strlen(name);
    if (n != std::strlen(expected)) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(expected[i]))) {
            return false;
        }
    }
    return true;
}

using PanelCreationTest = PanelTest;

TEST_F(PanelCreationTest, WindowIsAHiddenTopLevelDialog) {
    EXPECT_TRUE(IsWindow(panel()));
    EXPECT_TRUE(sameClass(panel(), "#32770"));
    EXPECT_EQ(GetParent(panel()), nullptr);
    EXPECT_FALSE(IsWindowVisible(panel()));
    EXPECT_EQ(windowText(panel()), "Finestra di dialogo");
}

TEST_F(PanelCreationTest, InitialisationAsksBlockLengthThenAnnouncesLength) {
    const auto& log = host().log;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, HOST_GET_BLOCK_LENGTH);
    EXPECT_EQ(log[0].arg, 0);
    EXPECT_EQ(log[0].data, 1);
    EXPECT_EQ(log[0].effect, effect().raw());
    EXPECT_EQ(log[1].code, HOST_PARAMETER_CHANGED);
    EXPECT_EQ(log[1].arg, PARAM_LENGTH);
    EXPECT_EQ(log[1].data, 0);
}

TEST_F(PanelCreationTest, FieldsShowTheirFirstValuesWithTheirLimits) {
    struct Expected {
        int id;
        const char* text;
        LRESULT limit;
        bool enabled;
    };
    const Expected fields[] = {
        {IDC_MU, "0.000000001", 16, true},
        {IDC_DELAY, "1", 4, true},
        {IDC_LENGTH, "16", 7, false},
    };
    for (const Expected& f : fields) {
        SCOPED_TRACE(f.id);
        ASSERT_NE(item(f.id), nullptr);
        EXPECT_TRUE(sameClass(item(f.id), "Edit"));
        EXPECT_EQ(text(f.id), f.text);
        EXPECT_EQ(SendMessage(item(f.id), EM_GETLIMITTEXT, 0, 0), f.limit);
        EXPECT_EQ(IsWindowEnabled(item(f.id)) != FALSE, f.enabled);
    }
}

TEST_F(PanelCreationTest, FieldSettingsAreThoseOfTheirValues) {
    const PropDialog& d = dialog();
    EXPECT_EQ(d.m_edMu.m_bAllowDecimals, 1);
    EXPECT_EQ(d.m_edMu.m_bWheelEnabled, 1);
    EXPECT_EQ(d.m_edMu.m_dMaxValue, 0.9999999999);
    EXPECT_EQ(d.m_edMu.m_dMinValue, 0.0);
    EXPECT_EQ(d.m_edDelay.m_bAllowDecimals, 0);
    EXPECT_EQ(d.m_edDelay.m_bWheelEnabled, 1);
    EXPECT_EQ(d.m_edDelay.m_dMaxValue, 10.0);
    EXPECT_EQ(d.m_edDelay.m_dMinValue, 0.0);
    EXPECT_EQ(d.m_edLength.m_bAllowDecimals, 1);
    EXPECT_EQ(d.m_edLength.m_bWheelEnabled, 0);
    EXPECT_EQ(d.m_edLength.m_dMaxValue, 999999.0);
    EXPECT_EQ(d.m_edLength.m_dMinValue, 2.0);
    EXPECT_EQ(d.m_bCloseRequested, 0);
    EXPECT_EQ(d.m_subject.effect, effect().raw());
}

TEST_F(PanelCreationTest, CheckBoxesShowTapsOutputAndPowerNormalisation) {
    EXPECT_EQ(SendMessage(item(IDC_TAPS_OUTPUT), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(item(IDC_POWER_NORM), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(item(IDC_TAPS_OUTPUT)));
    // Nothing enables the power normalisation box: it only shows the setting.
    EXPECT_FALSE(IsWindowEnabled(item(IDC_POWER_NORM)));
    EXPECT_TRUE(IsWindowEnabled(item(IDC_RESET)));
}

struct ExpectedItem {
    const char* text;
    DWORD_PTR data;
};

void expectItems(HWND combo, const std::vector<ExpectedItem>& expected, LRESULT selection) {
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        char textBuffer[64] = {};
        ASSERT_LT(SendMessage(combo, CB_GETLBTEXTLEN, i, 0), 64);
        SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(textBuffer));
        EXPECT_STREQ(textBuffer, expected[i].text);
        EXPECT_EQ(static_cast<DWORD_PTR>(SendMessage(combo, CB_GETITEMDATA, i, 0)),
                  expected[i].data);
    }
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), selection);
}

TEST_F(PanelCreationTest, ComboBoxesHoldTheirItemsInPositionOrder) {
    // Inserted at positions: the sort style of the template does not reorder them.
    expectItems(item(IDC_PIN_KIND), {{"Vector", 1}, {"Play Buffer", 2}}, 1);
    expectItems(
        item(IDC_SAMPLE_TYPE),
        {{"Integer 32bit", 4}, {"Integer 16bit", 8}, {"Float 32bit", 32}, {"Double 64bit", 64}}, 0);
    EXPECT_EQ(text(IDC_PIN_KIND), "Play Buffer");
    EXPECT_TRUE(IsWindowEnabled(item(IDC_PIN_KIND)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_SAMPLE_TYPE)));
}

TEST_F(PanelCreationTest, HiddenControlsExistAndStayHidden) {
    ASSERT_NE(item(IDC_HIDDEN_LABEL), nullptr);
    ASSERT_NE(item(IDC_HIDDEN_COMBO), nullptr);
    EXPECT_EQ(GetWindowLong(item(IDC_HIDDEN_LABEL), GWL_STYLE) & WS_VISIBLE, 0u);
    EXPECT_EQ(GetWindowLong(item(IDC_HIDDEN_COMBO), GWL_STYLE) & WS_VISIBLE, 0u);
    EXPECT_NE(GetWindowLong(item(IDC_ORDER), GWL_STYLE) & WS_VISIBLE, 0u);
}

TEST_F(PanelCreationTest, SelectionsMadeAtInitialisationAnnounceNoPins) {
    for (const auto& request : host().log) {
        EXPECT_NE(request.code, HOST_SET_INPUT_FORMAT);
        EXPECT_NE(request.code, HOST_SET_OUTPUT_FORMAT);
        EXPECT_NE(request.code, HOST_BEGIN_PANEL_CHANGE);
    }
}

struct OrderCase {
    int32_t blockLength;
    const char* shown;
};

class PanelOrderTest : public PanelTest, public ::testing::WithParamInterface<OrderCase> {
  protected:
    void SetUp() override {
        const int32_t n = GetParam().blockLength;
        createEffect([n](qbhost::HostModel& host) { host.blockLength = n; });
    }
};

TEST_P(PanelOrderTest, OrderDisplayFollowsTheBlockLength) {
    EXPECT_EQ(text(IDC_ORDER), GetParam().shown);
    // The length is announced whatever the block length was.
    ASSERT_EQ(host().log.size(), 2u);
    EXPECT_EQ(host().log[1].code, HOST_PARAMETER_CHANGED);
    EXPECT_EQ(host().log[1].arg, PARAM_LENGTH);
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, PanelOrderTest,
                         ::testing::Values(OrderCase{1024, "10"}, OrderCase{16, "4"},
                                           OrderCase{1, "0"}, OrderCase{1000, "Invalid Len"},
                                           OrderCase{0, "Invalid Len"},
                                           OrderCase{-64, "Invalid Len"}, OrderCase{1 << 30, "30"},
                                           OrderCase{(1 << 19) + 1, "Invalid Len"}));

TEST(PanelLifetime, DestroyingTheEffectDestroysItsPanelWindow) {
    HWND panel = nullptr;
    {
        HostedEffect hosted;
        panel = hosted->getPanelWindow();
        ASSERT_TRUE(IsWindow(panel));
    }
    EXPECT_FALSE(IsWindow(panel));
}

TEST(PanelLifetime, EachEffectHasItsOwnPanel) {
    HostedEffect first;
    HostedEffect second;
    HWND a = first->getPanelWindow();
    HWND b = second->getPanelWindow();
    ASSERT_NE(a, b);
    HWND delayA = GetDlgItem(a, IDC_DELAY);
    SetWindowText(delayA, "3.7");
    SendMessage(delayA, WM_KEYDOWN, VK_RETURN, 0);
    qbui::PumpMessages();
    char shown[16] = {};
    GetWindowText(GetDlgItem(b, IDC_DELAY), shown, 16);
    EXPECT_STREQ(shown, "1");
    GetWindowText(delayA, shown, 16);
    EXPECT_STREQ(shown, "4");
}

TEST_F(PanelCreationTest, CloseBecomesACancelCommandPostedByTheDialogManager) {
    SendMessage(panel(), WM_CLOSE, 0, 0);
    MSG cancel{};
    ASSERT_TRUE(qbui::TakePostedMessage(panel(), WM_COMMAND, &cancel));
    EXPECT_EQ(LOWORD(cancel.wParam), IDCANCEL);
    EXPECT_TRUE(IsWindow(panel()));
}

TEST(PanelLifetime, EffectOutlivesItsPanelWindow) {
    // The host may destroy the window; the effect then has no panel window and its panel
    // operations do nothing.
    HostedEffect hosted;
    HWND panel = hosted->getPanelWindow();
    ASSERT_TRUE(DestroyWindow(panel));
    EXPECT_EQ(hosted->getPanelWindow(), nullptr);
    PropDialog& dialog = PlugIn::from(hosted->raw())->panel;
    EXPECT_EQ(dialog.m_edMu.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.m_cbPinKind.GetSafeHwnd(), nullptr);

    // Showing an order has no window to go to and asks the host nothing.
    const size_t requests = hosted.host.log.size();
    dialog.ShowOrder(16);
    EXPECT_EQ(hosted.host.log.size(), requests);
    EXPECT_EQ(dialog.m_stOrder.GetSafeHwnd(), nullptr);
    // The settings, which the panel only shows, live on without it.
    hosted->setMu(0.25);
    hosted->setDelay(3);
    EXPECT_EQ(hosted->getMu(), 0.25);
    EXPECT_EQ(hosted->getDelay(), 3);
    EXPECT_EQ(hosted->getPanelWindow(), nullptr);
}

}  // namespace
