/*
 * Chooses at compile time between the platform's own header and a self-contained substitute. In
 * the substitute, types, constants and packing helpers are complete here, while the window
 * functions are only declared and have to be linked in from the backend. The names ending in A are
 * inline forwarders to the plain ones, so both spellings reach one implementation. A message
 * travels as a number with two pointer-sized parameters, which the helpers pack and unpack as
 * 16-bit halves.
 */
#pragma once

// The Win32 vocabulary the window framework and its users speak. On Windows it is the platform's
// own; elsewhere the same types, the constants in use (same values) and the window functions of
// the in-memory (headless) backend, so that code written against Win32 builds and runs here too.

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <cstdint>

#include "boundary/window_handle.h"

// Left incomplete: an instance handle is only passed on and compared, not dereferenced. Its own
// struct type stops the compiler from accepting another kind of handle in its place.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

using BOOL = int;
using UINT = unsigned int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using DWORD_PTR = uintptr_t;
using LONG_PTR = intptr_t;

#ifndef TRUE
// BOOL is a plain int and a true result may be any nonzero value, so test results against FALSE,
// as StartModule does, not against TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct POINT {
    LONG x;
    LONG y;
};

// The members keep the platform's order, with height before width and y before x. Positional
// initialisation has to follow that order, or sizes and positions are silently swapped.
struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    void* hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCTA*;

// Has the first four members of the platform's structure but not its time and cursor position, so
// code that reads those builds only on Windows.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline constexpr WORD LOWORD(uintptr_t v) {
    return static_cast<WORD>(v & 0xffffu);
}
// Takes bits 16 to 31. Where uintptr_t has 64 bits, the upper 32 are dropped.
inline constexpr WORD HIWORD(uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xffffu);
}
// Both halves are widened to DWORD before the shift, because a WORD would be promoted to signed
// int and a high half of 0x8000 or more would reach the sign bit. For example, id 7 with EN_CHANGE
// gives 0x03000007.
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// The cast to short restores the sign of the wheel movement: a wParam of 0xFF880000 has the high
// word 0xFF88, which is 65416 unsigned but -120 here, one notch backwards.
inline constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) {
    return static_cast<short>(HIWORD(w));
}
inline constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) {
    return LOWORD(w);
}

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
// Arrives after WM_DESTROY as a window's last message. CWnd::RouteMessage releases the window on
// this one, so handlers of WM_DESTROY still have a bound object.
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// First number of the range for an application's private messages. Add small offsets to it so that
// they stay clear of the system's numbers.
inline constexpr UINT WM_APP = 0x8000;

// Edit control.
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Button.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Combo box.
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr int CB_OKAY = 0;
// CB_GETCURSEL also answers with this when nothing is selected, so check the result as a signed
// value before using it as an index.
inline constexpr int CB_ERR = -1;

// Notification codes (high word of WM_COMMAND's wParam).
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD EN_CHANGE = 0x0300;

// Dialog command ids and dialog codes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Same bit as DLGC_WANTALLKEYS: the platform gives it two names, and a reply cannot tell them
// apart.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Virtual keys.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
// Two bits, one of which is WS_BORDER. A nonzero result of style & WS_CAPTION may therefore mean a
// border alone; compare the masked value with WS_CAPTION itself.
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD DS_SETFONT = 0x40u;
inline constexpr DWORD DS_MODALFRAME = 0x80u;
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_RIGHT = 0x0002u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_NUMBER = 0x2000u;
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
// Contains the CBS_DROPDOWN bit, so testing that bit is true for both kinds. Mask the low two bits
// and compare: 2 is the editable kind, 3 the list-only kind.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_SORT = 0x0100u;
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
// Button kinds are numbers in the low four bits, not flags: BS_AUTOCHECKBOX (3) includes the bit
// of BS_DEFPUSHBUTTON (1). Apply this mask first, then compare for equality.
inline constexpr DWORD BS_TYPEMASK = 0x000Fu;

// Languages of resources.
inline constexpr WORD LANG_ITALIAN = 0x10;
inline constexpr WORD SUBLANG_ITALIAN = 0x01;
// The primary language fills the low ten bits and the sublanguage sits above them, so primary must
// stay below 0x400. Italian gives (1 << 10) | 0x10 = 0x0410.
constexpr WORD MAKELANGID(WORD primary, WORD sublanguage) {
    return static_cast<WORD>((sublanguage << 10) | primary);
}

// Negative indexes select a window's built-in attributes in GetWindowLong.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_ID = -12;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Window functions of the headless backend, with the Win32 meaning: a handle that names no
// window makes each of them fail quietly (0, FALSE or null).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
// The length excludes the terminating zero, so a buffer for GetWindowText needs one character
// more.
int GetWindowTextLength(HWND hwnd);
int GetClassName(HWND hwnd, char* buffer, int maxCount);
// The result is signed: the style of a WS_POPUP window comes back negative. Convert it to DWORD
// before comparing it with the WS_ constants.
LONG GetWindowLong(HWND hwnd, int index);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Reports whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL EndDialog(HWND dialog, intptr_t result);

// The narrow-character names, as the platform headers spell them.
inline LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(hwnd, message, wParam, lParam);
}
inline BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam);
}
inline BOOL SetWindowTextA(HWND hwnd, const char* text) {
    return SetWindowText(hwnd, text);
}
inline int GetWindowTextA(HWND hwnd, char* buffer, int maxCount) {
    return GetWindowText(hwnd, buffer, maxCount);
}
inline int GetClassNameA(HWND hwnd, char* buffer, int maxCount) {
    return GetClassName(hwnd, buffer, maxCount);
}
inline LONG GetWindowLongA(HWND hwnd, int index) {
    return GetWindowLong(hwnd, index);
}

#endif
