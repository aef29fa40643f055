// The handler for a broken display connection, which the system's watch runs
// (posix/DisplayLoss.cpp where the display is an X server, DisplayLossNone.cpp elsewhere).
#include "platform/sdl/DisplayLoss.h"

#include <atomic>

namespace qv {
namespace {
std::atomic<TDisplayLostHandler> LostHandler{nullptr};
} // namespace

void SetConnectionLostHandler(TDisplayLostHandler handler) {
    LostHandler.store(handler);
}

TDisplayLostHandler ConnectionLostHandler() {
    return LostHandler.load();
}

} // namespace qv
