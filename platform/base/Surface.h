// A 16-bit RGB565 drawing surface and the colour conversions used by everything that draws on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// A colour value as the window toolkit stores it: red in the lowest byte, then green, then blue.
using TColor = uint32_t;

constexpr uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
constexpr uint16_t Rgb565FromColor(TColor c) {
    return Rgb565(static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                  static_cast<uint8_t>((c >> 16) & 0xFF));
}
// Expands a 565 pixel to 8 bits per channel the way a display does (top bits repeated).
constexpr void Rgb888From565(uint16_t p, uint8_t& r, uint8_t& g, uint8_t& b) {
    const unsigned r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
    r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
    g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
    b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
};

// Pixels are stored top row first, Width pixels per row, no padding.
class TSurface16 {
  public:
    TSurface16() = default;
    TSurface16(int32_t width, int32_t height) : FWidth(width), FHeight(height) {
        FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint16_t* Row(int32_t y) { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    const uint16_t* Row(int32_t y) const { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    uint16_t& At(int32_t x, int32_t y) { return Row(y)[x]; }
    uint16_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
    uint16_t* Data() { return FPixels.data(); }
    const uint16_t* Data() const { return FPixels.data(); }
    void Fill(uint16_t value) { FPixels.assign(FPixels.size(), value); }
    // Fills the part of r that lies on the surface.
    void FillRect(TRect r, uint16_t value) {
        if (r.Left < 0) r.Left = 0;
        if (r.Top < 0) r.Top = 0;
        if (r.Right > FWidth) r.Right = FWidth;
        if (r.Bottom > FHeight) r.Bottom = FHeight;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                Row(y)[x] = value;
    }

  private:
    int32_t FWidth = 0, FHeight = 0;
    std::vector<uint16_t> FPixels;
};

} // namespace qv
