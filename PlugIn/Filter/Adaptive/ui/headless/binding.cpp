// Binding headless windows to framework objects.
#include "ui/backend.h"
#include "ui/headless/window_store.h"
#include "ui/wnd.h"

namespace qbui::backend {

bool bind(CWnd& wnd, HWND hwnd) {
    auto window = headless::findWindow(hwnd);
    if (!window || window->bound != nullptr) return false;
    window->bound = &wnd;
    wnd.m_hWnd = hwnd;
    return true;
}

void unbind(CWnd& wnd) {
    auto window = headless::findWindow(wnd.m_hWnd);
    // The comparison keeps an object from removing another object's binding. The object's m_hWnd
    // is not cleared here.
    if (window && window->bound == &wnd) window->bound = nullptr;
}

LRESULT callOwnProcedure(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto window = headless::findWindow(wnd.m_hWnd);
    if (!window) return 0;
    return window->procedure(*window, message, wParam, lParam);
}

CWnd* boundObject(HWND hwnd) {
    auto window = headless::findWindow(hwnd);
    return window ? window->bound : nullptr;
}

HINSTANCE mainProgramInstance() {
    // FindDialogTemplate finds nothing for a null module.
    return nullptr;
}

}  // namespace qbui::backend
