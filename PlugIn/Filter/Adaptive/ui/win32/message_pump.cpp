// A host's message loop: dialog keyboard handling for dialogs, translation and dispatch for
// everything else.
#include "ui/message_pump.h"

#include <cstring>

#include "ui/win32_compat.h"

namespace {

bool isDialogWindow(HWND hwnd) {
    char className[16] = {};
    return ::GetClassNameA(hwnd, className, static_cast<int>(sizeof className)) > 0 &&
           std::strcmp(className, "#32770") == 0;
}

}  // namespace

namespace qbui {

int PumpMessages() {
    int delivered = 0;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++delivered;
        HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && isDialogWindow(root) && ::IsDialogMessageA(root, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return delivered;
}

}  // namespace qbui

namespace qbui {

bool TakePostedMessage(HWND hwnd, UINT message, MSG* taken) {
    return ::PeekMessageA(taken, hwnd, message, message, PM_REMOVE | PM_NOYIELD) != FALSE;
}

}  // namespace qbui
