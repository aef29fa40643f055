// Writing a raster font file: one face of 8-pixel-wide glyphs in the raster font format 2.00,
// wrapped in a 16-bit NE executable with its font directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TFixedFace {
    std::string FaceName;    // at most 31 characters
    std::string Copyright;   // at most 60 characters
    std::string ModuleName;  // resident name of the executable
    std::string Description; // module description, the first non-resident name
    uint16_t Points = 0, VertRes = 96, HorizRes = 96;
    uint16_t Height = 8;                                           // pixels; every glyph is 8 wide
    uint16_t Ascent = 7, InternalLeading = 0, ExternalLeading = 0; // pixels
    uint16_t Weight = 400;
    uint8_t CharSet = 0;
    uint8_t FirstChar = 32, LastChar = 255;
    uint8_t DefaultChar = 32, BreakChar = 32; // absolute codes; stored relative to FirstChar
    // (LastChar - FirstChar + 1) * Height bytes: per glyph one byte per row, bit 7 leftmost.
    std::vector<uint8_t> Rows;
};

// The font resource alone (what a .fnt file holds), padded to a multiple of 16 bytes.
std::vector<uint8_t> BuildFixedFnt(const TFixedFace& face);
// The complete .fon file.
std::vector<uint8_t> BuildFixedFon(const TFixedFace& face);

} // namespace qv
