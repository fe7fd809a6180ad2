/*
 * Carries messages and calls between a window and the C++ object bound to it. An incoming message
 * passes from RouteMessage through WindowProc to a message map handler, or to the procedure the
 * window had before binding. Outgoing calls check m_hWnd and then use the global function of the
 * same name; without the leading :: they would find the member instead.
 */
#include "ui/wnd.h"

#include "ui/backend.h"

QB_BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
QB_END_MESSAGE_MAP()

CWnd::~CWnd() {
    // A window that outlives its object would send its messages to freed memory.
    if (m_hWnd != nullptr) {
        // The handle is copied because UnsubclassWindow clears m_hWnd. Unbinding comes first so
        // that the messages sent during destruction no longer reach this object, whose derived
        // part is already gone.
        HWND hwnd = m_hWnd;
        UnsubclassWindow();
        ::DestroyWindow(hwnd);
    }
}

int CWnd::GetWindowText(char* buf, int maxCount) const {
    if (m_hWnd == nullptr) {
        // Leaves a terminated empty string, so a caller that ignores the result can still read
        // buf.
        if (buf != nullptr && maxCount > 0) buf[0] = '\0';
        return 0;
    }
    return ::GetWindowText(m_hWnd, buf, maxCount);
}

int CWnd::GetWindowTextLength() const {
    return m_hWnd == nullptr ? 0 : ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetWindowText(const char* text) {
    if (m_hWnd != nullptr) ::SetWindowText(m_hWnd, text);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return m_hWnd == nullptr ? FALSE : ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd == nullptr ? FALSE : ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int command) {
    return m_hWnd == nullptr ? FALSE : ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd == nullptr ? FALSE : ::IsWindowVisible(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) {
    return m_hWnd == nullptr ? 0 : ::SendMessage(m_hWnd, msg, w, l);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l) {
    return m_hWnd == nullptr ? FALSE : ::PostMessage(m_hWnd, msg, w, l);
}

int CWnd::GetDlgCtrlID() const {
    return m_hWnd == nullptr ? 0 : ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const {
    return m_hWnd == nullptr ? nullptr : FromHandlePermanent(::GetParent(m_hWnd));
}

CWnd* CWnd::GetDlgItem(int id) const {
    return m_hWnd == nullptr ? nullptr : FromHandlePermanent(::GetDlgItem(m_hWnd, id));
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    // WM_NCDESTROY unbinds the object on the way.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // One object holds one window at a time; a bound object has to be unsubclassed before it can
    // take another.
    if (m_hWnd != nullptr || hwnd == nullptr) return FALSE;
    return qbui::backend::bind(*this, hwnd) ? TRUE : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    HWND hwnd = m_hWnd;
    // The backend unbinds while m_hWnd still names the window; it is cleared only afterwards.
    if (hwnd != nullptr) qbui::backend::unbind(*this);
    m_hWnd = nullptr;
    return hwnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    return hwnd == nullptr ? nullptr : qbui::backend::boundObject(hwnd);
}

LRESULT CWnd::Default() {
    // A current message exists only while RouteMessage is running. Default passes on the
    // parameters as they arrived, whatever a handler did to its own copies.
    if (!m_hasCurrent || m_hWnd == nullptr) return 0;
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr) return 0;
    return qbui::backend::callOwnProcedure(*this, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const qbui::MessageMapEntry* entry = qbui::FindMessageEntry(GetMessageMap(), message, wParam);
    // On FALSE, *result stays untouched, and WindowProc then fills it from DefWindowProc.
    if (entry == nullptr) return FALSE;
    *result = entry->thunk(this, wParam, lParam);
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may send its own window another message and re-enter this method. If a WM_COMMAND
    // handler sends WM_SETTEXT, the inner call replaces m_current and then restores it, so a later
    // Default still forwards WM_COMMAND. Members are written after WindowProc returns, so the
    // object must outlive its handlers.
    const CurrentMessage saved = m_current;
    const bool savedHas = m_hasCurrent;
    m_current = {message, wParam, lParam};
    m_hasCurrent = true;
    // Runs before the release below, so that a WM_NCDESTROY handler and the window's own procedure
    // still find m_hWnd set.
    const LRESULT result = WindowProc(message, wParam, lParam);
    m_current = saved;
    m_hasCurrent = savedHas;
    // The last message a window receives: the object lets go of it.
    if (message == WM_NCDESTROY && m_hWnd != nullptr) UnsubclassWindow();
    return result;
}

// Returns a reference so that the backend can both store and read the private slot.
void*& CWndBackendAccess::superProcedure(CWnd& wnd) {
    return wnd.m_pfnSuper;
}
