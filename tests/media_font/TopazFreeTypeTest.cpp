// An independent reader: FreeType opens the generated topaz.fon, and its view of the face and of
// all 224 glyph bitmaps agrees with the font layer's.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/media_font/TopazMedia.h"

namespace qv {
namespace {

class TopazFreeType : public ::testing::Test {
  protected:
    // Both handles start null so that TearDown can tell how far SetUp got: after a fatal failure
    // there gtest skips the test body but still calls TearDown.
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;

    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&Library), 0);
        ASSERT_EQ(FT_New_Face(Library, test::TopazPath().c_str(), 0, &Face), 0)
            << "FreeType cannot open the file";
    }
    void TearDown() override {
        // The face goes first, because closing the library also destroys the faces it still owns.
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

TEST_F(TopazFreeType, FindsTheFaceTopazWithOneFixed8By8Strike) {
    EXPECT_EQ(Face->num_faces, 1);
    EXPECT_STREQ(Face->family_name, "Topaz");
    EXPECT_FALSE(FT_IS_SCALABLE(Face));
    EXPECT_TRUE(FT_HAS_FIXED_SIZES(Face));
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(Face));
    ASSERT_EQ(Face->num_fixed_sizes, 1);
    EXPECT_EQ(Face->available_sizes[0].width, 8);
    EXPECT_EQ(Face->available_sizes[0].height, 8);
    // FreeType gives sizes in 26.6 fixed point, 64 units to the point or pixel: 6 points are 384.
    EXPECT_EQ(Face->available_sizes[0].size, 6 * 64) << "6 points";
    // 6 * 96 / 72 = 8 pixels, stored as 512.
    EXPECT_EQ(Face->available_sizes[0].y_ppem, 8 * 64) << "6 points at 96 dpi are 8 pixels";
    // The default glyph takes index 0, which moves the characters to 1 to 224.
    EXPECT_EQ(Face->num_glyphs, 225) << "224 characters and the default glyph";
}

TEST_F(TopazFreeType, ReadsTheSameHeaderFields) {
    FT_WinFNT_HeaderRec h{};
    ASSERT_EQ(FT_Get_WinFNT_Header(Face, &h), 0);
    EXPECT_EQ(h.version, 0x200);
    // The size of the font resource, not of the 3248-byte file around it.
    EXPECT_EQ(h.file_size, 2832u);
    // Bit 0 would mark a vector font.
    EXPECT_EQ(h.file_type & 1, 0) << "raster";
    EXPECT_EQ(h.nominal_point_size, 6);
    EXPECT_EQ(h.vertical_resolution, 96);
    EXPECT_EQ(h.horizontal_resolution, 96);
    EXPECT_EQ(h.ascent, 7);
    EXPECT_EQ(h.internal_leading, 0);
    EXPECT_EQ(h.external_leading, 0);
    EXPECT_EQ(h.italic + h.underline + h.strike_out, 0);
    EXPECT_EQ(h.weight, 400);
    EXPECT_EQ(h.charset, FT_WinFNT_ID_CP1252);
    EXPECT_EQ(h.pixel_width, 8);
    EXPECT_EQ(h.pixel_height, 8);
    EXPECT_EQ(h.first_char, 32);
    EXPECT_EQ(h.last_char, 255);
    EXPECT_EQ(h.default_char, 0) << "relative to the first character: 32";
}

TEST_F(TopazFreeType, AgreesWithTheFontLayerOnEveryGlyphBitmap) {
    const std::optional<std::vector<TRasterFace>> ours = ReadFonFile(test::ReadBytes(test::TopazPath()));
    ASSERT_TRUE(ours);
    const TRasterFace& face = ours->front();
    // A bitmap strike has to be selected before its glyphs can be loaded; index 0 is the single
    // one here.
    ASSERT_EQ(FT_Select_Size(Face, 0), 0);
    // A raster font's one charmap maps the code page's byte values; FreeType leaves it unselected.
    ASSERT_EQ(Face->num_charmaps, 1);
    ASSERT_EQ(FT_Set_Charmap(Face, Face->charmaps[0]), 0);
    // The counter is wider than a byte, so it can pass 255 and end the loop.
    for (FT_ULong code = 32; code <= 255; ++code) {
        const FT_UInt index = FT_Get_Char_Index(Face, code);
        // Code 32 is glyph 1 and code 255 glyph 224. Index 0 would mean that the charmap lacks the
        // code.
        ASSERT_EQ(index, code - 31) << code;
        ASSERT_EQ(FT_Load_Glyph(Face, index, FT_LOAD_DEFAULT), 0) << code;
        const FT_Bitmap& bm = Face->glyph->bitmap;
        ASSERT_EQ(Face->glyph->format, FT_GLYPH_FORMAT_BITMAP);
        ASSERT_EQ(bm.pixel_mode, FT_PIXEL_MODE_MONO);
        ASSERT_EQ(bm.width, 8u) << code;
        ASSERT_EQ(bm.rows, 8u) << code;
        EXPECT_EQ(Face->glyph->advance.x, 8 * 64) << code;
        const TRasterGlyph& g = face.GlyphFor(static_cast<uint8_t>(code));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Rows lie pitch bytes apart, with the leftmost pixel in the highest bit: x = 0
                // shifts by 7, x = 7 by 0.
                const bool theirs = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
                // Not fatal, so one run lists all differing pixels of a glyph.
                EXPECT_EQ(theirs, face.Ink(g, x, y)) << "code " << code << " pixel " << x << "," << y;
            }
    }
}

} // namespace
} // namespace qv
