// The two text strips: their texts, their bitmaps and their per-frame OR copies.
#include "show/Strips.h"

#include "platform/toolkit/DXDraws.h"
#include "show/Scenes.h"

namespace qv {

// Measures a text and renders it into a wide bitmap, then copies a moving window of that bitmap to
// the surface. Measuring and drawing take the same font, so the bitmap's size fits the text. The
// scroll position belongs to the caller, who passes back the width and height returned here.
TImage* BuildStrip(const std::string& text, int32_t& width, int32_t& height) {
    const TFont font = StripFont();
    TCanvas scratch;
    scratch.Font = font;
    const int32_t textWidth = scratch.TextWidth(text);
    const int32_t textHeight = scratch.TextHeight(text);
    auto* image = new TImage;
    image->Width = textWidth + ScreenWidth;
    image->Height = textHeight;
    TCanvas& canvas = image->Canvas();
    canvas.Brush.Color = 0x000000;
    canvas.Brush.Style = TBrushStyle::Solid;
    canvas.FillRect({0, 0, image->Width, image->Height});
    canvas.Font = font;
    canvas.TextOut(ScreenWidth, 0, text);
    width = image->Width;
    height = image->Height;
    return image;
}

void ScrollStrip(TDXDraw& draw, TImage& strip, int32_t width, int32_t height, int32_t top, int32_t& offset,
                 int32_t step) {
    TCanvas& canvas = draw.SurfaceCanvas();
    // The OR leaves the surface as it was under the strip's black pixels, so only the letters
    // show.
    canvas.CopyMode = cmSrcPaint;
    offset = offset + step;
    // With width 1640 and step 2, offset 1640 is still used and 1642 becomes 0.
    if (offset > width) offset = 0;
    canvas.CopyRect({0, top, ScreenWidth, top + height}, strip.Canvas(),
                    {offset, 0, offset + ScreenWidth, height});
    canvas.Release();
}

TFont StripFont() {
    TFont font;
    font.Name = "Topaz";
    font.Size = 10;
    font.Style = 0;
    font.Color = 0xFFFFFF;
    return font;
}

std::string GreetingsStripText(const std::vector<std::string>& lines) {
    // The length is given because a plain "\0" literal would make an empty string.
    std::string text(1, '\0');
    for (const std::string& line : lines)
        if (!line.empty()) text += " " + line;
    return text;
}

std::string URLStripText(const std::vector<std::string>& lines) {
    std::string text(1, '\0');
    for (const std::string& line : lines)
        text += " \xB7 " + line;
    return text;
}

} // namespace qv
