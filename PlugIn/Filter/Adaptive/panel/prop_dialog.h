#pragma once

// The effect's settings panel: a modeless dialog made from template 9000, created hidden and
// without a parent at the end of the effect's construction and destroyed with it.

#include <cstdint>

#include "../resource.h"
#include "../ui/button.h"
#include "../ui/combo_box.h"
#include "../ui/dialog.h"
#include "../ui/module_state.h"
#include "../ui/static_text.h"
#include "edit_ext.h"

struct PlugIn;

class PropDialog : public CDialog {
    QB_DECLARE_MESSAGE_MAP()
  public:
    enum { IDD = IDD_PROPDIALOG };

    PropDialog();
    ~PropDialog() override;

    PlugIn* m_pPlugIn;
    uint8_t m_bCloseRequested;
    CComboBox m_cbPinKind;
    CComboBox m_cbSampleType;
    CEditExt m_edLength;
    CStatic m_stOrder;
    CButton m_chkTapsOutput;
    CEditExt m_edMu;
    CButton m_chkPowerNorm;
    CEditExt m_edDelay;

    // Makes the window (hidden, no parent) in the module's own state; FALSE when it cannot be
    // made, which leaves the panel without a window.
    BOOL CreatePanel();

    // The filter order for a vector length: log2(length) when it is a whole power of two,
    // otherwise "Invalid Len" (also for length <= 0).
    void ShowOrder(int32_t length);

    // Selects the first item whose data agree with flags in the bits of mask; with none the
    // selection stays.
    static void SelectItemByFlags(CComboBox& combo, int32_t flags, int32_t mask);
    // The item data of the selection; -1 when nothing is selected.
    static int32_t SelectedItemData(CComboBox& combo);

    // The user's actions (prop_dialog_actions.cpp).
    void ApplyPinSettings();
    void CommitMu();
    void OnTapsOutputClicked();
    void OnPowerNormClicked();
    void OnPinSelChange();
    void OnResetClicked();
    void OnClose();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
