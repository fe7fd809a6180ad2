#pragma once

// What the framework's common code asks of a window backend (ui/win32 or ui/headless).
// Internal to the framework.

#include "ui/win32_compat.h"

class CWnd;
class CDialog;

namespace qbui::backend {

// Routes the window's messages to wnd from now on (wnd.m_hWnd becomes hwnd). False when the
// handle names no window or the window is already bound.
bool bind(CWnd& wnd, HWND hwnd);
// Gives the window back the procedure it had before bind.
void unbind(CWnd& wnd);
// The window's procedure from before bind, for the message given.
LRESULT callOwnProcedure(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam);
// The framework object bound to a window, or null.
CWnd* boundObject(HWND hwnd);
// Makes a modeless dialog from template templateId of resources, binds it to dialog and runs
// its WM_INITDIALOG; null when the template or the window cannot be had.
HWND createDialog(CDialog& dialog, HINSTANCE resources, UINT templateId, HWND parent);
// The instance resources come from outside the module's state.
HINSTANCE mainProgramInstance();

}  // namespace qbui::backend

// The backends' access to a CWnd's private binding data.
struct CWndBackendAccess {
    static void*& superProcedure(CWnd& wnd);
};
