// Where the 640 by 480 picture goes in the window's drawable area.
#pragma once

#include <cstdint>

#include "platform/base/Surface.h"

namespace qv {

// The destination of a pictureW by pictureH picture in an output of outW by outH pixels: the
// largest whole-number scale that fits, centred, the rest left for black bars; an output smaller
// than the picture gets it shrunk with its aspect kept. Empty for an empty output.
TRect FitPicture(int32_t outW, int32_t outH, int32_t pictureW = 640, int32_t pictureH = 480);

// The largest whole multiple of the picture that fits in an area (a window's first size on a
// desktop of that size), at least the picture itself.
int32_t WholeScaleThatFits(int32_t areaW, int32_t areaH, int32_t pictureW = 640, int32_t pictureH = 480);

} // namespace qv
