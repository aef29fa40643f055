// Whether the window system has someone to carry out a full-screen request (WindowManager*.cpp).
#pragma once

#include <SDL.h>

namespace qv {

// SDL declares a full-screen window to the window manager and, once the window is mapped, waits up
// to 100 ms for the window to change, at each show, hide and switch. An X server without a window
// manager that takes such requests never answers, so there the declaration only costs the wait:
// false for such a server (the window, borderless at the screen's size, fills it without one),
// true everywhere else.
bool WindowManagerTakesFullScreen(SDL_Window* window);

} // namespace qv
