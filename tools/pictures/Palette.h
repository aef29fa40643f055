// Reducing painted canvases to palette pictures, and the palette pictures themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pictures/Raster.h"

namespace qv::art {

struct TRgb8 {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb8&) const = default;
};

// A palette picture: indices into Palette, top row first, Width * Height.
struct TIndexed {
    int32_t Width = 0, Height = 0;
    std::vector<TRgb8> Palette;
    std::vector<uint8_t> Pixels;
    uint8_t& At(int32_t x, int32_t y) { return Pixels[size_t(y) * Width + x]; }
    uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * Width + x]; }
};

// A colour that a 16-bit display would show as black although it is not black.
inline bool IsNearBlack(TRgb8 c) {
    return c.R < 8 && c.G < 4 && c.B < 8 && !(c.R == 0 && c.G == 0 && c.B == 0);
}
TRgb8 ToRgb8(TRgb c);

enum class TDither { None, Ordered, Diffuse };

struct TReduceOptions {
    bool Transparent = true; // index 0 is pure black and stands for every uncovered pixel
    float AlphaCut = 0.25f;  // coverage below this becomes transparent
    TDither Dither = TDither::None;
    float Strength = 1.0f; // ordered: amplitude in palette steps; diffuse: share of the error passed on
};

// Builds `colours` palette colours (not counting the transparent black) that represent the covered
// pixels of all canvases, by median cut refined with k-means. No colour is black or near-black.
std::vector<TRgb8> BuildPalette(const std::vector<const TCanvas*>& canvases, int colours,
                                const TReduceOptions& options);

// Maps a canvas to the palette. With Transparent set, palette[0] must be black; uncovered pixels
// get index 0 and covered ones one of the other entries.
TIndexed Reduce(const TCanvas& canvas, const std::vector<TRgb8>& palette, const TReduceOptions& options);

// BuildPalette then Reduce for a single canvas; the palette gets black in front when transparent.
TIndexed ReduceAlone(const TCanvas& canvas, int colours, const TReduceOptions& options);

} // namespace qv::art
