// Canvas text through the raster font table: a face asked for by name is served by the installed
// face of that name or by the substitute face.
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

} // namespace qv
