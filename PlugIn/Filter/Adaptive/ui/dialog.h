#pragma once

// A dialog made from a template resource of the module, modeless: Create makes the window with
// its controls, binds the controls to their objects (DoDataExchange) and runs OnInitDialog.

#include "ui/wnd.h"

class CDataExchange {
  public:
    explicit CDataExchange(CWnd* dialog) : m_pDlgWnd(dialog) {}
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;  // a control could not be bound
};

// Binds the dialog's item id to control (once; a bound control is left as it is).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
    QB_DECLARE_MESSAGE_MAP()
  public:
    CDialog() = default;
    ~CDialog() override;

    // Modeless creation from the template of the current module state's resources; FALSE
    // when the template is missing or the window cannot be made.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);

    // Runs DoDataExchange; FALSE when a control could not be bound.
    BOOL UpdateData();
    // Ends a modeless dialog: the window is hidden and stays.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

  protected:
    virtual void DoDataExchange(CDataExchange* pDX);

  private:
    LRESULT HandleInitDialog();
    void HandleOK() { OnOK(); }
    void HandleCancel() { OnCancel(); }
};
