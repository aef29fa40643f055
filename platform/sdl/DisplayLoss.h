// The SDL backend's own calls for a lost display connection and for message boxes that end on a
// quit request (DisplayLoss.cpp, MessageBoxWait.cpp).
#pragma once

#include <SDL.h>

#include "platform/toolkit/Video.h"

namespace qv {

// The handler the watch runs when the connection breaks (IVideo::SetDisplayLostHandler); without
// one the process ends with status 1.
void SetConnectionLostHandler(TDisplayLostHandler handler);
TDisplayLostHandler ConnectionLostHandler();

// Once SDL's video runs: puts the watch on its display connection (X11 only; on other drivers
// nothing is needed or possible).
void WatchDisplayConnection();

// SDL_ShowSimpleMessageBox, except that a quit signal closes the box (the signal stays pending for
// the message loop). True when a box was shown.
bool ShowMessageBoxUntilQuit(Uint32 flags, const char* caption, const char* text, SDL_Window* parent);

} // namespace qv
