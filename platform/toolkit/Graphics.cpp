// Canvas operations on 16-bit surfaces.
#include "platform/toolkit/Graphics.h"

#include <algorithm>

#include "platform/base/PixelRows.h"

namespace qv {

// Acquire comes before the surface check, so the canvas counts as acquired until Release even when
// nothing is filled, as with a clear brush.
void TCanvas::FillRect(const TRect& r) {
    Acquire();
    if (FSurface && Brush.Style == TBrushStyle::Solid) FSurface->FillRect(r, Rgb565FromColor(Brush.Color));
}

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    Acquire();
    if (FSurface) DrawText(*FSurface, x, y, text, Font, Brush);
}

void TCanvas::TextOut(TKeptText& kept, std::span<const TKeptText::TLine> lines) {
    Acquire();
    if (!FSurface) return;
    // The kept runs hold ink pixels only, so they can replace DrawText only when no background is
    // painted behind the text.
    if (Brush.Style == TBrushStyle::Clear) {
        kept.Draw(*FSurface, Font, lines);
        return;
    }
    for (const auto& line : lines)
        DrawText(*FSurface, line.X, line.Y, line.Text, Font, Brush);
}

// Measuring reads only the font, yet it too leaves the canvas acquired.
int32_t TCanvas::TextWidth(std::string_view text) {
    Acquire();
    return MeasureText(Font, text).Width;
}

int32_t TCanvas::TextHeight(std::string_view text) {
    Acquire();
    return MeasureText(Font, text).Height;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
    Acquire();
    source.Acquire();
    TSurface16* d = FSurface;
    TSurface16* s = source.FSurface;
    // Nothing is scaled: rectangles of different sizes copy nothing, though both canvases are
    // acquired by then.
    if (!d || !s || dest.Width() != src.Width() || dest.Height() != src.Height()) return;
    for (int32_t row = 0; row < dest.Height(); ++row) {
        const int32_t dy = dest.Top + row, sy = src.Top + row;
        if (dy < 0 || dy >= d->Height() || sy < 0 || sy >= s->Height()) continue;
        // The columns that lie on both surfaces.
        int32_t from = std::max({0, -dest.Left, -src.Left});
        // Offsets count from the rectangles' left edges: dest.Left -3, src.Left 0 and width 10 on
        // 640-wide surfaces give from 3, to 10, filling columns 0 to 6.
        int32_t to = std::min({dest.Width(), d->Width() - dest.Left, s->Width() - src.Left});
        if (from >= to) continue;
        uint16_t* dp = d->RowSpan(dy, dest.Left + from, dest.Left + to) + dest.Left;
        const uint16_t* sp = s->Row(sy) + src.Left;
        if (CopyMode == cmSrcPaint) {
            OrRow(dp + from, sp + from, static_cast<size_t>(to - from));
        } else {
            std::copy(sp + from, sp + to, dp + from);
        }
    }
}

TCanvas& TImage::Canvas() {
    // Width and Height are read only here, negatives as 0; changing them later does not resize the
    // bitmap.
    if (!FMade) {
        FBitmap = TSurface16(std::max(Width, 0), std::max(Height, 0));
        FCanvas.SetSurface(&FBitmap);
        FMade = true;
    }
    return FCanvas;
}

} // namespace qv
