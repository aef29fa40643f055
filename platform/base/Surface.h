// A 16-bit RGB565 drawing surface and the colour conversions used by everything that draws on it.
#pragma once

#include <algorithm>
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
//
// The surface remembers, for each row, the columns handed out for writing since it was last marked
// clean (Row and Data hand out whole rows, RowSpan only the columns its caller names). Whoever
// marks it clean with a picture's mark may later put that picture back over the damaged columns
// alone: the pixels outside them are still the picture's. Copies carry both, as they carry the
// pixels.
class TSurface16 {
  public:
    struct TSpan {
        int32_t Left, Right; // right exclusive; Left >= Right: nothing
    };

    TSurface16() = default;
    TSurface16(int32_t width, int32_t height) : FWidth(width), FHeight(height) {
        FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        FDamage.assign(static_cast<size_t>(height), TSpan{0, width});
    }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint16_t* Row(int32_t y) { return RowSpan(y, 0, FWidth); }
    const uint16_t* Row(int32_t y) const { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    // Row y, for writing columns [left, right) only.
    uint16_t* RowSpan(int32_t y, int32_t left, int32_t right) {
        TSpan& d = FDamage[static_cast<size_t>(y)];
        d.Left = std::min(d.Left, left);
        d.Right = std::max(d.Right, right);
        return FPixels.data() + static_cast<size_t>(y) * FWidth;
    }
    uint16_t& At(int32_t x, int32_t y) { return RowSpan(y, x, x + 1)[x]; }
    uint16_t At(int32_t x, int32_t y) const { return Row(y)[x]; }
    uint16_t* Data() {
        FCleanMark = 0;
        return FPixels.data();
    }
    const uint16_t* Data() const { return FPixels.data(); }
    void Fill(uint16_t value) {
        FCleanMark = 0;
        FPixels.assign(FPixels.size(), value);
    }
    // Fills the part of r that lies on the surface.
    void FillRect(TRect r, uint16_t value) {
        if (r.Left < 0) r.Left = 0;
        if (r.Top < 0) r.Top = 0;
        if (r.Right > FWidth) r.Right = FWidth;
        if (r.Bottom > FHeight) r.Bottom = FHeight;
        if (r.Left >= r.Right) return;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            std::fill_n(RowSpan(y, r.Left, r.Right) + r.Left, r.Right - r.Left, value);
    }

    // The columns of row y written since the last MarkClean (clipped to the row).
    TSpan Damage(int32_t y) const {
        const TSpan d = FDamage[static_cast<size_t>(y)];
        return {std::max(d.Left, 0), std::min(d.Right, FWidth)};
    }
    // The mark given to the last MarkClean, 0 when the whole surface was handed out since (Data,
    // Fill) or it was never marked.
    uint64_t CleanMark() const { return FCleanMark; }
    // Nothing damaged from here on, the pixels being the picture that `mark` names (not 0).
    void MarkClean(uint64_t mark) {
        FDamage.assign(FDamage.size(), TSpan{FWidth, 0});
        FCleanMark = mark;
    }

  private:
    int32_t FWidth = 0, FHeight = 0;
    std::vector<uint16_t> FPixels;
    std::vector<TSpan> FDamage;
    uint64_t FCleanMark = 0;
};

} // namespace qv
