// Decoding of the 8-bit palette BMP file images that the picture resources are stored as.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/base/Surface.h"

namespace qv {

// Raised for bytes that are not a readable 8-bit uncompressed BMP file image.
class EInvalidBitmap : public std::runtime_error {
  public:
    EInvalidBitmap() : std::runtime_error("Bitmap image is not valid") {}
};

struct TBitmap8 {
    int32_t Width = 0;
    int32_t Height = 0;          // always positive here, whatever the stored row order
    std::vector<TColor> Palette; // red lowest byte; at most 256 entries
    std::vector<uint8_t> Pixels; // palette indices, top row first, Width * Height

    uint8_t Index(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    TColor ColorAt(int32_t x, int32_t y) const { return Palette[Index(x, y)]; }
};

// Accepts both row orders (positive height: bottom row first; negative: top row first). Every
// pixel must index an entry of the palette; sizes whose row arithmetic overflows are refused.
TBitmap8 DecodeBmp(std::span<const uint8_t> bytes);

// The bitmap at 16 bits per pixel, as the display holds it.
TSurface16 ToSurface16(const TBitmap8& bitmap);

} // namespace qv
