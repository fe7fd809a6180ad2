// The host's message loop under Windows: dialog keyboard handling, then dispatch.
#include <windows.h>

#include <cstring>

#include "host/validate/panel_access.h"

namespace qbvalidate {

bool windowsCanBeMade(std::string* why) {
    // The style lacks WS_VISIBLE, so the probe does not appear on the screen.
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (probe != nullptr) {
        DestroyWindow(probe);
        return true;
    }
    *why =
        "no window can be made here (under Wine: no display); run it through cmake/wine-run.sh, "
        "which gives Wine its null display driver, or under xvfb-run";
    return false;
}

void pumpWindowMessages() {
    MSG msg;
    // PeekMessageA does not wait, so the loop ends once the queue is empty; messages posted by
    // handlers while it runs are delivered too.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        char className[16] = {};
        // "#32770" is the window class of dialogs. A longer class name is cut to 15 characters and
        // still cannot match. When IsDialogMessageA returns true it has already processed the
        // message, which must then not be dispatched again.
        if (root != nullptr && GetClassNameA(root, className, sizeof className) > 0 &&
            std::strcmp(className, "#32770") == 0 && IsDialogMessageA(root, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace qbvalidate
