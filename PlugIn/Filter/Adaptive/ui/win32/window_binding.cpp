// Binding real windows to their framework objects: the window's procedure is replaced by one
// that hands each message to the object, which calls the old procedure for the default.
#include "ui/backend.h"
#include "ui/wnd.h"

namespace {

constexpr const char* kObjectProperty = "QuenbarFrameworkObject";

LRESULT CALLBACK routeToObject(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* wnd = static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty));
    if (wnd == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    return wnd->RouteMessage(message, wParam, lParam);
}

}  // namespace

namespace qbui::backend {

bool bind(CWnd& wnd, HWND hwnd) {
    if (!::IsWindow(hwnd) || ::GetPropA(hwnd, kObjectProperty) != nullptr) return false;
    if (!::SetPropA(hwnd, kObjectProperty, &wnd)) return false;
    wnd.m_hWnd = hwnd;
    const LONG_PTR previous =
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&routeToObject));
    CWndBackendAccess::superProcedure(wnd) = reinterpret_cast<void*>(previous);
    return true;
}

void unbind(CWnd& wnd) {
    HWND hwnd = wnd.m_hWnd;
    void*& super = CWndBackendAccess::superProcedure(wnd);
    if (hwnd != nullptr && super != nullptr) {
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    }
    if (hwnd != nullptr) ::RemovePropA(hwnd, kObjectProperty);
    super = nullptr;
}

LRESULT callOwnProcedure(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    void* super = CWndBackendAccess::superProcedure(wnd);
    if (super == nullptr) return ::DefWindowProcA(wnd.m_hWnd, message, wParam, lParam);
    return ::CallWindowProcA(reinterpret_cast<WNDPROC>(super), wnd.m_hWnd, message, wParam, lParam);
}

CWnd* boundObject(HWND hwnd) {
    if (!::IsWindow(hwnd)) return nullptr;
    return static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty));
}

HINSTANCE mainProgramInstance() {
    return ::GetModuleHandleA(nullptr);
}

}  // namespace qbui::backend
