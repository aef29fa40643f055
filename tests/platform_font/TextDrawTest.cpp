// Text measured and drawn in a raster face on small surfaces: brushes, the default character,
// clipping at every edge; and the substitute face.
#include <climits>
#include <set>

#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/platform_font/TestFon.h"

namespace qv {
namespace {

constexpr TColor Blue = 0xFF0000; // red in the lowest byte
constexpr TColor Yellow = 0x00FFFF;
// Must differ from the converted text and brush colours, or Picture could not tell untouched
// pixels from drawn ones.
constexpr uint16_t Scene = 0x1234; // what lies on the surface before the text

// Goes through the writer and the reader, so the drawing tests use a face just as a file would
// give it.
TRasterFace Tiny() {
    return *ReadFntResource(test::WriteFnt(test::TinyFace()));
}

// The surface as rows of characters: '#' text colour, 'o' brush colour, '.' untouched.
std::vector<std::string> Picture(const TSurface16& s) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < s.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < s.Width(); ++x) {
            const uint16_t p = s.At(x, y);
            // Any other value becomes '?', so a wrongly converted or blended colour shows up in
            // the comparison.
            row += p == Rgb565FromColor(Blue)     ? '#'
                   : p == Rgb565FromColor(Yellow) ? 'o'
                   : p == Scene                   ? '.'
                                                  : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TSurface16 SceneSurface(int32_t w, int32_t h) {
    TSurface16 s(w, h);
    s.Fill(Scene);
    return s;
}

TEST(TextDraw, MeasuresGlyphWidthsAndTheDefaultCharacterForBytesOutsideTheFace) {
    const TRasterFace face = Tiny(); // A 3, B 2 (default), C 10, D 1; 4 high
    struct TCase {
        std::string_view Text;
        int32_t Width;
    };
    // Texts with a zero byte are given an explicit length, since a plain literal would end there.
    // "A\0D" measures 3 + 2 + 1 = 6, the zero byte counting as 'B'. Empty text has no width but
    // keeps the height of the face.
    const TCase cases[] = {
        {"", 0},  {"A", 3},    {"ABCD", 16}, {std::string_view("\0", 1), 2},
        {"Z", 2}, {"\xFF", 2}, {"@", 2},     {std::string_view("A\0D", 3), 6},
    };
    for (const TCase& c : cases) {
        const TTextExtent e = MeasureRasterText(face, c.Text);
        EXPECT_EQ(e.Width, c.Width) << c.Text.size() << " bytes";
        EXPECT_EQ(e.Height, 4);
    }
}

// 'A' covers columns 1 to 3 and 'C' follows directly in 4 to 13, with no gap added. The last two
// columns of 'C' come from its second byte column, so the picture also checks that bits beyond the
// eighth are placed correctly.
TEST(TextDraw, AClearBrushChangesOnlyGlyphPixels) {
    TSurface16 s = SceneSurface(16, 6);
    DrawRasterText(s, Tiny(), 1, 1, "AC", Blue, std::nullopt);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{
                              "................",
                              ".####........#..",
                              ".#...#......#...",
                              ".#....#....#....",
                              ".###...####..#..",
                              "................",
                          }));
}

// The cells are 3 + 2 + 1 = 6 pixels wide and 4 high. The brush fills exactly this box and leaves
// a border of scene pixels on each side.
TEST(TextDraw, AnOpaqueBrushFillsEachCharacterCell) {
    TSurface16 s = SceneSurface(9, 6);
    DrawRasterText(s, Tiny(), 1, 1, "ABD", Blue, Yellow);
    EXPECT_EQ(Picture(s), (std::vector<std::string>{
                              ".........",
                              ".####o#..",
                              ".#ooo#o..",
                              ".#oo#o#..",
                              ".###o#o..",
                              ".........",
                          }));
}

// The three codes lie below the face, just above it and in the upper half of the byte range, where
// a signed char would be negative. Each must look the same as a real 'B' between the same
// neighbours.
TEST(TextDraw, CodeZeroAndOtherBytesOutsideTheFaceDrawAsTheDefaultCharacter) {
    const TRasterFace face = Tiny();
    for (const std::string_view outside :
         {std::string_view("\0", 1), std::string_view("a"), std::string_view("\xB7")}) {
        TSurface16 got = SceneSurface(12, 4), want = SceneSurface(12, 4);
        DrawRasterText(got, face, 0, 0, std::string("A") + std::string(outside) + "D", Blue, Yellow);
        DrawRasterText(want, face, 0, 0, "ABD", Blue, Yellow);
        EXPECT_EQ(Picture(got), Picture(want)) << static_cast<int>(outside[0]);
    }
}

// The same text is drawn on a small surface and on a big one with a margin of 24 pixels. The big
// drawing is never clipped: positions run from -20 to 7, so the text spans columns 4 to 49 of 55.
TEST(TextDraw, ClippingAtEveryEdgeMatchesACropOfAnUnclippedDrawing) {
    const TRasterFace face = Tiny();
    constexpr int32_t W = 7, H = 3, Pad = 24;
    const std::string text = "ACDBA"; // 19 pixels wide, 4 high
    struct TPos {
        int32_t X, Y;
    };
    // Several positions sit on a boundary: at -18 just the last column of the text is visible, at
    // -19 nothing is; at 6,2 a single corner pixel remains; at -8 the left edge cuts through the
    // wide 'C'.
    const TPos positions[] = {{0, 0}, {-1, 0}, {-3, -1}, {-8, 0}, {-18, 1}, {-19, 0}, {5, 0},  {6, 2},
                              {7, 0}, {0, -3}, {0, -4},  {2, 2},  {0, 3},   {-4, -3}, {6, -3}, {-20, -20}};
    for (const bool opaque : {false, true}) {
        for (const TPos p : positions) {
            TSurface16 small = SceneSurface(W, H), big = SceneSurface(W + 2 * Pad, H + 2 * Pad);
            const std::optional<TColor> brush = opaque ? std::optional<TColor>(Yellow) : std::nullopt;
            DrawRasterText(small, face, p.X, p.Y, text, Blue, brush);
            DrawRasterText(big, face, p.X + Pad, p.Y + Pad, text, Blue, brush);
            // Compares the whole small surface, so pixels that should have stayed untouched are
            // checked too.
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    ASSERT_EQ(small.At(x, y), big.At(x + Pad, y + Pad))
                        << "text at " << p.X << "," << p.Y << (opaque ? " opaque" : " clear") << ", pixel "
                        << x << "," << y;
        }
    }
}

// At positions near the ends of the 32-bit range, adding a glyph's width or height in 32 bits
// would overflow, which is undefined for signed numbers. The text is 1000 * 10 = 10000 pixels
// wide, so at -10000 it ends just left of column 0.
TEST(TextDraw, PositionsFarOffTheSurfaceDrawNothing) {
    const TRasterFace face = Tiny();
    const std::string text(1000, 'C');
    for (const auto& [x, y] : {std::pair{INT32_MIN, 0},
                               {INT32_MAX, 0},
                               {0, INT32_MIN},
                               {0, INT32_MAX},
                               {INT32_MIN, INT32_MIN},
                               {INT32_MAX - 5, INT32_MAX - 2},
                               {-10000, 1}}) {
        TSurface16 s = SceneSurface(8, 8);
        DrawRasterText(s, face, x, y, text, Blue, Yellow);
        EXPECT_EQ(Picture(s), Picture(SceneSurface(8, 8))) << x << "," << y;
    }
    TSurface16 empty;
    // Nothing can be compared here; the call only has to return.
    DrawRasterText(empty, face, 0, 0, text, Blue, Yellow); // a surface of no pixels
}

TEST(TextDraw, TextColourAndBrushColourGoThroughTheRgb565Conversion) {
    TSurface16 s(1, 4);
    // 'D' is one pixel wide with ink in row 0 and none in row 1, so the two rows show the text
    // colour and the brush. Red is the lowest byte of a colour, which makes 0xFF0000 blue: the low
    // five bits in RGB565.
    DrawRasterText(s, Tiny(), 0, 0, "D", 0xFF0000, 0x00FF00); // pure blue on pure green
    EXPECT_EQ(s.At(0, 0), 0x001F);
    EXPECT_EQ(s.At(0, 1), 0x07E0);
}

TEST(SubstituteFace, IsACompleteConsistentFaceUnlikeAnInstalledOne) {
    const TRasterFace& f = *SubstituteFace();
    // Also ties the glyph count to the code range: 255 - 32 + 1 = 224 glyphs.
    ASSERT_TRUE(test::FaceIsConsistent(f));
    EXPECT_EQ(f.FirstChar, 32);
    EXPECT_EQ(f.LastChar, 255);
    EXPECT_EQ(f.DefaultChar, 32);
    EXPECT_EQ(f.PixHeight, 10);
    for (const TRasterGlyph& g : f.Glyphs)
        EXPECT_EQ(g.Width, 6);
}

TEST(SubstituteFace, EveryVisibleCharacterHasItsOwnShape) {
    const TRasterFace& f = *SubstituteFace();
    // Copies the glyph's pixels, one byte each with 1 for ink, so that two shapes can be compared
    // as plain vectors.
    auto shape = [&](uint8_t code) {
        const TRasterGlyph& g = f.GlyphFor(code);
        return std::vector<uint8_t>(f.Pixels.begin() + g.Offset,
                                    f.Pixels.begin() + g.Offset + g.Width * f.PixHeight);
    };
    std::set<std::vector<uint8_t>> seen;
    std::vector<int> codes;
    for (int c = 33; c < 127; ++c)
        codes.push_back(c);
    // What the scroll texts and status lines use above code 127, and composed letters.
    for (const int c :
         {0xB7, 0xA7, 0xB4, 0xDF, 0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xE9, 0xE8, 0xE7, 0xE5, 0xF1})
        codes.push_back(c);
    // The set refuses a shape it already holds, so each of the 94 + 15 codes must differ from all
    // those before it.
    for (const int c : codes) {
        const std::vector<uint8_t> s = shape(static_cast<uint8_t>(c));
        EXPECT_NE(std::count(s.begin(), s.end(), 1), 0) << "blank glyph " << c;
        EXPECT_TRUE(seen.insert(s).second) << "glyph " << c << " repeats another";
    }
    // 0xAD is left out of the list above because it repeats '-' on purpose and would fail the
    // check for unique shapes.
    EXPECT_EQ(shape(0xAD), shape('-')) << "the soft hyphen shows as a hyphen";
}

} // namespace
} // namespace qv
