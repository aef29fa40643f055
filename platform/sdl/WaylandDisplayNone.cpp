// Where SDL has no Wayland driver (Windows, macOS, the browser), there is no compositor to prefer
// or to watch.
#include "platform/sdl/WaylandDisplay.h"

namespace qv {

TWaylandChoice ChooseWayland() {
    return TWaylandChoice::SdlDecides;
}

bool CompositorHasSeat() {
    return false;
}

void BeforeEventPump(SDL_Window*) {}
void AfterEventPump() {}

} // namespace qv
