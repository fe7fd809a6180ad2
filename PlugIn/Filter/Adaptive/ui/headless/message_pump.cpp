// Delivers the messages posted to the calling thread's windows, in order. Keyboard messages for a
// control of a dialog go through the dialog manager first, as IsDialogMessage does in a host's
// loop: Enter and Escape become the dialog's OK and Cancel commands unless the control asks for
// them (WM_GETDLGCODE).
#include "ui/message_pump.h"

#include "ui/headless/window_store.h"

namespace qbui {

namespace {

std::shared_ptr<headless::Window> dialogOf(const std::shared_ptr<headless::Window>& window) {
    auto root = window;
    while (root && root->parent != nullptr) {
        auto parent = headless::findWindow(root->parent);
        if (!parent) break;
        root = parent;
    }
    return root && root->kind == headless::WindowKind::Dialog ? root : nullptr;
}

// True when the dialog manager took the message.
bool dialogManagerTakes(const std::shared_ptr<headless::Window>& target, MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    if (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) return false;
    auto dialog = dialogOf(target);
    if (!dialog) return false;
    const LRESULT code =
        headless::deliver(target, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
    if ((code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0) return false;
    const int command = msg.wParam == VK_RETURN ? IDOK : IDCANCEL;
    headless::deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(dialog->handle, command)));
    return true;
}

}  // namespace

int PumpMessages() {
    int delivered = 0;
    headless::PostedMessage posted;
    while (headless::takeNextMessage(&posted)) {
        auto target = headless::findWindow(posted.hwnd);
        if (!target) continue;
        ++delivered;
        MSG msg = {posted.hwnd, posted.message, posted.wParam, posted.lParam};
        if (dialogManagerTakes(target, msg)) continue;
        headless::deliver(target, posted.message, posted.wParam, posted.lParam);
    }
    return delivered;
}

}  // namespace qbui

namespace qbui {

bool TakePostedMessage(HWND hwnd, UINT message, MSG* taken) {
    headless::PostedMessage posted;
    if (!headless::takeMessage(hwnd, message, &posted)) return false;
    *taken = {posted.hwnd, posted.message, posted.wParam, posted.lParam};
    return true;
}

}  // namespace qbui
