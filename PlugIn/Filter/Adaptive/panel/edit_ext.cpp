/*
 * Turns what the user types or scrolls into a bounded, formatted number and tells the parent
 * window. Enter and loss of focus go through CommitText, which ignores unchanged text, while a
 * wheel step goes straight to ShowCommitted. Both paths read the window text into m_szLastText,
 * convert it with numeric_text and end in ShowCommitted. That buffer is also the base for the next
 * comparison, so it has to match the shown text after every commit.
 */
#include "panel/edit_ext.h"

#include <cfloat>
#include <cstring>

#include "panel/numeric_text.h"

QB_BEGIN_MESSAGE_MAP(CEditExt, CEdit)
QB_ON_WM_MOUSEWHEEL()
QB_ON_WM_KILLFOCUS()
QB_ON_WM_CREATE()
QB_END_MESSAGE_MAP()

CEditExt::CEditExt()
    : m_szLastText{},
      m_dMaxValue(DBL_MAX),
      m_dMinValue(-DBL_MAX),
      m_bAllowDecimals(1),
      m_bWheelEnabled(0) {}

CEditExt::~CEditExt() = default;

void CEditExt::SetValueText(const char* text) {
    // strncpy adds no terminator when it cuts a text, so the cleared last byte provides it. A null
    // text clears the field.
    std::memset(m_szLastText, 0, sizeof m_szLastText);
    if (text != nullptr) std::strncpy(m_szLastText, text, sizeof m_szLastText - 1);
    SetWindowText(m_szLastText);
}

LRESULT CEditExt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter commits; its carriage-return character never reaches the control.
    if (message == WM_CHAR && wParam == 13) return 0;
    // The key press commits and stops here without reaching the base class. Pressing Enter on
    // unchanged text posts nothing.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        CommitText();
        return 1;
    }
    if (message == WM_GETDLGCODE) {
        // A host loop's dialog manager would turn Enter into the dialog's OK command; the field
        // asks for that key so that Enter reaches it. Tab and Escape stay with the dialog.
        LRESULT code = CEdit::WindowProc(message, wParam, lParam);
        // lParam is null when the system asks in general and points to the message when it asks
        // about one key, so it is tested before use.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

BOOL CEditExt::OnMouseWheel(UINT, short delta, POINT) {
    if (m_bWheelEnabled == 0) return static_cast<BOOL>(Default());
    // The current window text is read, so a wheel step starts from typed digits that were not yet
    // committed and commits them with it.
    const int count = GetWindowText(m_szLastText, kTextCacheBytes);
    const numeric_text::DecimalCount typed = numeric_text::countDecimals(m_szLastText, count);
    double value = numeric_text::parseDecimal(m_szLastText);
    const bool decimalStepping = typed.hasPoint && m_bAllowDecimals != 0;
    value = numeric_text::wheelStep(value, delta, decimalStepping, typed.decimals);
    ShowCommitted(value, typed.hasPoint, typed.decimals);
    return static_cast<BOOL>(Default());
}

void CEditExt::OnKillFocus(CWnd*) {
    Default();
    CommitText();
}

int CEditExt::OnCreate(LPCREATESTRUCT) {
    // The edit control has to be created by the default handling before it can take the limit
    // message.
    if (Default() == -1) return -1;
    SendMessage(EM_LIMITTEXT, kTextCacheBytes, 0);
    return 0;
}

void CEditExt::CommitText() {
    // Read into a separate buffer, since the cache still holds the last committed text to compare
    // with.
    char shown[kTextCacheBytes] = {};
    GetWindowText(shown, kTextCacheBytes);
    // Compared as texts: bytes behind the cache's terminator are left over from longer texts.
    if (std::strncmp(shown, m_szLastText, kTextCacheBytes) == 0) return;
    const int count = GetWindowText(m_szLastText, kTextCacheBytes);
    const numeric_text::DecimalCount typed = numeric_text::countDecimals(m_szLastText, count);
    ShowCommitted(numeric_text::parseDecimal(m_szLastText), typed.hasPoint, typed.decimals);
}

// Typing 7.50 under a maximum of 5 shows 5.00: the value is bounded first, then printed with the
// two typed decimals.
void CEditExt::ShowCommitted(double value, bool hasPoint, int32_t decimals) {
    value = numeric_text::bound(value, m_dMaxValue, m_dMinValue);
    numeric_text::format(m_szLastText, kTextCacheBytes, value, hasPoint && m_bAllowDecimals != 0,
                         decimals);
    SetWindowText(m_szLastText);
    // Reading the text back makes the cache equal to what the control really holds, so the next
    // loss of focus sees no edit.
    GetWindowText(m_szLastText, kTextCacheBytes);
    // Posted, not sent, so the parent handles it after this handler has returned. Without a window
    // nobody is notified.
    if (m_hWnd != nullptr) {
        ::PostMessage(::GetParent(m_hWnd), WM_VALUE_COMMITTED, static_cast<WPARAM>(GetDlgCtrlID()),
                      0);
    }
}
