// font_sheet <font.fon> <out.png>: all glyphs of the file's first face at 4x on a labelled grid,
// then sample lines at 1x and 2x (also in the substitute face), read back through the font layer.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/font/RasterFont.h"
#include "tools/common/Png.h"

namespace {

// Renders a contact sheet of one raster face so that its glyphs can be judged by eye. The input
// bytes go through ReadFonFile, the sheet is sized from the face's character range, and grid,
// labels and samples are drawn on one 16-bit surface that is written as PNG at the end. DrawScaled
// does the enlarged text, while 1x lines go straight to DrawRasterText. The running y carries the
// layout below the grid.
constexpr qv::TColor Backdrop = 0x402020; // dark blue
constexpr qv::TColor CellPaper = 0x704040;
constexpr qv::TColor Ink = 0xFFFFFF;
constexpr qv::TColor LabelInk = 0x80FFFF; // yellow

// Draws text at scale times its size, each pixel a scale by scale block.
void DrawScaled(qv::TSurface16& s, const qv::TRasterFace& face, int32_t x, int32_t y, const std::string& text,
                qv::TColor color, std::optional<qv::TColor> paper, int32_t scale) {
    // The scratch surface has exactly the measured size of the text, so each of its pixels maps to
    // one block on the target.
    const qv::TTextExtent e = qv::MeasureRasterText(face, text);
    qv::TSurface16 small(e.Width, e.Height);
    small.Fill(0);
    // White on black makes the test below independent of the requested colours: a non-zero pixel
    // is ink.
    qv::DrawRasterText(small, face, 0, 0, text, 0xFFFFFF, 0x000000);
    const uint16_t ink = qv::Rgb565FromColor(color);
    for (int32_t sy = 0; sy < e.Height; ++sy)
        for (int32_t sx = 0; sx < e.Width; ++sx) {
            const bool on = small.At(sx, sy) != 0;
            if (!on && !paper) continue;
            // Each block ends where the next begins: with x = 10 and scale 4, source column 3
            // covers 22 to 26 and column 4 starts at 26.
            s.FillRect({x + sx * scale, y + sy * scale, x + (sx + 1) * scale, y + (sy + 1) * scale},
                       on ? ink : qv::Rgb565FromColor(*paper));
        }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_sheet <font.fon> <out.png>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<std::vector<qv::TRasterFace>> faces = qv::ReadFonFile(bytes);
    if (!faces) {
        std::fprintf(stderr, "font_sheet: %s is not a readable raster font file\n", argv[1]);
        return 1;
    }
    const qv::TRasterFace& face = faces->front();
    const qv::TRasterFace& sub = *qv::SubstituteFace();

    // An 8-pixel glyph at scale 4 is 32 wide, which leaves 8 pixels between cells at a pitch of
    // 40.
    constexpr int32_t Scale = 4, Pitch = 40, Left = 56, Top = 40;
    // Rows hold 16 codes each, so a range of 32 to 255 gives rows 2 to 15.
    const int32_t firstRow = face.FirstChar / 16, lastRow = face.LastChar / 16;
    const int32_t gridBottom = Top + (lastRow - firstRow + 1) * Pitch;
    qv::TSurface16 sheet(Left + 16 * Pitch + 16, gridBottom + 196);
    sheet.Fill(qv::Rgb565FromColor(Backdrop));

    const char* hex = "0123456789ABCDEF";
    for (int32_t col = 0; col < 16; ++col)
        DrawScaled(sheet, face, Left + col * Pitch + 12, Top - 24, std::string(1, hex[col]), LabelInk, {}, 2);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const int32_t y = Top + (row - firstRow) * Pitch;
        // The label is the code of the row's first cell, such as 20 or F0.
        DrawScaled(sheet, face, 8, y + 8, std::string{hex[row], '0'}, LabelInk, {}, 2);
        for (int32_t col = 0; col < 16; ++col) {
            const int32_t code = row * 16 + col;
            // The range may start or end inside a row; those cells stay bare.
            if (code < face.FirstChar || code > face.LastChar) continue;
            DrawScaled(sheet, face, Left + col * Pitch, y, std::string(1, static_cast<char>(code)), Ink,
                       CellPaper, Scale);
        }
    }

    // Samples in Windows-1252: the status lines, a link strip with its middle-dot separators, and a
    // greeting with the upper-half letters the texts use.
    const std::vector<std::string> samples = {
        "Exit with Escape or Spacebar.",
        "Change Music with Keys from 0 to 9. Toggle SFX on/off with S.",
        "SFX: on, MUSIC: [Sample Title] by Someone and Someone Else",
        "\xB7 links: \xB7 www.example.org \xB7 ftp.example.test \xB7\xB7 0123456789",
        "Gr\xFC\xDF"
        "e an M\xFCller, Caf\xE9 \xB4 \xA7 \xE4\xF6\xFC \xC4\xD6\xDC \xE0\xE9\xEE\xF5\xF1\xE7 (c) 50% & "
        "more!?",
    };
    int32_t y = gridBottom + 16;
    for (const std::string& line : samples) {
        qv::DrawRasterText(sheet, face, Left, y, line, Ink, std::nullopt);
        y += 11;
    }
    y += 8;
    // Forty 8-pixel glyphs at 2x take 640 pixels, the width of the grid.
    DrawScaled(sheet, face, Left, y, samples[4].substr(0, 40), Ink, {}, 2);
    y += 2 * face.PixHeight + 12;
    DrawScaled(sheet, face, Left, y, "The quick brown fox jumps over", Ink, {}, 2);
    y += 2 * face.PixHeight + 16;
    for (const std::string& line : {samples[0], samples[4]}) {
        qv::DrawRasterText(sheet, sub, Left, y, line, LabelInk, std::nullopt);
        y += sub.PixHeight + 3;
    }

    if (!qv::WritePng(argv[2], sheet)) {
        std::fprintf(stderr, "font_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
