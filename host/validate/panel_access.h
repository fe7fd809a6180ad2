#pragma once

#include <memory>
#include <string>

#include "boundary/window_handle.h"

namespace qbvalidate {

enum class PanelKey { enter, escape };

// The user's actions on an effect's settings panel, done as the window system does them:
// messages sent to the panel's controls (found by their ids under the window GetPanelWindow
// gives), then the messages they posted delivered by a message loop. This program reaches the
// real windows of the DLL under Windows; natively only a program that links the module itself
// reaches its headless windows (the test program validate_linked).
class PanelAccess {
  public:
    virtual ~PanelAccess() = default;
    virtual const char* description() const = 0;

    // Gives a numeric field a text, then commits it with Enter or by taking the focus away.
    virtual void commitText(HWND panel, int id, const char* text, bool byFocusLoss) const = 0;
    virtual void wheel(HWND panel, int id, short delta) const = 0;
    // Clicks a check box (its state flips, then the panel hears of it) or a push button.
    virtual void clickCheckBox(HWND panel, int id) const = 0;
    virtual void clickButton(HWND panel, int id) const = 0;
    // Selects a combo box item by position (-1: none) as the user does.
    virtual void selectItem(HWND panel, int id, int position) const = 0;
    // A key press reaching the control through the message loop.
    virtual void pressKey(HWND panel, int id, PanelKey key) const = 0;

    virtual std::string text(HWND panel, int id) const = 0;
    virtual bool checked(HWND panel, int id) const = 0;
    virtual bool enabled(HWND panel, int id) const = 0;
    virtual bool exists(HWND panel) const = 0;
};

// The panel driven through the Win32 window functions (panel_access.cpp, written against
// <windows.h>); pump delivers the messages posted so far, as the host's message loop does.
std::unique_ptr<PanelAccess> makeWindowPanelAccess(std::string description, void (*pump)());

#if defined(_WIN32)
// Under Windows (panel_pump_win32.cpp): whether this program can make a window at all; when it
// cannot (Wine without a display), false and why in *why. No effect's panel can exist then.
bool windowsCanBeMade(std::string* why);
// The host's message loop.
void pumpWindowMessages();
#endif

}  // namespace qbvalidate
