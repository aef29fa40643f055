// Text in a raster face: measured, and drawn onto a 16-bit surface with a clear or opaque brush.
#include <algorithm>
#include <limits>

#include "platform/font/RasterFont.h"

namespace qv {

// Adds up widths through GlyphFor, the same lookup DrawRasterText advances by, so the measured
// width matches the drawn one until it saturates.
TTextExtent MeasureRasterText(const TRasterFace& face, std::string_view text) {
    int64_t width = 0;
    for (const char c : text) {
        width += face.GlyphFor(static_cast<uint8_t>(c)).Width;
        // The sum is 64-bit, so adding one more 32-bit width cannot overflow it before this check
        // clamps it.
        if (width >= std::numeric_limits<int32_t>::max()) {
            width = std::numeric_limits<int32_t>::max();
            break;
        }
    }
    return {static_cast<int32_t>(width), face.PixHeight};
}

void DrawRasterText(TSurface16& surface, const TRasterFace& face, int32_t x, int32_t y, std::string_view text,
                    TColor color, std::optional<TColor> background) {
    const uint16_t ink = Rgb565FromColor(color);
    // The 0 is only a filler: paper is written only when there is a background.
    const uint16_t paper = background ? Rgb565FromColor(*background) : 0;
    // Rows of the cell that lie on the surface; 64-bit so no position near the int32 limits wraps.
    const int64_t top = y, rowFrom = std::max<int64_t>(0, -top);
    // rowTo is exclusive: a 10-pixel cell at y = -4 on a 480-row surface gives rows 4 to 9.
    const int64_t rowTo = std::min<int64_t>(face.PixHeight, static_cast<int64_t>(surface.Height()) - top);
    if (rowFrom >= rowTo) return;

    int64_t left = x;
    for (const char c : text) {
        if (left >= surface.Width()) break;
        const TRasterGlyph& g = face.GlyphFor(static_cast<uint8_t>(c));
        const int64_t colFrom = std::max<int64_t>(0, -left);
        // Columns count from the glyph's left edge: at left = -3 a 6-pixel glyph draws columns 3
        // to 5.
        const int64_t colTo = std::min<int64_t>(g.Width, static_cast<int64_t>(surface.Width()) - left);
        for (int64_t row = rowFrom; row < rowTo; ++row) {
            uint16_t* out =
                surface.RowSpan(static_cast<int32_t>(top + row), static_cast<int32_t>(left + colFrom),
                                static_cast<int32_t>(left + colTo));
            // in is indexed by glyph column, out by surface column, hence left + col below.
            const uint8_t* in = face.Pixels.data() + g.Offset + row * g.Width;
            for (int64_t col = colFrom; col < colTo; ++col) {
                if (in[col])
                    out[left + col] = ink;
                else if (background)
                    out[left + col] = paper;
            }
        }
        left += g.Width;
    }
}

} // namespace qv
