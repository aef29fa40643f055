// The frame's way from 16-bit RGB565 to a display's 32-bit pixels, scaled by nearest neighbour or
// sharp-bilinear: what the presentation does on the CPU instead of leaving the format conversion
// and the scaling to a renderer that would do both in software, pixel by pixel through generic code.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Where the channels of a 32-bit pixel lie: each channel's 8 bits at its shift, plus a constant
// (an opaque alpha) or'ed into every pixel.
struct TPixelLayout {
    uint32_t RedShift = 16, GreenShift = 8, BlueShift = 0;
    uint32_t Constant = 0;
    static constexpr TPixelLayout Xrgb8888() { return {16, 8, 0, 0}; }
    static constexpr TPixelLayout Argb8888() { return {16, 8, 0, 0xFF000000u}; }
    bool operator==(const TPixelLayout&) const = default;
};

// How a size that is not a whole multiple of the source is reached.
enum class TScaleFilter {
    Nearest,       // the nearest source pixel, the left and top edges aligned
    SharpBilinear, // grown by the smallest whole number that reaches the size, then one bilinear step
                   // down: square pixels whose edges are blended over at most one destination pixel
};

// One destination pixel of a sharp-bilinear stretch along one axis: it is source pixel Source
// blended with Source + 1 by Weight / 256 (0: Source alone).
struct TStretchTap {
    int32_t Source = 0;
    uint32_t Weight = 0;
    bool operator==(const TStretchTap&) const = default;
};

// The taps of a sharp-bilinear stretch of srcSize pixels to dstSize: the source grown k times
// (k = dstSize / srcSize rounded up, at least 1), sampled bilinearly at the destination's pixel
// centres. Exact integer arithmetic, so every platform draws the same pixels.
std::vector<TStretchTap> SharpBilinearTaps(int32_t srcSize, int32_t dstSize);

// Blends two 32-bit pixels of 8-bit channels, Weight / 256 of the second.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t ga =
        ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    return rb | (ga << 8);
}

// Converts 565 pixels to one 32-bit layout: a table of all 65,536 pixels for any layout, and a
// vector path (SSE2) for XRGB and ARGB, the usual native formats. Channels widen as a display
// widens them: the top bits repeated into the low ones.
class TPixelConverter {
  public:
    explicit TPixelConverter(TPixelLayout layout = TPixelLayout::Xrgb8888());
    const TPixelLayout& Layout() const { return FLayout; }
    uint32_t Convert(uint16_t p) const;
    void ConvertRow(const uint16_t* src, uint32_t* dst, int32_t count) const;

    // Draws the source scaled to dstWidth by dstHeight into dst (a pitch of dstPitch bytes): whole
    // multiples replicate each pixel and row; any other size is reached by the filter. Every
    // destination pixel is written; or, given `changedRows` (one flag for each source row), only
    // the destination rows made of a changed source row, the others left as they are, and each row
    // written is added to `drawnRows` (in order) when given.
    void Scale(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, void* dst, int32_t dstPitch,
               int32_t dstWidth, int32_t dstHeight, TScaleFilter filter = TScaleFilter::Nearest,
               const uint8_t* changedRows = nullptr, std::vector<int32_t>* drawnRows = nullptr) const;

  private:
    void ScaleRow(const uint32_t* row, int32_t srcWidth, uint32_t* dst, int32_t dstWidth) const;
    void ScaleSharp(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, void* dst, int32_t dstPitch,
                    int32_t dstWidth, int32_t dstHeight, const uint8_t* changedRows,
                    std::vector<int32_t>* drawnRows) const;
    // Source row `row` stretched along the columns' taps into one of the two kept rows.
    const uint32_t* StretchedRow(const uint16_t* src, int32_t srcWidth, int32_t row) const;
    TPixelLayout FLayout;
    bool FVector = false; // the layout is XRGB or ARGB
    std::vector<uint32_t> FTable;
    mutable std::vector<uint32_t> FRow;    // one converted source row
    mutable std::vector<int32_t> FColumns; // for a stretch that is not a whole multiple
    // The sharp-bilinear stretch's taps for the sizes last drawn, and two source rows stretched
    // along the columns (the row each holds, -1 for none).
    mutable int32_t FTapsFor[4] = {0, 0, 0, 0};
    mutable std::vector<TStretchTap> FColumnTaps, FRowTaps;
    // The column taps as the vector path reads them: both source columns of each destination
    // pixel (the second clamped to the row), and its weight repeated for its four channels.
    mutable std::vector<int32_t> FColumnFirst, FColumnSecond;
    mutable std::vector<uint64_t> FColumnWeights;
    mutable std::vector<uint32_t> FStretched[2];
    mutable int32_t FStretchedRow[2] = {-1, -1};
};

// The largest whole-number scale of the frame that fits the output; 0 when the frame does not fit.
int32_t WholeScale(int32_t outWidth, int32_t outHeight, int32_t frameWidth, int32_t frameHeight);

} // namespace qv
