// The Topaz glyph designs: real shapes for every character the texts use, each character its own
// shape, and the spacing the 8 by 8 cell relies on.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/media_font/TopazMedia.h"

namespace qv {
namespace {

using TShape = std::vector<std::string>; // 8 rows of '#' and '.'

class TopazGlyphs : public ::testing::Test {
  protected:
    // Runs once before the suite's first test. The face is kept in a static member because each
    // test gets its own fixture object.
    static void SetUpTestSuite() {
        const std::optional<std::vector<TRasterFace>> faces = ReadFonFile(test::ReadBytes(test::TopazPath()));
        ASSERT_TRUE(faces);
        Face = faces->front();
    }
    static TRasterFace Face;

    // Draws a glyph as text, so shapes can be compared with ==, serve as map keys and be readable
    // in a failure message. Taking an int lets callers pass both character literals and codes
    // above 127.
    static TShape Shape(int code) {
        const TRasterGlyph& g = Face.GlyphFor(static_cast<uint8_t>(code));
        TShape rows;
        for (int32_t y = 0; y < Face.PixHeight; ++y) {
            std::string row;
            for (int32_t x = 0; x < g.Width; ++x)
                row += Face.Ink(g, x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    static bool Blank(const TShape& s) {
        for (const std::string& row : s)
            if (row.find('#') != std::string::npos) return false;
        return true;
    }
};
TRasterFace TopazGlyphs::Face;

TEST_F(TopazGlyphs, EveryCharacterButTheBlankOnesHasItsOwnShape) {
    // Blank by design: space, the five codes with no character, the no-break space. The soft hyphen
    // shows as the hyphen.
    const std::set<int> blank = {0x20, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xA0};
    // Maps each shape to the first code that has it, so a duplicate can name its twin.
    std::map<TShape, int> owner;
    for (int c = 32; c <= 255; ++c) {
        const TShape s = Shape(c);
        // Blank codes stay out of the map; the second one would otherwise count as a duplicate of
        // the first.
        if (blank.count(c)) {
            EXPECT_TRUE(Blank(s)) << std::hex << c;
            continue;
        }
        if (c == 0xAD) {
            EXPECT_EQ(s, Shape('-'));
            continue;
        }
        EXPECT_FALSE(Blank(s)) << "no shape for " << std::hex << c;
        // emplace leaves an existing entry alone, so on a clash `it` points at the earlier code.
        const auto [it, fresh] = owner.emplace(s, c);
        EXPECT_TRUE(fresh) << std::hex << c << " looks like " << it->second;
    }
}

TEST_F(TopazGlyphs, TheUpperHalfCharactersOfTheTextsHaveRealShapes) {
    struct TCase {
        int Code;
        const char* Name;
        int MinInk; // pixels
    };
    // Lower bounds rather than exact counts: a glyph may be redrawn as long as it does not shrink
    // to a few stray dots.
    const TCase cases[] = {
        {0xB7, "middle dot", 4}, {0xA7, "section sign", 14}, {0xB4, "acute accent", 4},
        {0xDF, "sharp s", 16},   {0xE4, "a umlaut", 16},     {0xFC, "u umlaut", 16},
    };
    for (const TCase& c : cases) {
        int ink = 0;
        for (const std::string& row : Shape(c.Code))
            ink += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_GE(ink, c.MinInk) << c.Name;
    }
    // The middle dot sits at mid height of the lower case, apart from the full stop on the baseline.
    EXPECT_NE(Shape(0xB7), Shape('.'));
    // With an ascent of 7, row 6 is the last one above the baseline, where a full stop would sit.
    EXPECT_EQ(Shape(0xB7)[6], "........");
}

TEST_F(TopazGlyphs, AccentedLowerCaseLettersKeepTheirBaseLetter) {
    struct TCase {
        int Code;
        char Base;
    };
    const TCase cases[] = {{0xE0, 'a'}, {0xE4, 'a'}, {0xE5, 'a'}, {0xE8, 'e'}, {0xE9, 'e'}, {0xF1, 'n'},
                           {0xF6, 'o'}, {0xF9, 'u'}, {0xFC, 'u'}, {0xFD, 'y'}, {0xFF, 'y'}, {0x9A, 's'}};
    for (const TCase& c : cases) {
        const TShape accented = Shape(c.Code), base = Shape(c.Base);
        // Rows 2 to 7 must match the base letter exactly; the accent has just rows 0 and 1 to
        // itself.
        EXPECT_EQ(TShape(accented.begin() + 2, accented.end()), TShape(base.begin() + 2, base.end()))
            << std::hex << c.Code;
        // The two accent rows are joined into 16 characters, so ink in either one is enough.
        EXPECT_NE(accented[0] + accented[1], "................") << "accent of " << std::hex << c.Code;
    }
}

TEST_F(TopazGlyphs, LettersAndDigitsLeaveTheGapColumnAndTheDescenderRowFree) {
    // Lower case only: capitals such as J and Q have to stay above the descender row.
    const std::string descenders = "gjpqy";
    for (int c = 33; c < 127; ++c) {
        if (!std::isalnum(c)) continue;
        const TShape s = Shape(c);
        // Cells are set side by side at 8 pixels, so a free column 7 keeps neighbouring letters
        // from touching.
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(s[y][7], '.') << "column 7 of '" << static_cast<char>(c) << "'";
        // Row 7 is the one row below the baseline.
        if (descenders.find(static_cast<char>(c)) == std::string::npos)
            EXPECT_EQ(s[7], "........") << "row 7 of '" << static_cast<char>(c) << "'";
        else
            EXPECT_NE(s[7], "........") << "descender of '" << static_cast<char>(c) << "'";
    }
}

} // namespace
} // namespace qv
