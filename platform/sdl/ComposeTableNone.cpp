// No compose table to leave out where SDL's video runs on neither X11 nor Wayland.
#include "platform/sdl/ComposeTable.h"

namespace qv {

void LeaveOutComposeTable() {}

} // namespace qv
