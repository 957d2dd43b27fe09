// Test helper: asks the X server to deliver a close request, as a window manager's close
// button does, and makes a round trip on SDL's own connection. Kept apart because Xlib's
// macros clash with test code.
#pragma once

#include <string>

struct SDL_Window;

// Sends WM_PROTOCOLS/WM_DELETE_WINDOW to the window over a connection of our own.
bool SendDeleteWindow(SDL_Window* window, std::string& error);
// The same for an X window id.
bool SendDeleteWindowId(unsigned long xid, std::string& error);
// A round trip to the X server on the connection SDL holds for window: afterwards every
// event the server made before it (for SDL's requests so far, or sent by another client
// that has finished a round trip of its own) waits in SDL's queue.
bool SyncWithServer(SDL_Window* window, std::string& error);
