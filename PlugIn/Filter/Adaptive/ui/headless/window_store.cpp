#include "window_store.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "../wnd.h"

namespace qbui::headless {

namespace {

struct Store {
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10010;
};

Store& store() {
    // Never destroyed: framework objects may outlive static destruction order.
    static Store& s = *new Store;
    return s;
}

WindowProcedure procedureOf(WindowKind kind) {
    switch (kind) {
        case WindowKind::Dialog:
            return &dialogProcedure;
        case WindowKind::Edit:
            return &editProcedure;
        case WindowKind::ComboBox:
            return &comboBoxProcedure;
        case WindowKind::Button:
            return &buttonProcedure;
        case WindowKind::Static:
            return &staticProcedure;
    }
    return &defaultProcedure;
}

void sendDestroy(const std::shared_ptr<Window>& window) {
    deliver(window, WM_DESTROY, 0, 0);
    for (HWND child : std::vector<HWND>(window->children)) {
        if (auto c = findWindow(child)) sendDestroy(c);
    }
}

void sendNcDestroyAndRemove(const std::shared_ptr<Window>& window) {
    for (HWND child : std::vector<HWND>(window->children)) {
        if (auto c = findWindow(child)) sendNcDestroyAndRemove(c);
    }
    deliver(window, WM_NCDESTROY, 0, 0);
    window->destroyed = true;
    if (focusWindow() == window->handle) focusWindow() = nullptr;
    store().windows.erase(reinterpret_cast<uintptr_t>(window->handle));
}

}  // namespace

std::shared_ptr<Window> findWindow(HWND hwnd) {
    auto& windows = store().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == windows.end() || it->second->destroyed) return nullptr;
    return it->second;
}

std::shared_ptr<Window> createWindow(WindowKind kind, HWND parent, int id, DWORD style,
                                     const char* text) {
    auto window = std::make_shared<Window>();
    Store& s = store();
    window->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    window->kind = kind;
    window->procedure = procedureOf(kind);
    window->parent = parent;
    window->id = id;
    window->style = style;
    window->text = text != nullptr ? text : "";
    s.windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
    if (auto p = findWindow(parent)) p->children.push_back(window->handle);
    return window;
}

void destroyWindow(HWND hwnd) {
    auto window = findWindow(hwnd);
    if (!window) return;
    sendDestroy(window);
    sendNcDestroyAndRemove(window);
    if (auto p = findWindow(window->parent)) {
        auto& siblings = p->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    // Messages posted to the window die with it.
    auto& queue = postedMessages();
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [hwnd](const PostedMessage& m) { return m.hwnd == hwnd; }),
                queue.end());
}

LRESULT deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the record alive while a handler destroys its window.
    if (window->bound != nullptr) return window->bound->RouteMessage(message, wParam, lParam);
    return window->procedure(*window, message, wParam, lParam);
}

HWND& focusWindow() {
    static HWND focus = nullptr;
    return focus;
}

std::deque<PostedMessage>& postedMessages() {
    static std::deque<PostedMessage>& queue = *new std::deque<PostedMessage>;
    return queue;
}

int copyText(const std::string& text, char* buffer, intptr_t maxCount) {
    if (buffer == nullptr || maxCount <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace qbui::headless
