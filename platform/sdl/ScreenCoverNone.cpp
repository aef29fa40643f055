// Window systems whose full screen needs no window manager's help.
#include "platform/sdl/ScreenCover.h"

namespace qv {

bool WindowManagerKeepsFullScreen(SDL_Window*) {
    return true;
}

bool SetCoversOutput(SDL_Window*, bool) {
    return false;
}

void PlaceCover(SDL_Window*, const SDL_Rect&) {}

} // namespace qv
