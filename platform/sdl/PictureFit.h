// Where the 640 by 480 picture goes in the window's drawable area.
#pragma once

#include <cstdint>

#include "platform/base/Surface.h"
#include "platform/toolkit/Video.h"

namespace qv {

// The destination of a pictureW by pictureH picture in an output of outW by outH pixels, centred,
// the rest left for black bars: with Integer the largest whole-number scale that fits, with Fit the
// largest size that fits with the aspect kept (the side that limits filled, the other rounded
// down); an output smaller than the picture gets it shrunk with its aspect kept
// either way. Empty for an empty output.
TRect FitPicture(int32_t outW, int32_t outH, int32_t pictureW = 640, int32_t pictureH = 480,
                 TPictureScale rule = TPictureScale::Integer);

// The largest whole multiple of the picture that fits in an area (a window's first size on a
// desktop of that size), at least the picture itself.
int32_t WholeScaleThatFits(int32_t areaW, int32_t areaH, int32_t pictureW = 640, int32_t pictureH = 480);

} // namespace qv
