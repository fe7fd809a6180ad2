// The built-in behaviour of the headless controls, message by message as the Win32 controls
// answer them.
#include <cctype>
#include <cstring>

#include "ui/headless/window_store.h"

namespace qbui::headless {

namespace {

// The value fits an int, which the text limit is stored as.
constexpr int kEditMaxLimit = 0x7FFFFFFE;

// Reads a message's text parameter; null counts as empty text, since a std::string must not be
// built from a null pointer.
const char* textArgument(LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    return text != nullptr ? text : "";
}

// The index is compared as a signed number, so a -1 passed in the unsigned WPARAM is refused
// instead of becoming a huge position. With three items, 0 to 2 are valid.
bool validItem(const Window& window, WPARAM index) {
    const auto i = static_cast<intptr_t>(index);
    return i >= 0 && i < static_cast<intptr_t>(window.items.size());
}

bool isDropDownList(const Window& window) {
    // The low two style bits form one number, not separate flags: 1 is simple, 2 drop-down and 3
    // drop-down list. Testing a single bit would mix them up.
    return (window.style & 0x3u) == CBS_DROPDOWNLIST;
}

// Sends the parent a WM_COMMAND with the control's id in the low word and the code in the high
// word, the layout that FindMessageEntry compares against. A control whose parent no longer exists
// notifies no one.
void notifyParent(Window& window, WORD code) {
    if (auto parent = findWindow(window.parent)) {
        deliver(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(window.id), code),
                reinterpret_cast<LPARAM>(window.handle));
    }
}

}  // namespace

// Handles what the other procedures here do not answer themselves: plain text storage, closing and
// the wheel. Unknown messages answer 0.
LRESULT defaultProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            window.text = textArgument(lParam);
            return TRUE;
        case WM_GETTEXT:
            return copyText(window.text, reinterpret_cast<char*>(lParam),
                            static_cast<intptr_t>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window.text.size());
        case WM_CLOSE:
            DestroyWindow(window.handle);
            return 0;
        case WM_MOUSEWHEEL:
            // Unhandled wheel messages go up to the parent.
            if ((window.style & WS_CHILD) != 0) {
                // A child whose parent is gone drops the message and answers 0.
                if (auto parent = findWindow(window.parent)) {
                    return deliver(parent, message, wParam, lParam);
                }
            }
            return 0;
        default:
            return 0;
    }
}

LRESULT editProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case EM_LIMITTEXT: {
            // 0 lifts the limit to the largest a single-line edit has.
            const auto limit = static_cast<intptr_t>(wParam);
            // Zero, negative and too large limits all become the maximum, while 5 stays 5. Text
            // already longer than the new limit is not cut.
            window.textLimit =
                limit <= 0 || limit > kEditMaxLimit ? kEditMaxLimit : static_cast<int>(limit);
            return 0;
        }
        case EM_GETLIMITTEXT:
            return window.textLimit;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT:
            // A single-line edit tells its parent of every change of its text, set or typed.
            window.text = textArgument(lParam);
            // Sent after the text is stored, so a parent that reads the field gets the new text.
            // Setting the text from an EN_CHANGE handler raises another EN_CHANGE, even if the
            // text is the same.
            notifyParent(window, EN_CHANGE);
            return TRUE;
        case WM_CHAR: {
            // Typing: the text limit applies here (and not to WM_SETTEXT), digits only with
            // ES_NUMBER; the caret is taken to be at the end.
            const auto ch = static_cast<unsigned char>(wParam);
            // Backspace is itself a control character, so it must be handled before the test that
            // drops those. On an empty field nothing changes and the parent is not told.
            if (ch == VK_BACK) {
                if (window.text.empty()) return 0;
                window.text.pop_back();
                notifyParent(window, EN_CHANGE);
                return 0;
            }
            if (ch < 0x20) return 0;
            // isdigit is undefined for negative values other than EOF, which is why ch is an
            // unsigned char.
            if ((window.style & ES_NUMBER) != 0 && std::isdigit(ch) == 0) return 0;
            // Set text may exceed the limit. With a limit of 3 and the text "12345", three
            // backspaces are needed before a character is accepted again.
            if (static_cast<int>(window.text.size()) >= window.textLimit) return 0;
            window.text.push_back(static_cast<char>(ch));
            notifyParent(window, EN_CHANGE);
            return 0;
        }
        // These end here without effect. For the wheel this matters: an edit does not pass it up
        // to its parent as defaultProcedure would.
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_MOUSEWHEEL:
            return 0;
        default:
            return defaultProcedure(window, message, wParam, lParam);
    }
}

LRESULT comboBoxProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& items = window.items;
    switch (message) {
        case CB_INSERTSTRING: {
            auto index = static_cast<intptr_t>(wParam);
            // A negative position means the end of the list.
            if (index < 0) index = static_cast<intptr_t>(items.size());
            // A position equal to the item count is allowed and appends; only one beyond it fails.
            if (index > static_cast<intptr_t>(items.size())) return CB_ERR;
            items.insert(items.begin() + index, ComboItem{textArgument(lParam), 0});
            // Keeps the same item selected when its position shifts. With selection 1, inserting
            // at 0 makes it 2 and inserting at 2 leaves it. No selection is -1, below every index,
            // so it stays.
            if (window.selection >= index) ++window.selection;
            return index;
        }
        case CB_RESETCONTENT:
            items.clear();
            // The selection must go with the items, because WM_GETTEXT uses it as an index without
            // a range check.
            window.selection = CB_ERR;
            return CB_OKAY;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(items.size());
        case CB_GETCURSEL:
            return window.selection;
        case CB_SETCURSEL:
            // -1 clears the selection; a position out of range fails and keeps it.
            if (static_cast<intptr_t>(wParam) == -1) {
                window.selection = CB_ERR;
                return CB_ERR;
            }
            if (!validItem(window, wParam)) return CB_ERR;
            window.selection = static_cast<int>(wParam);
            return window.selection;
        case CB_GETITEMDATA:
            if (!validItem(window, wParam)) return CB_ERR;
            return static_cast<LRESULT>(items[wParam].data);
        case CB_SETITEMDATA:
            if (!validItem(window, wParam)) return CB_ERR;
            items[wParam].data = static_cast<DWORD_PTR>(lParam);
            return TRUE;
        case CB_GETLBTEXTLEN:
            if (!validItem(window, wParam)) return CB_ERR;
            return static_cast<LRESULT>(items[wParam].text.size());
        case CB_GETLBTEXT: {
            if (!validItem(window, wParam)) return CB_ERR;
            char* out = reinterpret_cast<char*>(lParam);
            if (out == nullptr) return CB_ERR;
            const std::string& text = items[wParam].text;
            // The terminating zero is copied too, and no buffer size is passed. The caller's
            // buffer must hold the CB_GETLBTEXTLEN result plus one.
            std::memcpy(out, text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // A drop-down list shows the selected item.
            const std::string shown = !isDropDownList(window) ? window.text
                                      : window.selection != CB_ERR
                                          ? items[static_cast<size_t>(window.selection)].text
                                          : std::string();
            // Both messages work from the same string, so the length always fits the text that is
            // returned.
            if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(shown.size());
            return copyText(shown, reinterpret_cast<char*>(lParam), static_cast<intptr_t>(wParam));
        }
        case WM_SETTEXT:
            // The text of a drop-down list comes from its selected item and cannot be set
            // separately.
            if (isDropDownList(window)) return CB_ERR;
            window.text = textArgument(lParam);
            return TRUE;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return defaultProcedure(window, message, wParam, lParam);
    }
}

LRESULT buttonProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The button type is a number within the masked bits, so it is compared as a whole.
    const DWORD type = window.style & BS_TYPEMASK;
    switch (message) {
        case BM_GETCHECK:
            return type == BS_AUTOCHECKBOX ? window.check : BST_UNCHECKED;
        case BM_SETCHECK:
            // Only a check box keeps a state; for other buttons the message has no effect. The
            // mask limits the state to 0 to 3.
            if (type == BS_AUTOCHECKBOX) window.check = static_cast<int>(wParam) & 3;
            return 0;
        case BM_CLICK:
            // A disabled button neither toggles nor notifies.
            if ((window.style & WS_DISABLED) != 0) return 0;
            if (type == BS_AUTOCHECKBOX) {
                // The state changes before the parent hears of the click, so its handler reads the
                // new state. Every state other than checked, the indeterminate one included,
                // becomes checked.
                window.check = window.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            }
            notifyParent(window, BN_CLICKED);
            return 0;
        case WM_GETDLGCODE:
            return type == BS_AUTOCHECKBOX    ? DLGC_BUTTON
                   : type == BS_DEFPUSHBUTTON ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON
                                              : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default:
            return defaultProcedure(window, message, wParam, lParam);
    }
}

LRESULT staticProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) return DLGC_STATIC;
    return defaultProcedure(window, message, wParam, lParam);
}

LRESULT dialogProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The command is posted, so WM_CLOSE returns before Cancel is handled, and the window is
        // not destroyed here. Whether it goes away is up to the handler of IDCANCEL.
        case WM_CLOSE:
            // The dialog manager turns a close into the Cancel command.
            PostMessage(window.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(window.handle, IDCANCEL)));
            return 0;
        case WM_INITDIALOG:
            return TRUE;
        default:
            return defaultProcedure(window, message, wParam, lParam);
    }
}

}  // namespace qbui::headless
