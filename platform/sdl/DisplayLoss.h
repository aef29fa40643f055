// The SDL backend's own calls for a lost display connection and for message boxes that end on a
// quit request (DisplayLoss.cpp with its system halves, MessageBoxWait*.cpp).
#pragma once

#include <SDL.h>

#include "platform/toolkit/Video.h"

namespace qv {

// The handler the watch runs when the connection breaks (IVideo::SetDisplayLostHandler); without
// one the process ends with status 1.
void SetConnectionLostHandler(TDisplayLostHandler handler);
TDisplayLostHandler ConnectionLostHandler();

// Once SDL's video runs: puts the watch on its display connection and on the requests the server
// refuses, such as drawing on a window another program destroyed (X11 only; on other drivers
// nothing is needed or possible).
void WatchDisplayConnection();

// Before a message box: puts the same watch on the connection of the process that SDL forks to
// draw it, which there ends that process with _exit (X11 only).
void WatchDisplayConnectionOfBox();

// A box with one OK button, which Return and Escape press too, its text broken into lines that
// fit the screen; a quit signal closes it (the signal stays pending for the message loop). True
// when a box was shown.
bool ShowMessageBoxUntilQuit(Uint32 flags, const char* caption, const char* text, SDL_Window* parent);

} // namespace qv
