// The display's nominal refresh rate for frame pacing.
#include "platform/toolkit/FramePacer.h"

namespace qv {

int32_t NominalRefreshRate(int32_t reportedHz) {
    if (reportedHz <= 0) return 0;
    const int32_t multiple =
        (reportedHz + ShowFramesPerSecond / 2) / ShowFramesPerSecond * ShowFramesPerSecond;
    if (multiple > 0 && reportedHz >= multiple - 1 && reportedHz <= multiple + 1) return multiple;
    return reportedHz;
}

} // namespace qv
