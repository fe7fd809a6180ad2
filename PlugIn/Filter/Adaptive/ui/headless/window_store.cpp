#include "ui/headless/window_store.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "ui/wnd.h"

namespace qbui::headless {

namespace {

struct Store {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10010;
};

Store& store() {
    // Never destroyed: framework objects may outlive static destruction order.
    static Store& s = *new Store;
    return s;
}

// The calling thread's input; windows it made keep it alive after the thread ends.
const std::shared_ptr<ThreadInput>& threadInput() {
    thread_local const std::shared_ptr<ThreadInput> input = std::make_shared<ThreadInput>();
    return input;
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
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    window->destroyed = true;
    ThreadInput& owner = *window->owner;
    if (owner.focus == window->handle) owner.focus = nullptr;
    // Messages posted to the window die with it.
    auto& queue = owner.posted;
    const HWND hwnd = window->handle;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [hwnd](const PostedMessage& m) { return m.hwnd == hwnd; }),
                queue.end());
    s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

std::shared_ptr<Window> findLocked(Store& s, HWND hwnd) {
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end() || it->second->destroyed) return nullptr;
    return it->second;
}

}  // namespace

std::shared_ptr<Window> findWindow(HWND hwnd) {
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    return findLocked(s, hwnd);
}

std::shared_ptr<Window> createWindow(WindowKind kind, HWND parent, int id, DWORD style,
                                     const char* text) {
    auto window = std::make_shared<Window>();
    window->owner = threadInput();
    window->kind = kind;
    window->procedure = procedureOf(kind);
    window->parent = parent;
    window->id = id;
    window->style = style;
    window->text = text != nullptr ? text : "";
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    window->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    s.windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
    if (auto p = findLocked(s, parent)) p->children.push_back(window->handle);
    return window;
}

void destroyWindow(HWND hwnd) {
    auto window = findWindow(hwnd);
    if (!window) return;
    sendDestroy(window);
    sendNcDestroyAndRemove(window);
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (auto p = findLocked(s, window->parent)) {
        auto& siblings = p->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
}

LRESULT deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the record alive while a handler destroys its window.
    if (window->bound != nullptr) return window->bound->RouteMessage(message, wParam, lParam);
    return window->procedure(*window, message, wParam, lParam);
}

HWND focusWindow() {
    const std::lock_guard<std::mutex> guard(store().lock);
    return threadInput()->focus;
}

HWND exchangeFocusWindow(HWND hwnd) {
    const std::lock_guard<std::mutex> guard(store().lock);
    return std::exchange(threadInput()->focus, hwnd);
}

bool postMessage(const PostedMessage& message) {
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    auto window = findLocked(s, message.hwnd);
    if (!window) return false;
    window->owner->posted.push_back(message);
    return true;
}

bool takeNextMessage(PostedMessage* taken) {
    const std::lock_guard<std::mutex> guard(store().lock);
    auto& queue = threadInput()->posted;
    if (queue.empty()) return false;
    *taken = queue.front();
    queue.pop_front();
    return true;
}

bool takeMessage(HWND hwnd, UINT message, PostedMessage* taken) {
    Store& s = store();
    const std::lock_guard<std::mutex> guard(s.lock);
    auto window = findLocked(s, hwnd);
    if (!window) return false;
    auto& queue = window->owner->posted;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->hwnd == hwnd && it->message == message) {
            *taken = *it;
            queue.erase(it);
            return true;
        }
    }
    return false;
}

int copyText(const std::string& text, char* buffer, intptr_t maxCount) {
    if (buffer == nullptr || maxCount <= 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace qbui::headless
