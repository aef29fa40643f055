// The image slots the sprite classes draw, by number, in the image list their window hands them.
#pragma once

#include <cstdint>

#include "platform/toolkit/DXDraws.h"

namespace qv {

inline TPictureCollectionItem& ImageSlot(TDXImageList& images, int32_t index) {
    return images.Items[static_cast<size_t>(index)];
}

// Slot numbers of the sprites' pictures.
inline constexpr int32_t SlotBallAnim = 0;   // rolling ball, seven cells of 114 by 114
inline constexpr int32_t SlotBallShrink = 3; // growing ball, cell 0 full size, cell 6 smallest
inline constexpr int32_t SlotBigFont = 4;    // big-font characters, 60 by 81
inline constexpr int32_t SlotLogoSign = 6;   // the inline pictures of the big-font text
inline constexpr int32_t SlotObjectSign = 7;
inline constexpr int32_t SlotFaceSign = 8;

} // namespace qv
