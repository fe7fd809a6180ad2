/*
 * Sends the typing limit to the edit control's window.
 */
#include "ui/edit.h"

void CEdit::LimitText(int maxChars) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}
