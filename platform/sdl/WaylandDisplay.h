// The SDL backend's calls for a Wayland compositor: which of SDL's drivers to try first, and the
// watch on the compositor's connection (posix/WaylandDisplay.cpp on Linux and the BSDs, where SDL
// has a Wayland driver; WaylandDisplayNone.cpp elsewhere).
#pragma once

#include <SDL.h>

namespace qv {

// True when SDL's video is to be tried on its Wayland driver first: nobody named a driver
// (SDL_VIDEODRIVER) and the session names a compositor (WAYLAND_DISPLAY). SDL itself would take
// the X server that such a session also runs for older programs.
bool WaylandPreferred();

// Around every pump of SDL's events (`window` the program's window, or null). When the connection
// to the compositor has failed (the compositor ended or dropped this client), SDL reports only a
// quit request, which is not the viewer's: the pump's end then ends the program as a lost display
// does (the lost-display handler, then status 1). The window decorations' library may instead
// spin inside the pump for ever on the dead connection; a watch on a thread of its own ends the
// program then, while this thread is held in there.
void BeforeEventPump(SDL_Window* window);
void AfterEventPump();

} // namespace qv
