#pragma once

// Message maps: each class lists the messages it handles, and a window looks a message up in
// its own class's list, then in its base's, and so on. An entry holds a small function that
// unpacks the message's words and calls the class's handler.

#include "ui/win32_compat.h"

class CCmdTarget;

namespace qbui {

using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;     // 0 ends the list
    UINT notifyCode;  // WM_COMMAND only: the high word of wParam
    UINT id;          // WM_COMMAND only: the control or command id (low word of wParam)
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageMapEntry* entries;
};

// The entry of map (or of its bases) that handles the message, or null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam);

}  // namespace qbui

// In a class body.
#define QB_DECLARE_MESSAGE_MAP()                        \
  protected:                                            \
    static const qbui::MessageMap* GetThisMessageMap(); \
                                                        \
  public:                                               \
    const qbui::MessageMap* GetMessageMap() const override;

#define QB_BEGIN_MESSAGE_MAP(Class, Base)                  \
    const qbui::MessageMap* Class::GetMessageMap() const { \
        return GetThisMessageMap();                        \
    }                                                      \
    const qbui::MessageMap* Class::GetThisMessageMap() {   \
        using ThisClass [[maybe_unused]] = Class;          \
        using TheBaseClass = Base;                         \
        static const qbui::MessageMapEntry entries[] = {
#define QB_END_MESSAGE_MAP()                                                         \
    { 0, 0, 0, nullptr }                                                             \
    }                                                                                \
    ;                                                                                \
    static const qbui::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                     \
    }

// Entries. Each handler is a member of the class whose map it is.
#define QB_ON_MESSAGE_VOID(msg, memberFn)                           \
    {msg, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->memberFn();               \
         return 0;                                                  \
     }},

#define QB_ON_COMMAND_CODE(code, ctrlId, memberFn)                   \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(ctrlId), \
     [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {             \
         static_cast<ThisClass*>(target)->memberFn();                \
         return 0;                                                   \
     }},

#define QB_ON_COMMAND(cmdId, memberFn) QB_ON_COMMAND_CODE(0, cmdId, memberFn)
#define QB_ON_BN_CLICKED(ctrlId, memberFn) QB_ON_COMMAND_CODE(BN_CLICKED, ctrlId, memberFn)
#define QB_ON_CBN_SELCHANGE(ctrlId, memberFn) QB_ON_COMMAND_CODE(CBN_SELCHANGE, ctrlId, memberFn)

#define QB_ON_WM_CLOSE() QB_ON_MESSAGE_VOID(WM_CLOSE, OnClose)

// OnKillFocus(CWnd* newFocus): the window that gains the focus, when the framework knows it.
#define QB_ON_WM_KILLFOCUS()                                                        \
    {WM_KILLFOCUS, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnKillFocus(                              \
             CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));            \
         return 0;                                                                  \
     }},

// BOOL OnMouseWheel(UINT flags, short delta, POINT point)
#define QB_ON_WM_MOUSEWHEEL()                                                               \
    {WM_MOUSEWHEEL, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         const POINT point = {static_cast<short>(LOWORD(lParam)),                           \
                              static_cast<short>(HIWORD(lParam))};                          \
         return static_cast<ThisClass*>(target)->OnMouseWheel(                              \
             GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);           \
     }},

// int OnCreate(LPCREATESTRUCT create)
#define QB_ON_WM_CREATE()                                                        \
    {WM_CREATE, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM lParam) -> LRESULT { \
         return static_cast<ThisClass*>(target)->OnCreate(                       \
             reinterpret_cast<LPCREATESTRUCT>(lParam));                          \
     }},
