// What every face the font reader hands out must satisfy, checked on faces read from fuzzed bytes;
// then the face is measured and drawn, clipped at every edge, as the canvas code would.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/font/RasterFont.h"

namespace qv::fuzz {

// Aborts (a finding) when a face breaks the reader's promises in RasterFont.h.
inline void CheckFace(const TRasterFace& face) {
    auto require = [](bool ok) {
        if (!ok) std::abort();
    };
    require(face.Version == 0x200 || face.Version == 0x300);
    require(!face.FaceName.empty() && face.FaceName.find('\0') == std::string::npos);
    require(face.PixHeight >= 1 && face.PixHeight <= 1024);
    require(face.FirstChar <= face.LastChar);
    require(face.Glyphs.size() == static_cast<size_t>(face.LastChar - face.FirstChar + 1));
    require(face.DefaultChar >= face.FirstChar && face.DefaultChar <= face.LastChar);
    require(face.BreakChar >= face.FirstChar && face.BreakChar <= face.LastChar);
    for (const TRasterGlyph& g : face.Glyphs) {
        require(g.Width >= 0 && g.Width <= 1024);
        const uint64_t end = uint64_t{g.Offset} + static_cast<uint64_t>(g.Width) * face.PixHeight;
        require(end <= face.Pixels.size());
    }
    for (uint8_t p : face.Pixels)
        require(p <= 1);
}

// Measures and draws every code of the face at positions that clip each edge of a small surface.
inline void ExerciseFace(const TRasterFace& face) {
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c)
        all[c] = static_cast<char>(c);
    const TTextExtent extent = MeasureRasterText(face, all);
    if (extent.Height != face.PixHeight || extent.Width < 0) std::abort();

    TSurface16 surface(23, 17);
    const int32_t positions[][2] = {{0, 0},
                                    {-5, -3},
                                    {20, 14},
                                    {-extent.Width + 1, 2},
                                    {3, -face.PixHeight + 1},
                                    {INT32_MIN, INT32_MIN},
                                    {INT32_MAX, INT32_MAX},
                                    {-1000000, 5}};
    for (const auto& p : positions) {
        DrawRasterText(surface, face, p[0], p[1], all, 0xFFFFFF, std::nullopt);
        DrawRasterText(surface, face, p[0], p[1], all, 0x00FF00, 0x0000FF);
    }
}

} // namespace qv::fuzz
