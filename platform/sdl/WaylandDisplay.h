// The SDL backend's calls for a Wayland compositor: which of SDL's drivers to try first, and the
// watch on the compositor's connection (posix/WaylandDisplay.cpp on Linux and the BSDs, where SDL
// has a Wayland driver; WaylandDisplayNone.cpp elsewhere).
#pragma once

#include <SDL.h>

namespace qv {

// How SDL's video is to be started. SDL itself tries the X server first, which a Wayland session
// also runs for older programs; and its Wayland driver crashes at start-up on a compositor that
// has no seat (no keyboard or pointer, such as weston's headless output), which could not pass a
// key to the program anyway.
enum class TWaylandChoice {
    SdlDecides, // SDL's own order, or the driver SDL_VIDEODRIVER names
    First,      // the Wayland driver first (the session names a compositor: WAYLAND_DISPLAY)
    Avoid,      // every driver but Wayland's: the compositor has no seat
    Refuse,     // SDL_VIDEODRIVER names Wayland, whose compositor has no seat
};
TWaylandChoice ChooseWayland();

// True when SDL would reach a compositor that has a seat: one that can show a message box (SDL has
// zenity draw it) that somebody can answer.
bool CompositorHasSeat();

// Around every pump of SDL's events (`window` the program's window, or null). When the connection
// to the compositor has failed (the compositor ended or dropped this client), SDL reports only a
// quit request, which is not the viewer's: the pump's end then ends the program as a lost display
// does (the lost-display handler, then status 1). The window decorations' library may instead
// spin inside the pump for ever on the dead connection; a watch on a thread of its own ends the
// program then, while this thread is held in there.
void BeforeEventPump(SDL_Window* window);
void AfterEventPump();

} // namespace qv
