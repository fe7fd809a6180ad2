// The Win32 window functions over the headless windows.
#include <cctype>
#include <cstring>

#include "ui/headless/window_store.h"
#include "ui/win32_compat.h"

using qbui::headless::findWindow;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto window = findWindow(hwnd);
    if (!window) return 0;
    return qbui::headless::deliver(window, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return qbui::headless::postMessage({hwnd, message, wParam, lParam}) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    auto window = findWindow(dialog);
    if (!window) return nullptr;
    for (HWND child : window->children) {
        auto c = findWindow(child);
        if (c && c->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto window = findWindow(hwnd);
    return window ? window->id : 0;
}

HWND GetParent(HWND hwnd) {
    auto window = findWindow(hwnd);
    return window && findWindow(window->parent) ? window->parent : nullptr;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
    if (!findWindow(hwnd)) {
        if (buffer != nullptr && maxCount > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassName(HWND hwnd, char* buffer, int maxCount) {
    auto window = findWindow(hwnd);
    if (!window) return 0;
    const char* name = "Static";
    switch (window->kind) {
        case qbui::headless::WindowKind::Dialog:
            name = "#32770";
            break;
        case qbui::headless::WindowKind::Edit:
            name = "Edit";
            break;
        case qbui::headless::WindowKind::ComboBox:
            name = "ComboBox";
            break;
        case qbui::headless::WindowKind::Button:
            name = "Button";
            break;
        case qbui::headless::WindowKind::Static:
            break;
    }
    return qbui::headless::copyText(name, buffer, maxCount);
}

LONG GetWindowLong(HWND hwnd, int index) {
    auto window = findWindow(hwnd);
    if (!window) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(window->style);
    if (index == GWL_ID) return window->id;
    return 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto window = findWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasDisabled = (window->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    if (enable && wasDisabled) {
        window->style &= ~WS_DISABLED;
        qbui::headless::deliver(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        window->style |= WS_DISABLED;
        // A disabled window cannot keep the keyboard focus.
        if (qbui::headless::focusWindow() == hwnd) SetFocus(nullptr);
        qbui::headless::deliver(window, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto window = findWindow(hwnd);
    return window && (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    auto window = findWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasVisible = (window->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    if (show != (wasVisible != 0)) {
        if (show) {
            window->style |= WS_VISIBLE;
        } else {
            window->style &= ~WS_VISIBLE;
        }
        qbui::headless::deliver(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    for (auto window = findWindow(hwnd); window; window = findWindow(window->parent)) {
        if ((window->style & WS_VISIBLE) == 0) return FALSE;
        if (window->parent == nullptr) return TRUE;
    }
    return FALSE;
}

HWND SetFocus(HWND hwnd) {
    if (hwnd != nullptr && !findWindow(hwnd)) return nullptr;
    const HWND previous = qbui::headless::exchangeFocusWindow(hwnd);
    if (hwnd == previous) return previous;
    if (auto old = findWindow(previous)) {
        qbui::headless::deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (auto now = findWindow(hwnd)) {
        qbui::headless::deliver(now, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    return qbui::headless::focusWindow();
}

BOOL DestroyWindow(HWND hwnd) {
    if (!findWindow(hwnd)) return FALSE;
    qbui::headless::destroyWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return findWindow(hwnd) ? TRUE : FALSE;
}

BOOL EndDialog(HWND dialog, intptr_t /*result: nothing asks for it*/) {
    auto window = findWindow(dialog);
    if (!window || window->kind != qbui::headless::WindowKind::Dialog) return FALSE;
    // A modeless dialog that ends is only hidden.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}
