// contact_sheet <mediadir> <out.png>: every picture, each strip cell numbered, the icon and the
// glyphs of the Topaz face on one sheet, drawn at 16 bits per pixel as the display shows them.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/toolkit/Bitmap.h"
#include "tools/common/Png.h"
#if QV_HAVE_RASTER_FONT
#include "platform/font/RasterFont.h"
#endif

namespace {

using qv::TBitmap8;

// A file that cannot be opened gives an empty vector, not an error; DrawIcon turns that into false
// through its size check.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRgb {
    uint8_t R, G, B;
};

// A sheet of 8-bit RGB pixels.
class TSheet {
  public:
    // Widening to size_t comes before the multiplication, so the byte count is not computed in
    // 32-bit int. The sheet in main takes 1400 * 1700 * 3 = 7,140,000 bytes.
    TSheet(int32_t w, int32_t h, TRgb fill) : FWidth(w), FHeight(h), FPixels(size_t(w) * h * 3) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Set(x, y, fill);
    }
    void Set(int32_t x, int32_t y, TRgb c) {
        // All drawing ends up here, so whatever reaches past the sheet's edge is clipped instead
        // of being written outside FPixels.
        if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
        // On a sheet 1400 wide, pixel (2, 1) starts at byte (1400 + 2) * 3 = 4206.
        uint8_t* p = &FPixels[(size_t(y) * FWidth + x) * 3];
        p[0] = c.R, p[1] = c.G, p[2] = c.B;
    }
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, TRgb c) {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                Set(x + i, y + j, c);
    }
    // Writes the top `height` rows, the part that holds something.
    bool Save(const std::string& path, int32_t height) const {
        // The height is capped because the caller's running y may pass the sheet's bottom. Rows
        // lie top first without padding, so passing fewer rows is enough to crop.
        return qv::WritePngRgb(path, FWidth, std::min(height, FHeight), FPixels.data());
    }

  private:
    int32_t FWidth, FHeight;
    std::vector<uint8_t> FPixels;
};

// Transparent pixels show as a dark checkerboard, so that edges and stray dark pixels stand out.
TRgb Backdrop(int32_t x, int32_t y) {
    // Squares are 6 pixels wide: (0, 0) gives an even sum and the darker grey, (6, 0) an odd sum
    // and the lighter one.
    return ((x / 6 + y / 6) & 1) ? TRgb{58, 58, 66} : TRgb{40, 40, 46};
}

// Going through 565 and back loses the same low colour bits as a 16-bit display, so banding shows
// on the sheet too.
TRgb Display(qv::TColor c) {
    TRgb out;
    qv::Rgb888From565(qv::Rgb565FromColor(c), out.R, out.G, out.B);
    return out;
}

// Draws the rectangle (sx, sy, w, h) of a bitmap at (x, y), scaled by `zoom`. Transparent pictures
// skip the pixels that are black at 16 bits per pixel, as the display's colour key does.
void DrawBitmap(TSheet& sheet, const TBitmap8& bmp, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                int32_t y, bool transparent, int32_t zoom = 1) {
    for (int32_t j = 0; j < h * zoom; ++j)
        for (int32_t i = 0; i < w * zoom; ++i) {
            // The loops run over sheet pixels, and the integer division repeats each source pixel:
            // at zoom 2, i = 0 and 1 both read column sx.
            const qv::TColor c = bmp.ColorAt(sx + i / zoom, sy + j / zoom);
            // The test uses the converted value, so a very dark colour that 565 reduces to 0 is
            // skipped along with pure black.
            const bool skip = transparent && qv::Rgb565FromColor(c) == 0;
            // Skipped pixels are painted over with the backdrop, not left as they were. Its
            // pattern counts from the picture's own corner, wherever that lies on the sheet.
            sheet.Set(x + i, y + j, skip ? Backdrop(i, j) : Display(c));
        }
}

// A 3 x 5 pixel font for labels: digits, capitals and a few signs.
const char* GlyphRows(char c) {
    // Each string holds five rows of three pixels, top row first, with '1' for ink: '7' is 111,
    // 001, 010, 010, 010.
    switch (c) {
    case '0':
        return "111101101101111";
    case '1':
        return "010110010010111";
    case '2':
        return "111001111100111";
    case '3':
        return "111001111001111";
    case '4':
        return "101101111001001";
    case '5':
        return "111100111001111";
    case '6':
        return "111100111101111";
    case '7':
        return "111001010010010";
    case '8':
        return "111101111101111";
    case '9':
        return "111101111001111";
    case 'A':
        return "010101111101101";
    case 'B':
        return "110101110101110";
    case 'C':
        return "011100100100011";
    case 'D':
        return "110101101101110";
    case 'E':
        return "111100110100111";
    case 'F':
        return "111100110100100";
    case 'G':
        return "011100101101011";
    case 'H':
        return "101101111101101";
    case 'I':
        return "111010010010111";
    case 'J':
        return "001001001101010";
    case 'K':
        return "101101110101101";
    case 'L':
        return "100100100100111";
    case 'M':
        return "101111111101101";
    case 'N':
        return "110101101101101";
    case 'O':
        return "010101101101010";
    case 'P':
        return "110101110100100";
    case 'Q':
        return "010101101110011";
    case 'R':
        return "110101110101101";
    case 'S':
        return "011100010001110";
    case 'T':
        return "111010010010010";
    case 'U':
        return "101101101101111";
    case 'V':
        return "101101101101010";
    case 'W':
        return "101101111111101";
    case 'X':
        return "101101010101101";
    case 'Y':
        return "101101010010010";
    case 'Z':
        return "111001010100111";
    case '.':
        return "000000000000010";
    case '-':
        return "000000111000000";
    case '_':
        return "000000000000111";
    case 'x':
        return "000101010101000";
    case '(':
        return "010100100100010";
    case ')':
        return "010001001001010";
    case '/':
        return "001001010100100";
    default:
        // A space lands here, as does a lower-case letter other than x: nothing is drawn, but
        // Label still advances.
        return "000000000000000";
    }
}

void Label(TSheet& sheet, int32_t x, int32_t y, const std::string& text, int32_t scale = 2,
           TRgb colour = {220, 220, 228}) {
    for (char c : text) {
        const char* rows = GlyphRows(c);
        for (int32_t j = 0; j < 5; ++j)
            for (int32_t i = 0; i < 3; ++i)
                if (rows[j * 3 + i] == '1') sheet.Fill(x + i * scale, y + j * scale, scale, scale, colour);
        // Three columns plus one blank make 8 pixels per character at scale 2, a width that
        // DrawCells counts on when centring its numbers.
        x += 4 * scale;
    }
}

// Cells of a strip side by side with gaps, each numbered below; returns the height used.
int32_t DrawCells(TSheet& sheet, const TBitmap8& bmp, int32_t cellW, int32_t first, int32_t count, int32_t x,
                  int32_t y, int32_t gap) {
    for (int32_t n = 0; n < count; ++n) {
        // The source cell counts from `first` but the position from n, so a later row starts at
        // the left again: with first = 21, cell 21 is drawn at x.
        const int32_t cell = first + n, cx = x + n * (cellW + gap);
        DrawBitmap(sheet, bmp, cell * cellW, 0, cellW, bmp.Height, cx, y, true);
        const std::string number = std::to_string(cell);
        // The text is 8 pixels per digit less the last gap of 2. For "12" under a 60-pixel cell
        // the offset is (60 - 16 + 2) / 2 = 23, leaving 23 on both sides of 14.
        Label(sheet, cx + (cellW - int32_t(number.size()) * 8 + 2) / 2, y + bmp.Height + 4, number);
    }
    // Below the cell come a gap of 4, 10 for the digits and 2 to spare.
    return bmp.Height + 16;
}

// The icon: its 16-colour image where the mask is clear, the backdrop where it is set.
bool DrawIcon(TSheet& sheet, const std::vector<uint8_t>& ico, int32_t x, int32_t y, int32_t zoom) {
    // An icon file opens with a 6-byte header and a 16-byte entry for its first image; bytes 18 to
    // 21 of these are read next.
    if (ico.size() < 22) return false;
    // The image's offset is stored low byte first. The top byte is cast before the shift so that
    // it cannot reach the sign bit of an int.
    const uint32_t at = ico[18] | (ico[19] << 8) | (ico[20] << 16) | (uint32_t(ico[21]) << 24);
    if (at + 40 + 64 + 512 + 128 > ico.size()) return false;
    // The image is taken to be 32 x 32 at 4 bits: a 40-byte header, 16 palette entries of 4 bytes,
    // 32 rows of 16 bytes, then 32 mask rows of 4 bytes. The header's own fields are not
    // consulted.
    const uint8_t* palette = &ico[at + 40];
    const uint8_t* colours = palette + 64;
    const uint8_t* mask = colours + 512;
    for (int32_t py = 0; py < 32; ++py)
        for (int32_t px = 0; px < 32; ++px) {
            const int32_t row = 31 - py; // bottom row first
            // A byte holds two pixels, the left one in the high half: px = 5 reads byte 2 of the
            // row and takes its low half.
            const uint8_t pair = colours[row * 16 + px / 2];
            const uint8_t index = (px & 1) ? (pair & 15) : (pair >> 4);
            // Here `clear` means see-through, that is, a mask bit of 1. The leftmost pixel is the
            // highest bit: px = 10 tests 0x20 in byte 1.
            const bool clear = (mask[row * 4 + px / 8] & (0x80 >> (px % 8))) != 0;
            // Palette entries are stored blue, green, red, hence the reversed indices.
            const TRgb c = clear ? Backdrop(px * zoom, py * zoom)
                                 : TRgb{palette[index * 4 + 2], palette[index * 4 + 1], palette[index * 4]};
            sheet.Fill(x + px * zoom, y + py * zoom, zoom, zoom, c);
        }
    return true;
}

#if QV_HAVE_RASTER_FONT
// The face's glyphs 32 to 255, 32 to a row, each twice its size on a dark cell; returns the
// height used, 0 when the file is not a readable font.
int32_t DrawFace(TSheet& sheet, const std::vector<uint8_t>& fon, int32_t x, int32_t y) {
    const auto faces = qv::ReadFonFile(fon);
    // Zero can serve as the failure value because a drawn face returns at least 7 * 6 from the
    // line spacing.
    if (!faces || faces->empty()) return 0;
    const qv::TRasterFace& face = faces->front();
    constexpr int32_t Zoom = 2;
    const int32_t pitch = face.MaxWidth * Zoom + 4, line = face.PixHeight * Zoom + 6;
    for (int32_t code = 32; code < 256; ++code) {
        // Code 65 is 33 past the start, so it lands in column 1 of row 1.
        const int32_t col = (code - 32) % 32, row = (code - 32) / 32;
        const int32_t gx = x + 40 + col * pitch, gy = y + row * line;
        // Only the first code of a row is labelled, in the 40 pixels kept free at the left; three
        // digits need 24.
        if (col == 0) Label(sheet, x, gy + (line - 16) / 2, std::to_string(code));
        const qv::TRasterGlyph& glyph = face.GlyphFor(uint8_t(code));
        // The cell has the face's full width, so a narrower glyph leaves its unused part visible.
        sheet.Fill(gx - 1, gy - 1, face.MaxWidth * Zoom + 2, face.PixHeight * Zoom + 2, {24, 24, 30});
        for (int32_t j = 0; j < face.PixHeight; ++j)
            for (int32_t i = 0; i < glyph.Width; ++i)
                if (face.Ink(glyph, i, j))
                    sheet.Fill(gx + i * Zoom, gy + j * Zoom, Zoom, Zoom, {255, 255, 255});
    }
    // 224 codes at 32 to a row make 7 rows.
    return 7 * line;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet <mediadir> <out.png>\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto load = [&](const char* name, TBitmap8& out) {
        try {
            out = qv::DecodeBmp(ReadBytes(dir + "/" + name));
            return true;
        } catch (const std::exception&) {
            std::fprintf(stderr, "contact_sheet: %s/%s is missing or not a readable bitmap\n", dir.c_str(),
                         name);
            return false;
        }
    };
    TBitmap8 ball, logo, background, shrink, font, start, scLogo, scObject, scFace;
    // The plain & does not short-circuit, so all nine files are tried and one run reports every
    // bad one.
    bool ok = load("BALLANIM.bmp", ball) & load("BIGLOGO.bmp", logo) & load("BACKGROUND.bmp", background) &
              load("BALLSHRINK.bmp", shrink) & load("BIGFONT.bmp", font) & load("C64RULES.bmp", start) &
              load("SC_LOGO.bmp", scLogo) & load("SC_DILDO.bmp", scObject) & load("SC_GRUFFO.bmp", scFace);
    if (!ok) return 1;

    constexpr int32_t Margin = 16, Title = 22;
    TSheet sheet(1400, 1700, {28, 30, 36});
    int32_t y = Margin;
    // The two full-screen pictures.
    Label(sheet, Margin, y, "2 BACKGROUND 640x480 OPAQUE");
    // 656 is the first picture's 640 pixels plus a 16-pixel gap.
    Label(sheet, Margin + 656, y, "5 C64RULES 640x480 OPAQUE");
    DrawBitmap(sheet, background, 0, 0, 640, 480, Margin, y + Title, false);
    DrawBitmap(sheet, start, 0, 0, 640, 480, Margin + 656, y + Title, false);
    // From here y is the running top of the next section, so each section must add exactly what it
    // used.
    y += Title + 480 + Margin;
    // The logo, the three inline pictures and the icon.
    Label(sheet, Margin, y, "1 BIGLOGO 624x185");
    DrawBitmap(sheet, logo, 0, 0, logo.Width, logo.Height, Margin, y + Title, true);
    int32_t x = Margin + 656;
    Label(sheet, x, y, "6 SC_LOGO");
    DrawBitmap(sheet, scLogo, 0, 0, scLogo.Width, scLogo.Height, x, y + Title, true);
    Label(sheet, x + 256, y, "7 SC_DILDO");
    DrawBitmap(sheet, scObject, 0, 0, scObject.Width, scObject.Height, x + 256, y + Title, true);
    Label(sheet, x + 452, y, "8 SC_GRUFFO");
    DrawBitmap(sheet, scFace, 0, 0, scFace.Width, scFace.Height, x + 452, y + Title, true);
    Label(sheet, x + 588, y, "MAINICON");
    // If the small icon fails, || skips the large one and a single message appears. The sheet is
    // still written and the exit code is unaffected.
    if (!DrawIcon(sheet, ReadBytes(dir + "/MAINICON.ico"), x + 588, y + Title, 1) ||
        !DrawIcon(sheet, ReadBytes(dir + "/MAINICON.ico"), x + 588, y + Title + 44, 4))
        std::fprintf(stderr, "contact_sheet: MAINICON.ico is missing or malformed\n");
    // The step is fixed at 185 rows, not taken from the pictures; the enlarged icon fits, ending
    // at 44 + 128 = 172.
    y += Title + 185 + Margin;
    // The two ball strips and the big font, cell by cell.
    Label(sheet, Margin, y, "0 BALLANIM CELLS 114x114");
    // DrawCells receives y as it was before this addition, so the title and the strip share one
    // origin.
    y += Title + DrawCells(sheet, ball, 114, 0, 7, Margin, y + Title, 10) + 4;
    Label(sheet, Margin, y, "3 BALLSHRINK CELLS 114x114");
    y += Title + DrawCells(sheet, shrink, 114, 0, 7, Margin, y + Title, 10) + 4;
    Label(sheet, Margin, y, "4 BIGFONT CELLS 60x81");
    y += Title;
    // The 42 cells are split in two because 21 already take 21 * 60 + 20 * 5 = 1360 of the sheet's
    // 1400 pixels.
    y += DrawCells(sheet, font, 60, 0, 21, Margin, y, 5) + 4;
    y += DrawCells(sheet, font, 60, 21, 21, Margin, y, 5) + Margin;
#if QV_HAVE_RASTER_FONT
    Label(sheet, Margin, y, "TOPAZ.FON GLYPHS 32 TO 255");
    const int32_t faceHeight = DrawFace(sheet, ReadBytes(dir + "/topaz.fon"), Margin, y + Title);
    // A missing font is only a warning, unlike a missing bitmap, which ends the run before
    // anything is drawn.
    if (faceHeight == 0)
        std::fprintf(stderr, "contact_sheet: topaz.fon is missing or malformed; its glyphs are left out\n");
    y += Title + faceHeight + Margin;
#endif
    // y now lies just below the last section, so the unused rows of the sheet are cut off.
    if (!sheet.Save(argv[2], y)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
