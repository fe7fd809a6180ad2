#pragma once

// A single-line edit control.

#include "wnd.h"

class CEdit : public CWnd {
    QB_DECLARE_DYNAMIC(CEdit)
  public:
    // The most characters the user may type (EM_LIMITTEXT).
    void LimitText(int maxChars = 0);
    int GetLimitText() const;
};
