// Systems other than X11 always have their window system carry out full screen.
#include "platform/sdl/WindowManager.h"

namespace qv {

bool WindowManagerTakesFullScreen(SDL_Window*) {
    return true;
}

} // namespace qv
