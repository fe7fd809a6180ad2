#pragma once

#include <string>

#include "boundary/window_handle.h"

namespace qbvalidate {

// The user's actions on an effect's settings panel, done as the window system does them:
// messages sent to the panel's controls (found by their ids under the window GetPanelWindow
// gives), then the messages they posted delivered by a message loop. Under Windows these are
// real windows; in the native build they are the headless windows of a module linked into this
// program.
class PanelAccess {
  public:
    explicit PanelAccess(std::string description) : description_(std::move(description)) {}
    const char* description() const { return description_.c_str(); }

    // Gives a numeric field a text, then commits it with Enter or by taking the focus away.
    void commitText(HWND panel, int id, const char* text, bool byFocusLoss) const;
    void wheel(HWND panel, int id, short delta) const;
    // Clicks a check box (its state flips, then the panel hears of it) or a push button.
    void clickCheckBox(HWND panel, int id) const;
    void clickButton(HWND panel, int id) const;
    // Selects a combo box item by position (-1: none) as the user does.
    void selectItem(HWND panel, int id, int position) const;
    // A key press reaching the control through the message loop (Enter, Escape).
    void pressKey(HWND panel, int id, WPARAM key) const;

    // Whether this program can make a window at all; when it cannot (Wine without a display),
    // false and why in *why. No effect's panel can exist then.
    static bool windowsCanBeMade(std::string* why);

    std::string text(HWND panel, int id) const;
    bool checked(HWND panel, int id) const;
    bool enabled(HWND panel, int id) const;
    bool exists(HWND panel) const;

  private:
    // Delivers the messages posted so far (the host's message loop).
    static void pump();
    std::string description_;
};

}  // namespace qbvalidate
