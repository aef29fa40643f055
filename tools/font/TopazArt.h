// The glyph designs of the Topaz face.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// One 8 by 8 glyph: a byte per row, top row first, bit 7 the leftmost pixel.
using TTopazGlyph = std::array<uint8_t, 8>;
// Codes 32 to 255, index = code - 32.
using TTopazGlyphs = std::array<TTopazGlyph, 224>;

// Builds all 224 glyphs from the pictures; throws std::logic_error if the art table is inconsistent
// (a malformed picture, a code defined twice or not at all).
TTopazGlyphs MakeTopazGlyphs();

} // namespace qv
