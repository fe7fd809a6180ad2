#pragma once

// A C++ object bound to a window. Messages of the bound window reach WindowProc, which looks
// them up in the message map and otherwise hands them to the window's own processing
// (Default). Every operation is safe on an object without a window: it does nothing and returns
// 0, FALSE or null.

#include "ui/cmd_target.h"
#include "ui/win32_compat.h"

class CWnd : public CCmdTarget {
    QB_DECLARE_MESSAGE_MAP()
  public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The window's text into buf (at most maxCount - 1 characters and a terminating zero);
    // returns the number of characters copied.
    int GetWindowText(char* buf, int maxCount) const;
    int GetWindowTextLength() const;
    void SetWindowText(const char* text);
    // Returns nonzero when the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    int GetDlgCtrlID() const;
    // The parent's framework object, or null when the parent has none (or there is no parent).
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    BOOL DestroyWindow();

    // Binds an existing window to this object: its messages come here from now on.
    BOOL SubclassWindow(HWND hwnd);
    // Gives the window back its own processing and unbinds it.
    HWND UnsubclassWindow();

    // The framework object bound to a window, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // The window's own processing of the message being handled now.
    LRESULT Default();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The window system's way in: the current message is kept for Default.
    LRESULT RouteMessage(UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    // Looks the message up in the message map; TRUE when a handler ran.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window's own processing (the procedure that was in place before binding).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    friend struct CWndBackendAccess;
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current = {WM_NULL, 0, 0};
    bool m_hasCurrent = false;
    void* m_pfnSuper = nullptr;  // backend: the window's procedure before binding
};
