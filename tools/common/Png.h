// The PNG writer of every tool that saves pictures: frame dumps, contact sheets, tests, captures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Surface.h"

namespace qv {

struct TPngOptions {
    // -1: stored (uncompressed) deflate blocks, exact and quick to write; 0..9: zlib's level.
    int Level = -1;
    // Rows come in runs of this many equal rows (a picture scaled up with sharp pixels): every row
    // but the first of a run takes the Up filter, which makes it all zeros; the others none.
    int RepeatRows = 1;
};

// The PNG file image of 8-bit RGB pixels: rgb holds width * height * 3 bytes, top row first.
std::vector<uint8_t> EncodePngRgb(int32_t width, int32_t height, const uint8_t* rgb,
                                  const TPngOptions& options = {});
// The same with an alpha channel: rgba holds width * height * 4 bytes, alpha not premultiplied.
std::vector<uint8_t> EncodePngRgba(int32_t width, int32_t height, const uint8_t* rgba,
                                   const TPngOptions& options = {});
// Writes an RGB picture to a file. Returns false when the file cannot be written.
bool WritePngRgb(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb,
                 const TPngOptions& options = {});
// Writes a 16-bit surface, each pixel expanded to 8 bits per channel.
bool WritePng(const std::string& path, const TSurface16& surface);

} // namespace qv
