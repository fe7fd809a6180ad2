#include "panel_access.h"

namespace qbvalidate {

void PanelAccess::commitText(HWND panel, int id, const char* text, bool byFocusLoss) const {
    HWND field = GetDlgItem(panel, id);
    if (field == nullptr) return;
    SetWindowTextA(field, text);
    if (byFocusLoss) {
        SendMessageA(field, WM_KILLFOCUS, 0, 0);
    } else {
        SendMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
    }
    pump();
}

void PanelAccess::wheel(HWND panel, int id, short delta) const {
    HWND field = GetDlgItem(panel, id);
    if (field == nullptr) return;
    SendMessageA(field, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    pump();
}

void PanelAccess::clickCheckBox(HWND panel, int id) const {
    HWND box = GetDlgItem(panel, id);
    if (box == nullptr) return;
    const LRESULT state = SendMessageA(box, BM_GETCHECK, 0, 0);
    SendMessageA(box, BM_SETCHECK, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
    pump();
}

void PanelAccess::clickButton(HWND panel, int id) const {
    HWND button = GetDlgItem(panel, id);
    if (button == nullptr) return;
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    pump();
}

void PanelAccess::selectItem(HWND panel, int id, int position) const {
    HWND combo = GetDlgItem(panel, id);
    if (combo == nullptr) return;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    pump();
}

void PanelAccess::pressKey(HWND panel, int id, WPARAM key) const {
    HWND control = GetDlgItem(panel, id);
    if (control == nullptr) return;
    PostMessageA(control, WM_KEYDOWN, key, 0);
    pump();
}

std::string PanelAccess::text(HWND panel, int id) const {
    char buffer[2048] = {};
    HWND control = GetDlgItem(panel, id);
    if (control != nullptr) GetWindowTextA(control, buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

bool PanelAccess::checked(HWND panel, int id) const {
    HWND box = GetDlgItem(panel, id);
    return box != nullptr && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool PanelAccess::enabled(HWND panel, int id) const {
    HWND control = GetDlgItem(panel, id);
    return control != nullptr && IsWindowEnabled(control) != FALSE;
}

bool PanelAccess::exists(HWND panel) const {
    return panel != nullptr && IsWindow(panel) != FALSE;
}

}  // namespace qbvalidate
