#pragma once

// The headless backend's windows: in-memory records that answer the messages of the controls
// in use as the Win32 controls do. Internal to the backend.
//
// Threads: as in Win32, a window belongs to the thread that made it. Its posted messages wait
// in that thread's queue and reach it when that thread pumps; the keyboard focus is per
// thread. The store (which windows exist, handles, queues, focus) is shared by every thread
// and locked; any thread may find or destroy any window. A window's own record (text, style,
// items…) is not locked: it is used by one thread at a time, the one working with the effect
// that owns the window.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/win32_compat.h"

class CWnd;

namespace qbui::headless {

enum class WindowKind { Dialog, Edit, ComboBox, Button, Static };

struct ComboItem {
    std::string text;
    DWORD_PTR data = 0;
};

struct PostedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A thread's share of the store: its posted messages and its focus window.
struct ThreadInput {
    std::deque<PostedMessage> posted;
    HWND focus = nullptr;
};

struct Window;
using WindowProcedure = LRESULT (*)(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<ThreadInput> owner;  // the thread that made the window
    WindowKind kind = WindowKind::Static;
    WindowProcedure procedure = nullptr;  // the class's own processing
    CWnd* bound = nullptr;                // the framework object messages go to, if any
    HWND parent = nullptr;
    std::vector<HWND> children;  // in creation (tab) order
    int id = 0;
    DWORD style = 0;
    bool destroyed = false;  // under the store's lock
    std::string text;
    // Edit.
    int textLimit = 30000;
    // Button.
    int check = BST_UNCHECKED;
    // Combo box.
    std::vector<ComboItem> items;
    int selection = CB_ERR;
};

// The window a handle names, or null (also for a destroyed window).
std::shared_ptr<Window> findWindow(HWND hwnd);
// A new window as child of parent (null for a top-level one).
std::shared_ptr<Window> createWindow(WindowKind kind, HWND parent, int id, DWORD style,
                                     const char* text);
void destroyWindow(HWND hwnd);

// Delivers one message to a window: to its framework object when bound, else to its class.
LRESULT deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// The calling thread's focus window (null when none), and setting it; returns the previous one.
HWND focusWindow();
HWND exchangeFocusWindow(HWND hwnd);
// Queues a message for the window's thread; false when the handle names no window.
bool postMessage(const PostedMessage& message);
// Takes the first message of the calling thread's queue; false when it is empty.
bool takeNextMessage(PostedMessage* taken);
// Takes the first message for hwnd with this number out of its thread's queue.
bool takeMessage(HWND hwnd, UINT message, PostedMessage* taken);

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
