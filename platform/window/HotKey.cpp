// System-wide hot keys: X grabs for SDL windows, a desktop in memory for the null backend.
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {

// Fails when the window already uses this id, or when any live window, this one included, holds
// the same combination. The key is recorded only once the grab has succeeded, so hotKeys never
// lists a refused one.
bool RegisterHotKey(HWND hwnd, int id, uint32_t modifiers, uint32_t vk) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || w->hotKeys.count(id) != 0 || IsHotKeyHeld(modifiers, vk)) {
        return false;
    }
    if (w->sdl != nullptr) {
        if (!win::XGrabHotKey(*w, modifiers, vk)) {
            return false;
        }
    } else if (win::State().nullTakenElsewhere.count({modifiers, vk}) != 0) {
        return false;
    }
    w->hotKeys[id] = {modifiers, vk};
    return true;
}

void UnregisterHotKey(HWND hwnd, int id) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return;
    }
    const auto it = w->hotKeys.find(id);
    if (it == w->hotKeys.end()) {
        return;
    }
    // Released before the entry is erased, since the iterator supplies the combination to release.
    if (w->sdl != nullptr) {
        win::XUngrabHotKey(*w, it->second.first, it->second.second);
    }
    w->hotKeys.erase(it);
}

// Modifiers must match exactly: the same key with other modifiers is a different hot key.
bool IsHotKeyHeld(uint32_t modifiers, uint32_t vk) {
    for (const auto& w : win::State().live) {
        for (const auto& held : w->hotKeys) {
            if (held.second.first == modifiers && held.second.second == vk) {
                return true;
            }
        }
    }
    return false;
}

// Plays another program holding the combination; it affects later registrations only, not keys
// already registered.
void SetNullHotKeyTakenElsewhere(uint32_t modifiers, uint32_t vk, bool taken) {
    auto& taker = win::State().nullTakenElsewhere;
    if (taken) {
        taker.insert({modifiers, vk});
    } else {
        taker.erase({modifiers, vk});
    }
}

} // namespace plat
