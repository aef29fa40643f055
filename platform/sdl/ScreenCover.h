// Full screen where the window manager does not keep full-screen windows. A window manager that
// knows the full-screen state takes the window out of its frame and gives it the whole output; one
// that does not (twm, the older ones) would frame a window of the screen's size like any other,
// pushing the picture's bottom off the screen. There the window covers the output by itself: it is
// mapped past the window manager (X11's override-redirect) at the output's place and size, and it
// holds the keyboard while it has the screen, as no window manager gives it the focus.
#pragma once

#include <SDL.h>

namespace qv {

// False only where a window manager's help is needed and not offered: under X11 when the root
// window's _NET_SUPPORTED does not list _NET_WM_STATE_FULLSCREEN (or there is no window manager
// saying anything). Elsewhere the window system's own full screen serves.
bool WindowManagerKeepsFullScreen(SDL_Window* window);

// Makes the window's next mapping pass the window manager by (cover) or go through it again (not
// cover). The window must be hidden: the choice counts when it is shown. False when it cannot be
// made.
bool SetCoversOutput(SDL_Window* window, bool cover);

// Puts a covering window, once shown, at the output's place and size, above the others.
void PlaceCover(SDL_Window* window, const SDL_Rect& bounds);

} // namespace qv
