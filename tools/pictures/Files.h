// Writing palette pictures as 8-bit BMP file images and the 16-colour icon file image.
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

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qv::art
