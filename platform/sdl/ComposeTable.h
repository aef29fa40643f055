// The X input method's table of compose sequences (posix/ComposeTable.cpp on Linux and the BSDs,
// ComposeTableNone.cpp elsewhere).
#pragma once

namespace qv {

// The program reads single keys only (the digits, s, Space, Escape), never a character composed
// of several: the table of compose sequences, which X11's input method reads from a file of half a
// megabyte while SDL's video starts, is left out by naming an empty file as the table, unless the
// user names a table of their own (XCOMPOSEFILE) or the session has a Wayland compositor
// (WAYLAND_DISPLAY, or SDL_VIDEODRIVER naming Wayland). It sets the process's environment: called
// when the program starts, before any thread does.
void LeaveOutComposeTable();

} // namespace qv
