/*
 * Finds the handler entry for a message by walking from a class's message map through the maps of
 * its bases, and supplies the empty map that ends such a chain.
 */
#include "ui/cmd_target.h"

const qbui::MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const qbui::MessageMap* CCmdTarget::GetThisMessageMap() {
    // The null thunk marks the end of the entries, so this map matches no message.
    static const qbui::MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const qbui::MessageMap map = {nullptr, entries};
    return &map;
}

namespace qbui {

namespace {
bool entryMatches(const MessageMapEntry& entry, UINT message, WPARAM wParam) {
    if (entry.message != message) return false;
    if (message != WM_COMMAND) return true;
    // For a command, wParam holds the control id in its low word and the notification code in its
    // high word.
    return entry.id == LOWORD(wParam) && entry.notifyCode == HIWORD(wParam);
}
}  // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam) {
    for (; map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->thunk != nullptr; ++entry) {
            if (entryMatches(*entry, message, wParam)) return entry;
        }
    }
    return nullptr;
}

}  // namespace qbui
