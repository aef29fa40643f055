// The generated topaz.fon: every stated figure read straight from its bytes, the project's reader
// agreeing with them, and the generator giving the same bytes on every run.
#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/media_font/TopazMedia.h"

namespace qv {
namespace {

using test::U16;
using test::U32;

// The resource table as stored: per type, its id and its entries' offsets and lengths in bytes.
struct TStoredResource {
    uint16_t Type, Id;
    uint32_t Offset, Length;
};

// Walks the NE resource table with checked reads, so a truncated file throws instead of reading
// past the end. Each type block is a type id, a count and 4 more bytes, then 12-byte entries
// holding offset, length, flags and id. Offsets and lengths are stored in units of 1 << shift:
// with a shift of 4, a stored 177 means 2832 bytes.
std::vector<TStoredResource> StoredResources(const std::vector<uint8_t>& b, uint32_t& shift) {
    // The word at 0x24 of the NE header is relative to that header, hence the added 128.
    const size_t table = 128 + U16(b, 128 + 0x24);
    shift = U16(b, table);
    std::vector<TStoredResource> out;
    // A type id of zero closes the table; no count of types is stored.
    for (size_t at = table + 2; U16(b, at) != 0;) {
        const uint16_t type = U16(b, at), count = U16(b, at + 2);
        at += 8;
        for (uint16_t i = 0; i < count; ++i, at += 12)
            out.push_back({type, U16(b, at + 6), static_cast<uint32_t>(U16(b, at)) << shift,
                           static_cast<uint32_t>(U16(b, at + 2)) << shift});
    }
    return out;
}

class TopazFile : public ::testing::Test {
  protected:
    // Read afresh for each test, since gtest builds a new fixture object every time. A file that
    // cannot be opened leaves this empty.
    std::vector<uint8_t> Bytes = test::ReadBytes(test::TopazPath());
};

TEST_F(TopazFile, IsAnNeExecutableOfTheStatedSizeWithOneDirectoryAndOneFont) {
    // Must be fatal: the plain [] reads below have no bounds check of their own.
    ASSERT_EQ(Bytes.size(), 3248u);
    EXPECT_EQ(Bytes[0], 'M');
    EXPECT_EQ(Bytes[1], 'Z');
    EXPECT_EQ(U32(Bytes, 0x3C), 128u) << "e_lfanew";
    EXPECT_EQ(Bytes[128], 'N');
    EXPECT_EQ(Bytes[129], 'E');

    uint32_t shift = 0;
    const std::vector<TStoredResource> resources = StoredResources(Bytes, shift);
    // A 16-bit value shifted by at most 16 still fits the 32-bit offsets and lengths.
    EXPECT_LE(shift, 16u);
    ASSERT_EQ(resources.size(), 2u);
    // The high bit marks a numeric id rather than a name, so 0x8007 is type 7 and 0x8008 is type
    // 8.
    EXPECT_EQ(resources[0].Type, 0x8007) << "font directory";
    EXPECT_EQ(resources[1].Type, 0x8008) << "font";
    EXPECT_EQ(resources[1].Id, 0x8001);
    EXPECT_EQ(resources[1].Length, 2832u);
    // The font therefore starts at 3248 - 2832 = 416.
    EXPECT_EQ(resources[1].Offset + resources[1].Length, Bytes.size()) << "the font ends the file";
    // An inequality, because padding may lie between the two resources.
    EXPECT_LE(resources[0].Offset + resources[0].Length, resources[1].Offset);
}

TEST_F(TopazFile, TheModuleDescriptionIsTheFirstNonResidentName) {
    // Unlike the resource table's offset, this one counts from the start of the file, so 128 is
    // added to find the field but not to its value.
    const size_t names = U32(Bytes, 128 + 0x2C);
    const size_t length = Bytes.at(names);
    EXPECT_EQ(std::string(Bytes.begin() + names + 1, Bytes.begin() + names + 1 + length),
              "FONTRES 100,96,96:Topaz 6");
    EXPECT_EQ(U16(Bytes, names + 1 + length), 0) << "ordinal";
    // The entry takes a length byte, 25 characters and a 2-byte ordinal, 28 bytes in all.
    EXPECT_GE(U16(Bytes, 128 + 0x20), length + 3) << "ne_cbnrestab covers it";
}

TEST_F(TopazFile, TheFontHeaderHoldsEveryStatedField) {
    uint32_t shift = 0;
    const size_t f = StoredResources(Bytes, shift).at(1).Offset;
    struct TField {
        const char* Name;
        size_t Offset, Size;
        uint32_t Value;
    };
    // The header is packed, with words at odd offsets such as dfWeight at 83, so fields are read
    // by offset and not through a struct. Default and break characters are stored relative to
    // dfFirstChar, which makes character 32 a 0.
    const TField fields[] = {
        {"dfVersion", 0, 2, 0x0200},
        {"dfSize", 2, 4, 2832},
        {"dfType (raster)", 66, 2, 0},
        {"dfPoints", 68, 2, 6},
        {"dfVertRes", 70, 2, 96},
        {"dfHorizRes", 72, 2, 96},
        {"dfAscent", 74, 2, 7},
        {"dfInternalLeading", 76, 2, 0},
        {"dfExternalLeading", 78, 2, 0},
        {"dfItalic", 80, 1, 0},
        {"dfUnderline", 81, 1, 0},
        {"dfStrikeOut", 82, 1, 0},
        {"dfWeight", 83, 2, 400},
        {"dfCharSet (ANSI)", 85, 1, 0},
        {"dfPixWidth", 86, 2, 8},
        {"dfPixHeight", 88, 2, 8},
        {"dfAvgWidth", 91, 2, 8},
        {"dfMaxWidth", 93, 2, 8},
        {"dfFirstChar", 95, 1, 32},
        {"dfLastChar", 96, 1, 255},
        {"dfDefaultChar (32 - 32)", 97, 1, 0},
        {"dfBreakChar (32 - 32)", 98, 1, 0},
    };
    for (const TField& d : fields) {
        const uint32_t got = d.Size == 1   ? Bytes.at(f + d.Offset)
                             : d.Size == 2 ? U16(Bytes, f + d.Offset)
                                           : U32(Bytes, f + d.Offset);
        EXPECT_EQ(got, d.Value) << d.Name;
    }
    // Bit 0 set would mean variable pitch; the remaining bits are left unchecked.
    EXPECT_EQ(Bytes.at(f + 90) & 1, 0) << "dfPitchAndFamily: fixed pitch";
    // The face name's offset counts from the start of the font resource, not of the file.
    const size_t face = f + U32(Bytes, f + 105);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Bytes.at(face))), "Topaz");

    // 224 characters and the closing entry, each 8 wide, with 8 bytes of bits apiece.
    const uint32_t bits = U32(Bytes, f + 113);
    // Codes 32 to 255 make 224 entries, and <= takes in the closing one. An entry is a width word
    // and an offset word, 4 bytes from 118 on. One glyph is 8 rows of one byte, so the closing
    // entry points at bits + 1792.
    for (size_t i = 0; i <= 224; ++i) {
        EXPECT_EQ(U16(Bytes, f + 118 + 4 * i), 8) << "width of entry " << i;
        EXPECT_EQ(U16(Bytes, f + 118 + 4 * i + 2), bits + 8 * i) << "offset of entry " << i;
    }
}

TEST_F(TopazFile, TheFontDirectoryDescribesTheFont) {
    uint32_t shift = 0;
    const std::vector<TStoredResource> r = StoredResources(Bytes, shift);
    const size_t dir = r.at(0).Offset, font = r.at(1).Offset;
    EXPECT_EQ(U16(Bytes, dir), 1) << "one font";
    // The directory's ordinal is compared with the high bit set, to match the form the resource
    // table uses for ids.
    EXPECT_EQ(U16(Bytes, dir + 2) | 0x8000, r.at(1).Id) << "its ordinal";
    // 109 bytes reach through the 4-byte dfFace field at 105; the copy starts after the font count
    // and the ordinal, 2 bytes each.
    EXPECT_TRUE(std::equal(Bytes.begin() + dir + 4, Bytes.begin() + dir + 4 + 109, Bytes.begin() + font))
        << "the header fields up to dfFace";
    // An empty device name is a lone zero byte, which puts the face name at 114.
    EXPECT_EQ(Bytes.at(dir + 4 + 113), 0) << "no device name";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Bytes.at(dir + 4 + 114))), "Topaz");
}

TEST_F(TopazFile, TheFontLayerReadsTheStatedFace) {
    const std::optional<std::vector<TRasterFace>> faces = ReadFonFile(Bytes);
    ASSERT_TRUE(faces);
    ASSERT_EQ(faces->size(), 1u);
    const TRasterFace& f = faces->front();
    EXPECT_EQ(f.FaceName, "Topaz");
    EXPECT_EQ(f.PointSize, 6);
    EXPECT_EQ(f.VertRes, 96);
    EXPECT_EQ(f.HorizRes, 96);
    EXPECT_EQ(f.PixHeight, 8);
    EXPECT_EQ(f.PixWidth, 8);
    EXPECT_TRUE(f.IsFixedPitch());
    EXPECT_EQ(f.Ascent, 7);
    EXPECT_EQ(f.InternalLeading + f.ExternalLeading, 0);
    EXPECT_EQ(f.Weight, 400);
    EXPECT_FALSE(f.Italic || f.Underline || f.StrikeOut);
    EXPECT_EQ(f.CharSet, 0);
    EXPECT_EQ(f.FirstChar, 32);
    EXPECT_EQ(f.LastChar, 255);
    // The reader gives the absolute code, where the file holds 0 relative to the first character.
    EXPECT_EQ(f.DefaultChar, 32);
    ASSERT_EQ(f.Glyphs.size(), 224u);
    for (const TRasterGlyph& g : f.Glyphs)
        EXPECT_EQ(g.Width, 8);
}

TEST_F(TopazFile, InstalledItServesTheStatusLinesAtItsOwnCellSize) {
    TFontTable table;
    ASSERT_EQ(table.AddFile(test::TopazPath()), 1);
    // The 10 asked for is neither the face's 6 points nor its 8 pixels, so the widths below also
    // show that the face is not stretched to the request.
    const std::shared_ptr<const TRasterFace> face = table.Find("Topaz", 10);
    ASSERT_NE(face, SubstituteFace());
    const std::string longest = "SFX: off, MUSIC: " + std::string(61, 'x');
    // 17 characters of prefix and 61 of filler make 78, and 78 * 8 = 624.
    EXPECT_EQ(MeasureRasterText(*face, longest).Width, 624) << "78 characters, unscaled";
    EXPECT_EQ(MeasureRasterText(*face, "Exit with Escape or Spacebar.").Height, 8);
    // The explicit length 4 is needed: built from the pointer alone, the string would end at its
    // leading zero byte. Four cells of 8 give 32.
    EXPECT_EQ(MeasureRasterText(*face, std::string("\0 \xB7 ", 4)).Width, 32)
        << "code 0 measured as the space";
}

TEST(TopazGenerator, WritesTheSameBytesOnEveryRun) {
    namespace fs = std::filesystem;
    // The random suffix keeps test runs going on at the same time out of each other's directories.
    const fs::path base =
        fs::temp_directory_path() / ("qv_gen_font_" + std::to_string(std::random_device{}()));
    std::vector<std::vector<uint8_t>> runs;
    // Separate directories make the second run start without the first one's output.
    for (const char* run : {"a", "b"}) {
        const fs::path dir = base / run;
        fs::create_directories(dir);
        // The quotes keep paths with spaces in one argument.
        const std::string command = std::string("\"") + QV_GEN_FONT + "\" \"" + dir.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        runs.push_back(test::ReadBytes((dir / "topaz.fon").string()));
        EXPECT_FALSE(fs::exists(dir / "topaz.fon.tmp")) << "no temporary left behind";
    }
    // Both outputs are in memory by now, so a failed comparison below leaves no directory behind.
    fs::remove_all(base);
    // Without the size check, two empty reads would pass as equal.
    ASSERT_EQ(runs[0].size(), 3248u);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], test::ReadBytes(test::TopazPath())) << "the build's media are the generator's output";
}

} // namespace
} // namespace qv
