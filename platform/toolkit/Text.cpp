// Canvas text through the raster font table: a face asked for by name is served by the installed
// face of that name or by the substitute face.
#include <algorithm>

#include "platform/font/RasterFont.h"
#include "platform/toolkit/Graphics.h"

namespace qv {

TTextSize MeasureText(const TFont& font, std::string_view text) {
    const auto face = TFontTable::Instance().Find(font.Name, font.Size);
    const TTextExtent e = MeasureRasterText(*face, text);
    return {e.Width, e.Height};
}

void DrawText(TSurface16& surface, int32_t x, int32_t y, std::string_view text, const TFont& font,
              const TBrush& brush) {
    const auto face = TFontTable::Instance().Find(font.Name, font.Size);
    std::optional<TColor> background;
    if (brush.Style == TBrushStyle::Solid) background = brush.Color;
    DrawRasterText(surface, *face, x, y, text, font.Color, background);
}

void TKeptText::Draw(TSurface16& surface, const TFont& font, std::span<const TLine> lines) {
    auto face = TFontTable::Instance().Find(font.Name, font.Size);
    const uint16_t ink = Rgb565FromColor(font.Color);
    if (face != FFace || surface.Width() != FWidth || surface.Height() != FHeight ||
        !std::equal(lines.begin(), lines.end(), FLines.begin(), FLines.end())) {
        FFace = std::move(face);
        FWidth = surface.Width();
        FHeight = surface.Height();
        FLines.assign(lines.begin(), lines.end());
        FRuns.clear();
        ++FBuilds;
        // The text drawn in white on black over the rows it can reach, then read back as runs.
        int64_t bottom = 0;
        for (const auto& line : FLines)
            bottom = std::max<int64_t>(bottom, int64_t{line.Y} + FFace->PixHeight);
        const auto rows = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, FHeight));
        TSurface16 mask(FWidth, rows);
        for (const auto& line : FLines)
            DrawRasterText(mask, *FFace, line.X, line.Y, line.Text, 0xFFFFFF, std::nullopt);
        for (int32_t y = 0; y < rows; ++y) {
            const uint16_t* row = mask.Row(y);
            for (int32_t x = 0; x < FWidth;) {
                while (x < FWidth && row[x] == 0)
                    ++x;
                const int32_t left = x;
                while (x < FWidth && row[x] != 0)
                    ++x;
                if (x > left) FRuns.push_back({y, left, x});
            }
        }
    }
    FInk = ink;
    // The runs are in row order: each row is handed out once, from its first run to its last.
    for (size_t i = 0; i < FRuns.size();) {
        size_t end = i + 1;
        while (end < FRuns.size() && FRuns[end].Y == FRuns[i].Y)
            ++end;
        uint16_t* row = surface.RowSpan(FRuns[i].Y, FRuns[i].Left, FRuns[end - 1].Right);
        for (; i < end; ++i)
            std::fill(row + FRuns[i].Left, row + FRuns[i].Right, FInk);
    }
}

} // namespace qv
