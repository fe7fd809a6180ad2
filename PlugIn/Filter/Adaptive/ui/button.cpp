#include "ui/button.h"

// Reads and sets the check state by messages to the control's own window.
int CButton::GetCheck() const {
    return m_hWnd == nullptr ? BST_UNCHECKED
                             : static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}
