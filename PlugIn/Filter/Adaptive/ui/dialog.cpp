/*
 * Runs a modeless dialog from creation to its end. Create has the backend make and bind the
 * window, whose WM_INITDIALOG comes back through the message map to OnInitDialog; this calls
 * UpdateData, and DoDataExchange then ties each control to its object. OK runs the same exchange
 * before it ends the dialog, Cancel ends it directly.
 */
#include "ui/dialog.h"

#include "ui/backend.h"
#include "ui/module_state.h"

QB_BEGIN_MESSAGE_MAP(CDialog, CWnd){WM_INITDIALOG, 0, 0,
                                    [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {
                                        return static_cast<CDialog*>(target)->HandleInitDialog();
                                    }},
    QB_ON_COMMAND(IDOK, HandleOK) QB_ON_COMMAND(IDCANCEL, HandleCancel) QB_END_MESSAGE_MAP()

        void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd != nullptr) return;
    HWND dialog = pDX->m_pDlgWnd->GetSafeHwnd();
    HWND item = dialog == nullptr ? nullptr : ::GetDlgItem(dialog, id);
    // The failure is only recorded, so the remaining controls are still bound; UpdateData reports
    // it at the end.
    if (item == nullptr || !control.SubclassWindow(item)) pDX->m_bFailed = true;
}

CDialog::~CDialog() {
    // The derived part is already gone here, so virtual calls made during the destruction reach
    // CDialog's versions.
    if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (m_hWnd != nullptr) return FALSE;
    HWND hwnd = qbui::backend::createDialog(*this, qbui::CurrentResourceInstance(), templateId,
                                            parent != nullptr ? parent->GetSafeHwnd() : nullptr);
    if (hwnd == nullptr) {
        // A window that was made but failed its initialisation is not kept.
        if (m_hWnd != nullptr) DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::UpdateData() {
    if (m_hWnd == nullptr) return FALSE;
    CDataExchange dx(this);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

void CDialog::EndDialog(int result) {
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData();
    return TRUE;
}

void CDialog::OnOK() {
    // If a control cannot be bound, the dialog stays open.
    if (!UpdateData()) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::HandleInitDialog() {
    return OnInitDialog();
}
