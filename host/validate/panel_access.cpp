// The panel's controls driven through the Win32 window functions. This program compiles it under
// Windows; a native program that links the module gives the module's headless windows under the
// same header name (tests/validate_linked).
#include "host/validate/panel_access.h"

#include <windows.h>

namespace qbvalidate {

namespace {

// Acts on a control with messages sent straight to its window, or to the panel as its parent, then
// runs pump_ so that whatever the handlers posted is delivered before the call returns. A control
// the panel lacks makes an action return early, without pumping and without a report; the queries
// then answer with an empty text or false. pump_ is called unchecked, so it must not be null.
class WindowPanelAccess final : public PanelAccess {
  public:
    WindowPanelAccess(std::string description, void (*pump)())
        : description_(std::move(description)), pump_(pump) {}

    const char* description() const override { return description_.c_str(); }

    void commitText(HWND panel, int id, const char* text, bool byFocusLoss) const override {
        HWND field = GetDlgItem(panel, id);
        if (field == nullptr) return;
        SetWindowTextA(field, text);
        if (byFocusLoss) {
            // The message is sent by hand and the real keyboard focus stays where it was; only the
            // control's own handling of the loss runs.
            SendMessageA(field, WM_KILLFOCUS, 0, 0);
        } else {
            SendMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
        }
        pump_();
    }

    void wheel(HWND panel, int id, short delta) const override {
        HWND field = GetDlgItem(panel, id);
        if (field == nullptr) return;
        // The wheel distance travels in the high word. The cast keeps the bits of a negative
        // delta: -120 becomes 0xFF88, which the receiver reads back as a signed -120. The low word
        // 0 means no key or mouse button is held.
        SendMessageA(field, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        pump_();
    }

    void clickCheckBox(HWND panel, int id) const override {
        HWND box = GetDlgItem(panel, id);
        if (box == nullptr) return;
        const LRESULT state = SendMessageA(box, BM_GETCHECK, 0, 0);
        // BM_SETCHECK changes the state but notifies nobody, so the WM_COMMAND below has to follow
        // it; in this order the panel reads the new state when it handles the click. An
        // indeterminate box becomes checked.
        SendMessageA(box, BM_SETCHECK, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(box));
        pump_();
    }

    void clickButton(HWND panel, int id) const override {
        HWND button = GetDlgItem(panel, id);
        if (button == nullptr) return;
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        pump_();
    }

    void selectItem(HWND panel, int id, int position) const override {
        HWND combo = GetDlgItem(panel, id);
        if (combo == nullptr) return;
        // CB_SETCURSEL sends no CBN_SELCHANGE by itself, hence the notification after it. Position
        // -1 clears the selection.
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        pump_();
    }

    void pressKey(HWND panel, int id, PanelKey key) const override {
        HWND control = GetDlgItem(panel, id);
        if (control == nullptr) return;
        // Posted, not sent: the key has to pass through the message loop, where dialog keyboard
        // handling may take it before the control does. Without the pump_ call it would stay in
        // the queue.
        PostMessageA(control, WM_KEYDOWN, key == PanelKey::enter ? VK_RETURN : VK_ESCAPE, 0);
        pump_();
    }

    std::string text(HWND panel, int id) const override {
        // The zeroed buffer is what makes a missing control read as an empty text. Longer texts
        // are cut to 2047 characters and the terminator.
        char buffer[2048] = {};
        HWND control = GetDlgItem(panel, id);
        if (control != nullptr) GetWindowTextA(control, buffer, static_cast<int>(sizeof buffer));
        return buffer;
    }

    bool checked(HWND panel, int id) const override {
        HWND box = GetDlgItem(panel, id);
        return box != nullptr && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    bool enabled(HWND panel, int id) const override {
        HWND control = GetDlgItem(panel, id);
        return control != nullptr && IsWindowEnabled(control) != FALSE;
    }

    bool exists(HWND panel) const override { return panel != nullptr && IsWindow(panel) != FALSE; }

  private:
    std::string description_;
    void (*pump_)();
};

}  // namespace

std::unique_ptr<PanelAccess> makeWindowPanelAccess(std::string description, void (*pump)()) {
    return std::make_unique<WindowPanelAccess>(std::move(description), pump);
}

}  // namespace qbvalidate
