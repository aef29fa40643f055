// The one box the SDL backend shows: one OK button that Return and Escape both press.
#pragma once

#include <SDL.h>

#include <string>

namespace qv {

// True when the box was shown (and closed).
bool ShowOkBox(Uint32 flags, const char* caption, const std::string& text, SDL_Window* parent);

} // namespace qv
