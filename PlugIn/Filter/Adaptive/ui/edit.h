#pragma once

// A single-line edit control.

#include "ui/wnd.h"

class CEdit : public CWnd {
  public:
    // The most characters the user may type (EM_LIMITTEXT).
    void LimitText(int maxChars = 0);
};
