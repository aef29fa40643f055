// The .fon reader on small files made by the test: what it reads, and what it refuses.
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/platform_font/TestFon.h"

namespace qv {
namespace {

using test::TFonLayout;
using test::TTestFace;

// The glyph of code as '#'/'.' rows, read back from the face.
std::vector<std::string> GlyphRows(const TRasterFace& face, uint8_t code) {
    // Rows are cut to this glyph's own width, so comparing the returned strings also catches a
    // wrong width or height, not only wrong pixels.
    const TRasterGlyph& g = face.GlyphFor(code);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < face.PixHeight; ++y) {
        std::string row;
        for (int32_t x = 0; x < g.Width; ++x)
            row += face.Ink(g, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Compares the face field by field with the description it was written from. The expected ascent
// is the height less one because WriteFnt stores exactly that. An ASSERT in here leaves only this
// helper, so the calling test carries on after a failure.
void ExpectFaceMatches(const TRasterFace& face, const TTestFace& source) {
    EXPECT_EQ(face.FaceName, source.Name);
    EXPECT_EQ(face.Version, source.Version);
    EXPECT_EQ(face.PointSize, source.Points);
    EXPECT_EQ(face.PixHeight, source.Height());
    EXPECT_EQ(face.Ascent, source.Height() - 1);
    EXPECT_EQ(face.FirstChar, source.FirstChar);
    EXPECT_EQ(face.LastChar, source.LastChar());
    // For TinyFace the file holds 'B' - 'A' = 1, and the reader must add the first character again
    // to give 66.
    EXPECT_EQ(face.DefaultChar, source.DefaultChar) << "stored relative to the first character";
    EXPECT_EQ(face.IsFixedPitch(), !source.VariablePitch);
    // The loop below indexes by the source's glyph count, so a differing count has to stop the
    // helper first.
    ASSERT_EQ(face.Glyphs.size(), source.Glyphs.size());
    for (size_t i = 0; i < source.Glyphs.size(); ++i)
        EXPECT_EQ(GlyphRows(face, static_cast<uint8_t>(source.FirstChar + i)), source.Glyphs[i])
            << "glyph " << i;
}

// The versions differ in layout: 2.00 has a 118-byte header and 4-byte table entries with 16-bit
// offsets, 3.00 has 148 bytes and 6-byte entries with 32-bit offsets. The same face must come out
// of both.
TEST(FonReader, ReadsEveryFieldAndGlyphOfBothVersions) {
    for (const uint16_t version : {0x200, 0x300}) {
        // Names the version in failures reported from inside ExpectFaceMatches, which cannot tell
        // which round it serves.
        SCOPED_TRACE(version);
        TTestFace tiny = test::TinyFace();
        tiny.Version = version;
        const std::optional<std::vector<TRasterFace>> faces = ReadFonFile(test::WriteFon({tiny}));
        ASSERT_TRUE(faces);
        ASSERT_EQ(faces->size(), 1u);
        ExpectFaceMatches(faces->front(), tiny);
    }
}

// The two faces differ in name, size, pitch and code range, so swapped or mixed resources would
// fail the comparison.
TEST(FonReader, ReadsSeveralFacesInResourceOrderAndAnyShift) {
    TTestFace other;
    other.Name = "Tiny Bold";
    other.Points = 12;
    // Four glyphs from 252 end at 255, the largest code a byte holds. A reader that counted codes
    // in 8 bits would wrap to 0 here.
    other.FirstChar = 252; // up to the top of the code range
    other.DefaultChar = 255;
    other.VariablePitch = false;
    other.PixWidth = 3;
    other.Glyphs = {{"##.", "##."}, {"#.#", ".#."}, {"...", "###"}, {"#.#", "#.#"}};
    // The shift sets the unit of all resource offsets and lengths: 1, 2, 16 and 512 bytes. With 0
    // nothing is padded; with 9 long runs of zeros follow each font.
    for (const uint16_t shift : {0, 1, 4, 9}) {
        SCOPED_TRACE(shift);
        const std::optional<std::vector<TRasterFace>> faces =
            ReadFonFile(test::WriteFon({test::TinyFace(), other}, shift));
        ASSERT_TRUE(faces);
        ASSERT_EQ(faces->size(), 2u);
        ExpectFaceMatches((*faces)[0], test::TinyFace());
        ExpectFaceMatches((*faces)[1], other);
    }
}

// A bare resource starts with its version word, bytes 0x00 0x02, where ReadFonFile wants 'M' 'Z'.
// The two entry points are therefore not interchangeable.
TEST(FonReader, ReadsABareFontResource) {
    const std::optional<TRasterFace> face = ReadFntResource(test::WriteFnt(test::TinyFace()));
    ASSERT_TRUE(face);
    ExpectFaceMatches(*face, test::TinyFace());
    EXPECT_FALSE(ReadFonFile(test::WriteFnt(test::TinyFace()))) << "a .fon file is an executable";
}

// Both sides of the limit are tried: 256 fonts are read in full, and one more refuses the whole
// file instead of dropping the surplus font.
TEST(FonReader, TheFontCountIsCappedAt256) {
    const std::vector<TTestFace> many(256, test::TinyFace());
    const std::optional<std::vector<TRasterFace>> faces = ReadFonFile(test::WriteFon(many));
    ASSERT_TRUE(faces);
    EXPECT_EQ(faces->size(), 256u);
    EXPECT_FALSE(ReadFonFile(test::WriteFon(std::vector<TTestFace>(257, test::TinyFace()))));
}

TEST(FonReader, GlyphsSharingTheirBitsCannotInflateBeyondTheBudget) {
    // One glyph of 1024 by 1024 pixels (128 KiB of bits) and 63 narrow ones is a valid font.
    TTestFace f = test::TinyFace();
    // The first glyph alone takes 1024 * 1024 / 8 = 131072 bytes, so the offsets of the glyphs
    // after it do not fit the 16 bits of version 2.00.
    f.Version = 0x300; // 32-bit glyph offsets
    f.Glyphs.assign(64, std::vector<std::string>(1024, "#"));
    f.Glyphs[0].assign(1024, std::string(1024, '#'));
    test::TFntLayout layout;
    std::vector<uint8_t> fnt = test::WriteFnt(f, &layout);
    // The honest font must be accepted first, otherwise the refusal below could come from its
    // height, its width or its glyph count.
    ASSERT_TRUE(ReadFntResource(fnt));
    // Now every glyph claims the first one's width and bits: 64 Mi pixels from 130 KiB of file.
    for (size_t i = 1; i < 64; ++i)
        std::copy_n(fnt.begin() + layout.Table, layout.EntrySize,
                    fnt.begin() + layout.Table + i * layout.EntrySize);
    // Every offset and width is valid by itself and lies inside the resource. Only the sum over
    // all glyphs, 64 * 1024 * 1024 pixels, gives a reason to refuse, so the reader has to limit
    // the total it unpacks.
    EXPECT_FALSE(ReadFntResource(fnt));
}

// One way to spoil a good file. Corrupt edits the bytes in place and finds its target through the
// layout recorded by WriteFon, so it keeps working when the writer moves a field.
struct TMalformed {
    const char* Name;
    std::function<void(std::vector<uint8_t>&, const TFonLayout&)> Corrupt;
};

// Field offsets inside a font resource.
constexpr size_t FVersion = 0, FSize = 2, FType = 66, FPixWidth = 86, FPixHeight = 88, FPitch = 90,
                 FMaxWidth = 93, FFirst = 95, FLast = 96, FDefault = 97, FBreak = 98, FFace = 105;

// Each entry is applied to a fresh copy of the same file: one TinyFace of version 2.00, written
// with shift 4. Its resource is 163 bytes long and padded to 176, and many values below are chosen
// against these sizes.
const TMalformed MalformedFiles[] = {
    {"not an MZ executable", [](auto& b, auto&) { b[0] = 'X'; }},
    {"e_lfanew past the end", [](auto& b, auto&) { test::Put32(b, 0x3C, static_cast<uint32_t>(b.size())); }},
    {"e_lfanew near 4 GiB", [](auto& b, auto&) { test::Put32(b, 0x3C, 0xFFFFFFF0u); }},
    {"not an NE header", [](auto& b, auto& l) { b[l.Ne] = 'P'; }},
    {"resource table past the end", [](auto& b, auto& l) { test::Put16(b, l.Ne + 0x24, 0xFFFF); }},
    {"alignment shift 17", [](auto& b, auto& l) { test::Put16(b, l.ResourceTable, 17); }},
    {"alignment shift 0xFFFF", [](auto& b, auto& l) { test::Put16(b, l.ResourceTable, 0xFFFF); }},
    {"absurd resource count", [](auto& b, auto& l) { test::Put16(b, l.FontType + 2, 0xFFFF); }},
    {"font offset past the end", [](auto& b, auto& l) { test::Put16(b, l.FontEntries[0], 0xFFFF); }},
    {"font length past the end", [](auto& b, auto& l) { test::Put16(b, l.FontEntries[0] + 2, 0xFFFF); }},
    {"font length zero", [](auto& b, auto& l) { test::Put16(b, l.FontEntries[0] + 2, 0); }},
    {"directory offset past the end", [](auto& b, auto& l) { test::Put16(b, l.DirEntry, 0xFFFF); }},
    {"no font directory", [](auto& b, auto& l) { test::Put16(b, l.DirType, 0x800F); }},
    {"no font resource", [](auto& b, auto& l) { test::Put16(b, l.FontType, 0x800F); }},
    {"directory counts another number of fonts", [](auto& b, auto& l) { test::Put16(b, l.FontDir, 2); }},
    {"directory names a font that is not there", [](auto& b, auto& l) { test::Put16(b, l.FontDir + 2, 7); }},
    {"directory face name without terminator",
     [](auto& b, auto& l) { std::fill(b.begin() + l.DirFaceName, b.begin() + l.DirEnd, 'x'); }},
    {"font version 1.00", [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + FVersion, 0x100); }},
    {"font size past the resource",
     [](auto& b, auto& l) {
         // The last resource runs to the end of the file, so this size is exactly one byte more
         // than there is.
         test::Put32(b, l.Fonts[0] + FSize, static_cast<uint32_t>(b.size() - l.Fonts[0] + 1));
     }},
    {"font size smaller than its header", [](auto& b, auto& l) { test::Put32(b, l.Fonts[0] + FSize, 100); }},
    {"vector font", [](auto& b, auto& l) { b[l.Fonts[0] + FType] |= 1; }},
    {"zero height", [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + FPixHeight, 0); }},
    {"absurd height", [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + FPixHeight, 2000); }},
    {"fixed pitch of zero width",
     [](auto& b, auto& l) {
         // The writer stores pitch 0x21 for this face. Clearing bit 0 leaves 0x20, a fixed pitch,
         // for which the width of zero is no longer acceptable.
         b[l.Fonts[0] + FPitch] &= 0xFE;
         test::Put16(b, l.Fonts[0] + FPixWidth, 0);
     }},
    {"variable pitch of zero maximum width",
     [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + FMaxWidth, 0); }},
    {"first character above the last",
     [](auto& b, auto& l) { b[l.Fonts[0] + FFirst] = b[l.Fonts[0] + FLast] + 1; }},
    {"default character outside the range", [](auto& b, auto& l) { b[l.Fonts[0] + FDefault] = 4; }},
    {"break character outside the range", [](auto& b, auto& l) { b[l.Fonts[0] + FBreak] = 200; }},
    {"character table past the end", [](auto& b, auto& l) { b[l.Fonts[0] + FLast] = 'Z'; }},
    {"face offset past the end",
     [](auto& b, auto& l) { test::Put32(b, l.Fonts[0] + FFace, static_cast<uint32_t>(l.Fnt[0].Size)); }},
    {"face name without terminator",
     [](auto& b, auto& l) {
         // The fill stops at dfSize, and the 13 padding bytes behind it are still zero. A reader
         // that searched for the terminator beyond dfSize would find one there and accept the
         // name.
         std::fill(b.begin() + l.Fonts[0] + l.Fnt[0].Face, b.begin() + l.Fonts[0] + l.Fnt[0].Size, 'x');
     }},
    {"empty face name", [](auto& b, auto& l) { b[l.Fonts[0] + l.Fnt[0].Face] = 0; }},
    {"glyph offset past the end",
     [](auto& b, auto& l) {
         // This is the third table entry, 'C': 2 * 4 skips two entries and + 2 skips the width.
         // The glyph needs 8 bytes, but from offset 162 only one is left before the end at 163.
         test::Put16(b, l.Fonts[0] + l.Fnt[0].Table + 2 * 4 + 2, static_cast<uint32_t>(l.Fnt[0].Size - 1));
     }},
    {"glyph width past the end",
     [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + l.Fnt[0].Table + 2 * 4, 300); }},
    {"absurd glyph width", [](auto& b, auto& l) { test::Put16(b, l.Fonts[0] + l.Fnt[0].Table, 0xFFFF); }},
};

// The untouched file must be readable, so that each refusal can be put down to the one change
// made.
TEST(FonReader, RefusesEveryMalformedFile) {
    TFonLayout layout;
    const std::vector<uint8_t> good = test::WriteFon({test::TinyFace()}, 4, &layout);
    ASSERT_TRUE(ReadFonFile(good));
    for (const TMalformed& m : MalformedFiles) {
        std::vector<uint8_t> bad = good;
        m.Corrupt(bad, layout);
        // Catches an entry that writes back the value already there, which would test nothing.
        ASSERT_NE(bad, good) << m.Name;
        EXPECT_FALSE(ReadFonFile(bad)) << m.Name;
    }
}

// Each value replaces the writer's default flags 0x12, and the face is otherwise the readable
// TinyFace.
TEST(FonReader, RefusesColourGlyphsOfVersion3) {
    TTestFace colour = test::TinyFace();
    colour.Version = 0x300;
    for (const uint32_t flags : {0x20u, 0x40u, 0x80u}) {
        colour.Flags = flags;
        EXPECT_FALSE(ReadFntResource(test::WriteFnt(colour))) << flags;
    }
}

// Shift 0 leaves no padding, so the last byte is the terminator of the second face name and even a
// cut of one byte loses data. The loop stops short of the full size, which is a valid file.
TEST(FonReader, RefusesTheFileTruncatedAnywhere) {
    for (const uint16_t version : {0x200, 0x300}) {
        TTestFace tiny = test::TinyFace();
        tiny.Version = version;
        const std::vector<uint8_t> good = test::WriteFon({tiny, tiny}, 0);
        for (size_t n = 0; n < good.size(); ++n)
            EXPECT_FALSE(ReadFonFile(std::span(good).first(n)))
                << "version " << version << ", " << n << " bytes";
    }
}

TEST(FonReader, CorruptedFilesAreRefusedOrGiveConsistentFaces) {
    // Under the sanitizers this also shows that no corruption makes the reader touch memory
    // outside the input.
    const std::vector<uint8_t> good = test::WriteFon({test::TinyFace(), test::TinyFace()}, 2);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(12345);
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bad = good;
        // One to four bytes are overwritten. A position may be hit twice or get its old value
        // back, so a round can leave the file valid, and acceptance is no error here.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bad[random() % bad.size()] = static_cast<uint8_t>(random());
        const std::optional<std::vector<TRasterFace>> faces = ReadFonFile(bad);
        if (!faces) {
            ++refused;
            continue;
        }
        for (const TRasterFace& f : *faces)
            ASSERT_TRUE(test::FaceIsConsistent(f)) << "round " << round;
    }
    // Shows that the rounds did reach the reader's checks; with no refusal at all the loop would
    // prove little.
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace qv
