// The window framework's own workings on the headless windows: message maps and default
// processing, dialogs, binding, the module's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/module_entry.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/edit.h"
#include "ui/message_pump.h"
#include "ui/module_state.h"
#include "ui/win_app.h"

namespace {

constexpr int kTestTemplate = 4711;
constexpr int kButton = 100;
constexpr int kEdit = 101;
constexpr int kCombo = 102;

// The styles carry the behaviour the tests rely on: BS_AUTOCHECKBOX makes a click toggle the check
// mark, ES_NUMBER refuses typed non-digits, and CBS_DROPDOWNLIST makes the combo box's window text
// that of its selected item.
const qbui::DialogControlTemplate kTestControls[] = {
    {qbui::ControlClass::Button, kButton, "Press", 0, 0, 10, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {qbui::ControlClass::Edit, kEdit, "", 0, 20, 10, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER},
    {qbui::ControlClass::ComboBox, kCombo, "", 0, 40, 10, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT},
};
// The final 3 matches the number of entries in kTestControls, so a control added there needs it
// raised too. Without WS_VISIBLE the dialog is created hidden.
const qbui::DialogTemplate kTest = {
    kTestTemplate,   0x0409,        0, 0, 50, 50, WS_POPUP | WS_CAPTION, "Test", 8,
    "MS Sans Serif", kTestControls, 3};
// The constant exists only for its initialiser, which registers the template before any test runs;
// SetUp then creates the dialog by kTestTemplate.
[[maybe_unused]] const bool kRegistered =
    qbui::RegisterDialogTemplate(qbui::HeadlessModuleInstance(), &kTest);

// Each handler appends one word to events, so a test can check both which handlers ran and in what
// order by comparing the whole vector.
class RecordingDialog : public CDialog {
    QB_DECLARE_MESSAGE_MAP()
  public:
    std::vector<std::string> events;
    CButton button;
    CEdit edit;

    BOOL OnInitDialog() override {
        events.push_back("init");
        return CDialog::OnInitDialog();
    }
    // The base class is not called, so OK does not end the dialog and a test can go on to send it
    // further input.
    void OnOK() override { events.push_back("ok"); }
    // Unlike OnOK this goes on to the base class, which ends the dialog; the close test relies on
    // that when it checks that the window still exists afterwards.
    void OnCancel() override {
        events.push_back("cancel");
        CDialog::OnCancel();
    }
    void OnButton() { events.push_back("button"); }
    // Default() hands the message on to the default processing. Without it WM_CLOSE would stop
    // here and the cancel that the close test waits for would not come.
    void OnClose() {
        events.push_back("close");
        Default();
    }

  protected:
    // kCombo is left out on purpose: one test checks that an unbound control has no framework
    // object, and another binds the combo box itself.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kButton, button);
        DDX_Control(pDX, kEdit, edit);
    }
};

// OK and Cancel have no entries here; they reach the OnOK and OnCancel overrides through the base
// class named in the macro.
QB_BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
QB_ON_BN_CLICKED(kButton, OnButton)
QB_ON_WM_CLOSE()
QB_END_MESSAGE_MAP()

class FrameworkTest : public ::testing::Test {
  protected:
    // The module state is needed only while the dialog is created, so the scope ends with SetUp
    // and the test bodies run outside it. A failed creation skips the test body.
    void SetUp() override {
        qbui::ModuleStateScope moduleState;
        ASSERT_TRUE(dialog.Create(kTestTemplate));
    }
    // Runs while the dialog member still exists, so messages a test left queued are handled now
    // and do not leak into the next test, where they would upset the counts PumpMessages returns.
    void TearDown() override { qbui::PumpMessages(); }
    RecordingDialog dialog;
};

TEST(FrameworkModule, ApplicationStartedAtLoad) {
    EXPECT_TRUE(qbui::ModuleStarted());
    CWinApp* app = CWinApp::ModuleApp();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(dynamic_cast<CQuenbarApp*>(app), nullptr);
    EXPECT_EQ(app->m_pszAppName, nullptr);
    EXPECT_NE(qbui::ModuleInstance(), nullptr);
}

TEST(FrameworkModule, StateScopesNestAndRestore) {
    const HINSTANCE outside = qbui::CurrentResourceInstance();
    {
        qbui::ModuleStateScope a;
        {
            qbui::ModuleStateScope b;
            EXPECT_EQ(qbui::CurrentResourceInstance(), qbui::ModuleInstance());
        }
        // The end of b must bring back what b found, which is a's state, and not the state outside
        // both scopes.
        EXPECT_EQ(qbui::CurrentResourceInstance(), qbui::ModuleInstance());
    }
    EXPECT_EQ(qbui::CurrentResourceInstance(), outside);
}

TEST_F(FrameworkTest, CreationBindsControlsThenInitialises) {
    ASSERT_EQ(dialog.events, std::vector<std::string>{"init"});
    EXPECT_EQ(dialog.button.GetDlgCtrlID(), kButton);
    // Compares addresses: the handle must map to the dialog's own member, not to some other
    // wrapper for the same window.
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(dialog.m_hWnd, kEdit)), &dialog.edit);
    EXPECT_EQ(dialog.edit.GetParent(), &dialog);
    // The combo box was not bound: no framework object.
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(dialog.m_hWnd, kCombo)), nullptr);
}

TEST_F(FrameworkTest, CommandsReachTheirHandlers) {
    // BM_CLICK makes the button toggle itself and then notify its parent with BN_CLICKED, so one
    // message tests both the check state and the route to OnButton.
    SendMessage(GetDlgItem(dialog.m_hWnd, kButton), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.button.GetCheck(), BST_CHECKED);
    SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // A notification code the map does not name goes unhandled.
    SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, 5), 0);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "button", "ok"}));
}

TEST_F(FrameworkTest, CloseBecomesCancelThroughTheDialogManager) {
    SendMessage(dialog.m_hWnd, WM_CLOSE, 0, 0);
    // SendMessage has already returned, yet "close" is still the last event: the cancel is only
    // queued at this point and needs the pump below.
    EXPECT_EQ(dialog.events.back(), "close");
    qbui::PumpMessages();
    EXPECT_EQ(dialog.events.back(), "cancel");
    // A modeless dialog that ends is hidden, not destroyed.
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));
}

TEST_F(FrameworkTest, HostLoopTurnsEnterAndEscapeIntoCommandsForPlainControls) {
    HWND edit = GetDlgItem(dialog.m_hWnd, kEdit);
    // The keys are posted, not sent, because they become commands in the message loop, which a
    // sent message bypasses.
    PostMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(qbui::PumpMessages(), 2);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "ok", "cancel"}));
}

TEST_F(FrameworkTest, DefaultProcessingIsTheControlsOwn) {
    HWND edit = GetDlgItem(dialog.m_hWnd, kEdit);
    dialog.edit.LimitText(3);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 3);
    // Typing honours the limit and ES_NUMBER; setting the text does not.
    for (char ch : std::string("12a34")) SendMessage(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
    char buffer[16] = {};
    dialog.edit.GetWindowText(buffer, 16);
    // Traced: '1' and '2' go in, 'a' is refused as a non-digit, '3' fills the limit of three and
    // '4' is refused.
    EXPECT_STREQ(buffer, "123");
    dialog.edit.SetWindowText("123456");
    EXPECT_EQ(dialog.edit.GetWindowTextLength(), 6);
    // Zero does not forbid text; it sets the limit to the control's maximum.
    dialog.edit.LimitText(0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(FrameworkTest, ComboBoxAnswersAsTheWin32One) {
    CComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(GetDlgItem(dialog.m_hWnd, kCombo)));
    // Explicit positions win over CBS_SORT. "b" goes to 0, "a" at 0 pushes it to 1, position 5 is
    // refused with two items present, and -1 appends "c" at 2.
    EXPECT_EQ(combo.InsertString(0, "b"), 0);
    EXPECT_EQ(combo.InsertString(0, "a"), 0);
    EXPECT_EQ(combo.InsertString(5, "x"), CB_ERR);
    EXPECT_EQ(combo.InsertString(-1, "c"), 2);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.SetItemData(1, 77), TRUE);
    EXPECT_EQ(combo.GetItemData(1), 77u);
    // CB_ERR is -1, hence the cast to the unsigned result type. Item data with all bits set would
    // look the same as this error.
    EXPECT_EQ(combo.GetItemData(9), static_cast<DWORD_PTR>(CB_ERR));
    char buffer[8] = {};
    combo.GetWindowText(buffer, 8);
    EXPECT_STREQ(buffer, "b");
    // Clearing the selection also returns CB_ERR, so the return value does not tell it from a
    // failure.
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // The local object dies at the end of this test, before the fixture's dialog and its combo
    // box, so it has to let go of the window first.
    combo.UnsubclassWindow();
}

TEST_F(FrameworkTest, DestroyingTheWindowUnbindsEveryObject) {
    // Both handles are copied first, because destroying the window sets the m_hWnd members to
    // null.
    HWND hwnd = dialog.m_hWnd;
    HWND edit = dialog.edit.m_hWnd;
    ASSERT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.edit.m_hWnd, nullptr);
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessage(hwnd, WM_CLOSE, 0, 0));
}

TEST_F(FrameworkTest, PostedMessagesDieWithTheirWindow) {
    PostMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0);
    dialog.DestroyWindow();
    // Zero shows that the queued click was dropped with its window and not delivered to a dead
    // handle.
    EXPECT_EQ(qbui::PumpMessages(), 0);
}

TEST_F(FrameworkTest, FocusMovesWithKillAndSetFocus) {
    HWND edit = GetDlgItem(dialog.m_hWnd, kEdit);
    HWND button = GetDlgItem(dialog.m_hWnd, kButton);
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    // SetFocus returns the window that had the focus before, here the edit control.
    EXPECT_EQ(SetFocus(button), edit);
    EXPECT_EQ(GetFocus(), button);
    // A disabled window loses the focus.
    EnableWindow(button, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
