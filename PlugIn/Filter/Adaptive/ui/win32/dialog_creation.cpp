// Modeless dialogs from the module's template resources.
#include "ui/backend.h"
#include "ui/dialog.h"

namespace {

// The dialog procedure of every framework dialog: it binds the dialog to its object when the
// dialog manager announces WM_INITDIALOG and lets the object answer it. Every later message goes
// to the object first (the window is bound); what reaches this procedure then is the object's
// default processing, which is the dialog manager's own (FALSE).
INT_PTR CALLBACK bindOnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hwnd) != nullptr) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!qbui::backend::bind(*dialog, hwnd)) return FALSE;
    return static_cast<INT_PTR>(dialog->RouteMessage(WM_INITDIALOG, wParam, 0));
}

}  // namespace

namespace qbui::backend {

HWND createDialog(CDialog& dialog, HINSTANCE resources, UINT templateId, HWND parent) {
    if (resources == nullptr) return nullptr;
    HWND hwnd = ::CreateDialogParamA(resources, MAKEINTRESOURCEA(templateId), parent,
                                     &bindOnInitDialog, reinterpret_cast<LPARAM>(&dialog));
    return hwnd;
}

}  // namespace qbui::backend
