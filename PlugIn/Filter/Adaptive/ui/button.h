#pragma once

// A push button or check box.

#include "ui/wnd.h"

class CButton : public CWnd {
  public:
    // BST_CHECKED (1) or BST_UNCHECKED (0); 0 without a window.
    int GetCheck() const;
    void SetCheck(int check);
};
