#include "edit.h"

QB_IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::LimitText(int maxChars) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

int CEdit::GetLimitText() const {
    return m_hWnd == nullptr ? 0 : static_cast<int>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}
