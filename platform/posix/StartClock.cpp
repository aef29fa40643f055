// The start-up probe's clock where the system keeps no record of the process's start that the
// program reads: since the first call.
#include "platform/base/StartClock.h"

namespace qv {

double MsSinceProcessStart() {
    return MsSinceFirstCall();
}

} // namespace qv
