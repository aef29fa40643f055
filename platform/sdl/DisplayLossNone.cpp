// Where the display is no X server (Windows, macOS, the browser), nothing needs watching or can be.
#include "platform/sdl/DisplayLoss.h"

namespace qv {

void WatchDisplayConnection() {}
void WatchDisplayConnectionOfBox() {}

} // namespace qv
