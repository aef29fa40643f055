// The SDL backend's calls for a Wayland compositor: which of SDL's drivers to try first, and the
// check on the compositor's connection (posix/WaylandDisplay.cpp on Linux and the BSDs, where SDL
// has a Wayland driver; WaylandDisplayNone.cpp elsewhere).
#pragma once

#include <SDL.h>

namespace qv {

// True when SDL's video is to be tried on its Wayland driver first: nobody named a driver
// (SDL_VIDEODRIVER) and the session names a compositor (WAYLAND_DISPLAY). SDL itself would take
// the X server that such a session also runs for older programs.
bool WaylandPreferred();

// True once SDL runs on its Wayland driver and the connection to the compositor has failed: the
// compositor ended or closed it. SDL reports that only as a quit request, which is not the
// viewer's. The window tells which connection; without one the one seen last is checked.
bool WaylandConnectionBroken(SDL_Window* window);

} // namespace qv
