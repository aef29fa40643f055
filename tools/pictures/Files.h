// Writing palette pictures as 8-bit BMP file images and the 16-colour icon file image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pictures/Palette.h"

namespace qv::art {

struct TBmpLayout {
    int PaletteEntries = 256; // stored entries; entries past the picture's palette are black
    bool TopDown = false;     // rows stored top row first, with a negative height field
    int TrailingBytes = 0;    // zero bytes after the pixel data, counted in the file size
};

// 14-byte file header, 40-byte information header, the palette as blue, green, red, 0, then the
// rows padded to a multiple of 4 bytes. biClrUsed holds the number of stored palette entries.
std::vector<uint8_t> EncodeBmp8(const TIndexed& picture, const TBmpLayout& layout);

// A 32 x 32 icon of at most 16 colours: colour indices where mask is false, transparent where true.
std::vector<uint8_t> EncodeIcon32x4(const TIndexed& picture, const std::vector<bool>& transparent);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qv::art
