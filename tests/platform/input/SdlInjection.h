// Test helper: input injected as SDL events, with the X server's own input and focus
// changes kept out. Tests share one virtual display, so another program's window or
// pointer warp must not reach the window under test.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace test {

// Create it once the window exists: SDL forgets the filter when its event loop stops.
class ScopedInputInjection {
public:
    explicit ScopedInputInjection(uint32_t windowId) : m_windowId(windowId) {
        SDL_SetEventFilter(&Filter, nullptr);
    }
    ~ScopedInputInjection() { SDL_SetEventFilter(nullptr, nullptr); }
    ScopedInputInjection(const ScopedInputInjection&) = delete;
    ScopedInputInjection& operator=(const ScopedInputInjection&) = delete;

    void Key(SDL_Scancode scancode, bool down, bool repeat = false, uint16_t mod = 0) const {
        SDL_Event e{};
        e.key.keysym.mod = mod;
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        Push(e);
    }
    void Button(uint8_t button, bool down) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = m_windowId;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        Push(e);
    }
    void Motion(int dx, int dy) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = m_windowId;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    void Wheel(int notches, bool flipped = false) const {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = m_windowId;
        e.wheel.y = notches;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }
    // Text as the desktop input method commits it (UTF-8, at most 31 bytes).
    void Text(const char* utf8) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = m_windowId;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        Push(e);
    }
    // A composition in progress; start: the caret in characters; empty text ends it.
    void Editing(const char* utf8, int start) const {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = m_windowId;
        SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
        e.edit.start = start;
        e.edit.length = 0;
        Push(e);
    }
    void Focus(bool gained) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_windowId;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(e);
    }

private:
    static inline bool s_pushing = false;

    static void Push(SDL_Event e) {
        s_pushing = true;
        SDL_PushEvent(&e);
        s_pushing = false;
    }

    // Only what the test pushes gets through; everything else (close requests,
    // controllers, ...) passes untouched.
    static int Filter(void*, SDL_Event* e) {
        switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return s_pushing ? 1 : 0;
        case SDL_WINDOWEVENT:
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                return s_pushing ? 1 : 0;
            }
            return 1;
        default:
            return 1;
        }
    }

    uint32_t m_windowId = 0;
};

} // namespace test
