// The compose table named as the null device: both X11's local input method and the Wayland
// keyboard's compose state read the file XCOMPOSEFILE names instead of the locale's.
#include "platform/sdl/ComposeTable.h"

#include <cstdlib>

namespace qv {

void LeaveOutComposeTable() {
    ::setenv("XCOMPOSEFILE", "/dev/null", 0);
}

} // namespace qv
