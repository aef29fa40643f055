// The picture's place in the output: aspect kept, centred, at a whole-number scale or as large as
// it fits.
#include "platform/sdl/PictureFit.h"

#include <algorithm>

namespace qv {

TRect FitPicture(int32_t outW, int32_t outH, int32_t pictureW, int32_t pictureH, TPictureScale rule) {
    if (outW <= 0 || outH <= 0 || pictureW <= 0 || pictureH <= 0) return {};
    int32_t w = 0, h = 0;
    const int32_t scale = std::min(outW / pictureW, outH / pictureH);
    if (scale >= 1 && rule == TPictureScale::Integer) {
        w = pictureW * scale;
        h = pictureH * scale;
    } else if (int64_t{outW} * pictureH <= int64_t{outH} * pictureW) {
        w = outW; // narrower than the picture's aspect: full width
        h = static_cast<int32_t>(int64_t{outW} * pictureH / pictureW);
    } else {
        h = outH;
        w = static_cast<int32_t>(int64_t{outH} * pictureW / pictureH);
    }
    const int32_t left = (outW - w) / 2, top = (outH - h) / 2;
    return {left, top, left + w, top + h};
}

int32_t WholeScaleThatFits(int32_t areaW, int32_t areaH, int32_t pictureW, int32_t pictureH) {
    if (pictureW <= 0 || pictureH <= 0) return 1;
    // The floor of 1 means the result can exceed a small area.
    return std::max(1, std::min(areaW / pictureW, areaH / pictureH));
}

} // namespace qv
