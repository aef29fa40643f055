// Writing palette pictures as 8-bit BMP file images, the 16-colour icon file image and icon files
// of 32-bit pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/Bmp.h"
#include "tools/pictures/Palette.h"

namespace qv::art {

// The picture through the common BMP writer (tools/common/Bmp.h), its palette as stored there.
std::vector<uint8_t> EncodeBmp8(const TIndexed& picture, const TBmpLayout& layout);

// A 32 x 32 icon of at most 16 colours: colour indices where mask is false, transparent where true.
std::vector<uint8_t> EncodeIcon32x4(const TIndexed& picture, const std::vector<bool>& transparent);

// A picture with 8-bit alpha, not premultiplied: Rgba holds Size * Size * 4 bytes, top row first.
struct TRgbaIcon {
    int Size = 0;
    std::vector<uint8_t> Rgba;
};
// An icon file of 32-bit pictures in the given order: each as a bitmap with its mask (a mask bit
// set where alpha is 0), except that pictures of 256 pixels are stored as PNG, as Windows reads
// them since Vista.
std::vector<uint8_t> EncodeIconRgba(const std::vector<TRgbaIcon>& pictures);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qv::art
