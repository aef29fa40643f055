// Preparation of the two text strips and their per-frame OR copies.
#include "show/Strips.h"

#include "app/MainForm.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/DXDraws.h"
#include "show/Scenes.h"

namespace qv {

namespace {

constexpr int32_t GreetingsBottom = 474; // first row below the greetings strip

// Renders text once: 640 black columns (a screen's width, so the text enters from the right edge), then the
// text in white on black, one line high.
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

// Advances a strip's offset by step (wrapping to 0 once it exceeds the bitmap's width) and ORs the
// 640-pixel window at that offset onto the back surface at row top.
void ScrollStrip(TDXDraw& draw, TImage& strip, int32_t width, int32_t height, int32_t top, int32_t& offset,
                 int32_t step) {
    TCanvas& canvas = draw.SurfaceCanvas();
    canvas.CopyMode = cmSrcPaint;
    offset = offset + step;
    if (offset > width) offset = 0;
    canvas.CopyRect({0, top, ScreenWidth, top + height}, strip.Canvas(),
                    {offset, 0, offset + ScreenWidth, height});
    canvas.Release();
}

} // namespace

TFont StripFont() {
    TFont font;
    font.Name = "Topaz";
    font.Size = 10;
    font.Style = 0;
    font.Color = 0xFFFFFF;
    return font;
}

std::string GreetingsStripText(const std::vector<std::string>& lines) {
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

void PrepareStrips() {
    TMainForm& form = *MainForm;
    std::string greetingsText = GreetingsStripText(form.GreetingsScrollerMemo->Lines);
    form.GreetingsScrollerMemo->Free();
    form.GreetingsScrollerMemo = nullptr;
    GreetingsStrip = BuildStrip(greetingsText, GreetingsWidth, GreetingsHeight);
    greetingsText.clear();
    GreetingsOffset = 1;
    GreetingsTop = GreetingsBottom - GreetingsHeight;

    std::string urlText = URLStripText(form.URLScrollerMemo->Lines);
    form.URLScrollerMemo->Free();
    form.URLScrollerMemo = nullptr;
    URLStrip = BuildStrip(urlText, URLWidth, URLHeight);
    urlText.clear();
    URLOffset = 1;
    URLTop = GreetingsTop - 1 - URLHeight;
}

void FreeStrips() {
    delete URLStrip;
    URLStrip = nullptr;
    delete GreetingsStrip;
    GreetingsStrip = nullptr;
}

void TMainForm::ScrollURLStrip() {
    ScrollStrip(*DXDraw, *URLStrip, URLWidth, URLHeight, URLTop, URLOffset, 1);
}

void TMainForm::ScrollGreetingsStrip() {
    ScrollStrip(*DXDraw, *GreetingsStrip, GreetingsWidth, GreetingsHeight, GreetingsTop, GreetingsOffset, 2);
}

} // namespace qv
