#pragma once

// The headless backend's windows: in-memory records that answer the messages of the controls
// in use as the Win32 controls do. Internal to the backend.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../win32_compat.h"

class CWnd;

namespace qbui::headless {

enum class WindowKind { Dialog, Edit, ComboBox, Button, Static };

struct ComboItem {
    std::string text;
    DWORD_PTR data = 0;
};

struct Window;
using WindowProcedure = LRESULT (*)(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

struct Window {
    HWND handle = nullptr;
    WindowKind kind = WindowKind::Static;
    WindowProcedure procedure = nullptr;  // the class's own processing
    CWnd* bound = nullptr;                // the framework object messages go to, if any
    HWND parent = nullptr;
    std::vector<HWND> children;  // in creation (tab) order
    int id = 0;
    DWORD style = 0;
    bool destroyed = false;
    std::string text;
    // Edit.
    int textLimit = 30000;
    // Button.
    int check = BST_UNCHECKED;
    // Combo box.
    std::vector<ComboItem> items;
    int selection = CB_ERR;
    // Dialog.
    intptr_t endResult = 0;
    bool ended = false;
};

struct PostedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The window a handle names, or null (also for a destroyed window).
std::shared_ptr<Window> findWindow(HWND hwnd);
// A new window as child of parent (null for a top-level one).
std::shared_ptr<Window> createWindow(WindowKind kind, HWND parent, int id, DWORD style,
                                     const char* text);
void destroyWindow(HWND hwnd);

// Delivers one message to a window: to its framework object when bound, else to its class.
LRESULT deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// The focus window (null when none).
HWND& focusWindow();
std::deque<PostedMessage>& postedMessages();

// The class procedures.
LRESULT editProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT staticProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dialogProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// What every window does with a message its class leaves alone.
LRESULT defaultProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// Copies text into a caller's buffer of maxCount bytes, cut and zero-terminated.
int copyText(const std::string& text, char* buffer, intptr_t maxCount);

}  // namespace qbui::headless
