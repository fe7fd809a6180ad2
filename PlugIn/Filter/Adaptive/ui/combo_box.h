#pragma once

// A combo box: a list of texts, each with a word of item data, and at most one selection.

#include "ui/wnd.h"

class CComboBox : public CWnd {
  public:
    // CB_ERR (-1) when nothing is selected or there is no window.
    int GetCurSel() const;
    // Selects by position (-1 clears); sends no selection-change notification.
    int SetCurSel(int index);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    // Inserts at a position (-1: at the end); not sorted. Returns the position or CB_ERR.
    int InsertString(int index, const char* text);
    int GetCount() const;
};
