// The SDL side of the game window, for the platform code that draws into it and reads
// input from it. Game code uses Window.h only.
//
// Full screen takes the display's mode of the client's size at the desktop's colour depth
// (never 16 bits unless the desktop has them); on a display without one it is a
// borderless window over the desktop's mode, the frame scaled into it, letterboxed, and
// mouse positions mapped back into frame coordinates.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/window/Window.h"

namespace plat {

// The window's SDL handle (created with SDL_WINDOW_OPENGL), null for the null backend.
SDL_Window* SdlWindowOf(HWND hwnd);

// Where the client frame goes inside a drawable of the given size: all of it while
// windowed, scaled and centred at the frame's aspect ratio in full screen.
SDL_Rect FrameViewport(HWND hwnd, int drawableWidth, int drawableHeight);

// Every SDL event that PeekMessage pumps is offered to the listeners, in arrival order;
// the ones the window handles also become messages. Input code takes keys, buttons,
// wheel, text and controller events here. Main thread only.
using SdlEventListener = std::function<void(const SDL_Event&)>;
int AddSdlEventListener(SdlEventListener listener);
void RemoveSdlEventListener(int id);

// Undoes UseNullWindowBackend (tests that use both backends). No window may exist.
void UseSdlWindowBackend();

} // namespace plat
