// The frame's way from 16-bit RGB565 to a display's 32-bit pixels, scaled by nearest neighbour:
// what the presentation does on the CPU instead of leaving the format conversion and the scaling to
// a renderer that would do both in software, pixel by pixel through generic code.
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
    // multiples replicate each pixel and row; any other size picks the nearest source pixel with
    // the left and top edges aligned. Every destination pixel is written.
    void Scale(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, void* dst, int32_t dstPitch,
               int32_t dstWidth, int32_t dstHeight) const;

  private:
    void ScaleRow(const uint32_t* row, int32_t srcWidth, uint32_t* dst, int32_t dstWidth) const;
    TPixelLayout FLayout;
    bool FVector = false; // the layout is XRGB or ARGB
    std::vector<uint32_t> FTable;
    mutable std::vector<uint32_t> FRow;    // one converted source row
    mutable std::vector<int32_t> FColumns; // for a stretch that is not a whole multiple
};

// The largest whole-number scale of the frame that fits the output; 0 when the frame does not fit.
int32_t WholeScale(int32_t outWidth, int32_t outHeight, int32_t frameWidth, int32_t frameHeight);

} // namespace qv
