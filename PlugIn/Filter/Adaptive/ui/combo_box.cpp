/*
 * Each call becomes one message to the combo box window, which holds the items and the selection;
 * the object itself keeps no copy. Without a window the calls answer CB_ERR and send nothing.
 */
#include "ui/combo_box.h"

namespace {
int asInt(LRESULT r) {
    return static_cast<int>(r);
}
}  // namespace

int CComboBox::GetCurSel() const {
    return m_hWnd == nullptr ? CB_ERR : asInt(::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int index) {
    // Clearing with -1 also answers CB_ERR, so that result alone is no sign of failure.
    return m_hWnd == nullptr
               ? CB_ERR
               : asInt(::SendMessage(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    // Widened to DWORD_PTR, CB_ERR has all its bits set, so item data of that value looks like a
    // failure.
    if (m_hWnd == nullptr) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(
        ::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    if (m_hWnd == nullptr) return CB_ERR;
    return asInt(::SendMessage(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index),
                               static_cast<LPARAM>(data)));
}

int CComboBox::InsertString(int index, const char* text) {
    if (m_hWnd == nullptr) return CB_ERR;
    return asInt(::SendMessage(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(text)));
}

int CComboBox::GetCount() const {
    return m_hWnd == nullptr ? CB_ERR : asInt(::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0));
}
