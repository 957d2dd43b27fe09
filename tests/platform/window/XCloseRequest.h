// Test helper: asks the X server to deliver a close request, as a window manager's close
// button does. Kept apart because Xlib's macros clash with test code.
#pragma once

#include <string>

struct SDL_Window;

// Sends WM_PROTOCOLS/WM_DELETE_WINDOW to the window over a connection of our own.
bool SendDeleteWindow(SDL_Window* window, std::string& error);
// The same for an X window id.
bool SendDeleteWindowId(unsigned long xid, std::string& error);
