// A small lossless PNG writer (stored deflate blocks) for frame dumps, contact sheets and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/Surface.h"

namespace qv {

// rgb holds width * height * 3 bytes, top row first. Returns false when the file cannot be written.
bool WritePngRgb(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb);
// Writes a 16-bit surface, each pixel expanded to 8 bits per channel.
bool WritePng(const std::string& path, const TSurface16& surface);
// The PNG file image in memory.
std::vector<uint8_t> EncodePngRgb(int32_t width, int32_t height, const uint8_t* rgb);

} // namespace qv
