// Modeless dialogs from the templates registered for a module, as CreateDialogParam makes them:
// the dialog, then its controls in template order, then WM_INITDIALOG to the bound object.
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/headless/window_store.h"

namespace qbui::backend {

namespace {

headless::WindowKind kindOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button:
            return headless::WindowKind::Button;
        case ControlClass::Edit:
            return headless::WindowKind::Edit;
        case ControlClass::ComboBox:
            return headless::WindowKind::ComboBox;
        case ControlClass::Static:
            return headless::WindowKind::Static;
    }
    // Reached only for a value outside the enumerators.
    return headless::WindowKind::Static;
}

}  // namespace

HWND createDialog(CDialog& dialog, HINSTANCE resources, UINT templateId, HWND parent) {
    const DialogTemplate* t = FindDialogTemplate(resources, static_cast<int>(templateId));
    // Both checks come before anything is made, so these failures leave no window behind.
    if (t == nullptr) return nullptr;
    if (parent != nullptr && !::IsWindow(parent)) return nullptr;
    // Created hidden, whatever the template says, so that the dialog is not shown before its
    // controls exist and its initialisation has run.
    auto window = headless::createWindow(headless::WindowKind::Dialog, parent, 0,
                                         t->style & ~WS_VISIBLE, t->caption);
    const HWND hwnd = window->handle;
    for (size_t i = 0; i < t->controlCount; ++i) {
        const DialogControlTemplate& c = t->controls[i];
        headless::createWindow(kindOf(c.controlClass), hwnd, c.id, c.style, c.text);
    }
    // Binding fails if the dialog object's new window cannot be found or is already bound; the
    // window is then removed again.
    if (!bind(dialog, hwnd)) {
        headless::destroyWindow(hwnd);
        return nullptr;
    }
    // The controls must exist by now, as the initialisation looks them up by id to bind them. The
    // handler's result is not used.
    dialog.RouteMessage(WM_INITDIALOG, 0, 0);
    // The handler may have destroyed the window, in which case the caller gets null and not a dead
    // handle.
    if (!::IsWindow(hwnd)) return nullptr;
    if ((t->style & WS_VISIBLE) != 0) ::ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

}  // namespace qbui::backend
