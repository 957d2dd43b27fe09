/*
 * Wraps SDL cursors in small heap objects and remembers which one was last shown. The SDL calls
 * are made only while the video subsystem is up.
 */
#include "platform/input/Cursor.h"

#include <SDL.h>

namespace plat {

struct CursorObj {
    SDL_Cursor* sdl = nullptr;
};

namespace {
HCURSOR g_shown = nullptr;
} // namespace

HCURSOR LoadArrowCursor() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return nullptr;
    }
    SDL_Cursor* sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (sdl == nullptr) {
        return nullptr;
    }
    return new CursorObj{sdl};
}

void SetCursor(HCURSOR cursor) {
    if (cursor != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_SetCursor(cursor->sdl);
        g_shown = cursor;
    }
}

void DestroyCursor(HCURSOR cursor) {
    if (cursor == nullptr) {
        return;
    }
    // Forgets the cursor before it is freed, so GetShownCursor cannot return a dangling pointer.
    if (g_shown == cursor) {
        g_shown = nullptr;
    }
    // SDL frees its remaining cursors when video shuts down, so after that only the wrapper is
    // left to delete.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_FreeCursor(cursor->sdl);
    }
    delete cursor;
}

HCURSOR GetShownCursor() {
    return g_shown;
}

} // namespace plat
