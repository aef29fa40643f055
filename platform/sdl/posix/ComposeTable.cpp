// The compose table named as the null device for X11's local input method, which reads the file
// XCOMPOSEFILE names instead of the locale's. Not where SDL's video may run on a Wayland compositor:
// the Wayland keyboard's compose state reads the same variable but refuses a file it cannot map,
// and says so on standard error.
#include "platform/sdl/ComposeTable.h"

#include <cstdlib>
#include <cstring>

namespace qv {

void LeaveOutComposeTable() {
    const char* compositor = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((compositor && *compositor) || (driver && std::strstr(driver, "wayland"))) return;
    ::setenv("XCOMPOSEFILE", "/dev/null", 0);
}

} // namespace qv
