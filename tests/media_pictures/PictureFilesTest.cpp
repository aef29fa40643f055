// The nine picture files: header fields, palettes, transparency, determinism, and a second reader.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "tests/media_pictures/MediaFiles.h"

namespace qv::test {
namespace {

// One row of the expected-value table. HeightField is the signed number stored in the header, so a
// negative value marks rows stored top first. TrailingBytes counts what follows the last padded
// row: BALLANIM has 118 + 800 * 114 = 91318 bytes of header and pixels, and 2 more make 91320.
struct TFileFacts {
    const char* Name;
    int32_t Width, HeightField;
    uint32_t PaletteEntries, PixelOffset, FileBytes, TrailingBytes;
    bool Transparent;
};

// Every number the show's loader and sprite code rely on.
constexpr TFileFacts Files[] = {
    {"BALLANIM.bmp", 798, 114, 16, 118, 91320, 2, true},
    {"BIGLOGO.bmp", 624, 185, 256, 1078, 116520, 2, true},
    {"BACKGROUND.bmp", 640, 480, 256, 1078, 308278, 0, false},
    {"BALLSHRINK.bmp", 798, 114, 16, 118, 91320, 2, true},
    {"BIGFONT.bmp", 2520, 81, 212, 902, 205024, 2, true},
    {"C64RULES.bmp", 640, -480, 256, 1078, 308280, 2, false},
    {"SC_LOGO.bmp", 240, 81, 256, 1078, 20518, 0, true},
    {"SC_DILDO.bmp", 180, 81, 256, 1078, 15658, 0, true},
    {"SC_GRUFFO.bmp", 120, 81, 92, 422, 10144, 2, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TFileFacts. Without it a failure would show the row as raw bytes.
void PrintTo(const TFileFacts& f, std::ostream* os) {
    *os << f.Name;
}

class PictureFile : public ::testing::TestWithParam<TFileFacts> {};

TEST_P(PictureFile, HeaderMatchesTheTable) {
    const TFileFacts& f = GetParam();
    const std::vector<uint8_t> b = ReadMedia(f.Name);
    // Fatal, because the vector indexing below is unchecked and a shorter file would be read past
    // its end.
    ASSERT_EQ(b.size(), f.FileBytes);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), f.FileBytes) << "file size field";
    EXPECT_EQ(Le32(b, 6), 0u) << "reserved words";
    EXPECT_EQ(Le32(b, 10), f.PixelOffset);
    EXPECT_EQ(Le32(b, 14), 40u) << "information header size";
    EXPECT_EQ(int32_t(Le32(b, 18)), f.Width);
    // The cast brings back the sign: C64RULES stores 0xFFFFFE20, which is -480.
    EXPECT_EQ(int32_t(Le32(b, 22)), f.HeightField);
    EXPECT_EQ(Le16(b, 26), 1) << "planes";
    EXPECT_EQ(Le16(b, 28), 8) << "bits per pixel";
    EXPECT_EQ(Le32(b, 30), 0u) << "compression";
    // The format lets 0 stand for the full 256 colours, but here the count must be written out.
    EXPECT_EQ(Le32(b, 46), f.PaletteEntries) << "colours used";
    EXPECT_EQ(14 + 40 + 4 * f.PaletteEntries, f.PixelOffset) << "the palette fills the gap to the pixels";
    // Rows are padded to a multiple of four bytes: 798 becomes (798 + 3) & ~3 = 800. The absolute
    // value makes the row count independent of the stored row order.
    const uint32_t stride = (uint32_t(f.Width) + 3) & ~3u, rows = uint32_t(std::abs(f.HeightField));
    EXPECT_EQ(f.FileBytes - f.PixelOffset - stride * rows, f.TrailingBytes) << "bytes after the pixel data";
    // The fourth byte of an entry is reserved. Entries start at 14 + 40 = 54, so with 16 entries
    // the last byte read is 54 + 60 + 3 = 117, just before the pixels at 118.
    for (uint32_t i = 0; i < f.PaletteEntries; ++i)
        EXPECT_EQ(b[54 + 4 * i + 3], 0) << "palette entry " << i;
}

// Transparent pictures: black is exactly the skipped colour at 16 bits per pixel. No other colour
// may turn black on the way (that pixel would vanish), and the black entries said to be unused are.
TEST_P(PictureFile, BlackIsTransparentAndNothingElseTurnsBlack) {
    const TFileFacts& f = GetParam();
    const TBitmap8 bmp = LoadPicture(f.Name);
    ASSERT_EQ(bmp.Palette.size(), f.PaletteEntries);
    std::set<uint8_t> used(bmp.Pixels.begin(), bmp.Pixels.end());
    // The loop below pairs s.Data()[i] with bmp.Pixels[i], which relies on both having the same
    // row order and no padding between rows.
    const TSurface16 s = ToSurface16(bmp);
    // The start picture is drawn opaque, so its darkest greys may well be black on the display.
    const bool mustStayVisible = std::string(f.Name) != "C64RULES.bmp";
    size_t black = 0;
    for (size_t i = 0; i < bmp.Pixels.size(); ++i) {
        // Judged by colour rather than by index, so a black entry anywhere in the palette counts.
        // A dark colour that is not pure black can still become 0 when its channels are cut to 5,
        // 6 and 5 bits, and that is what the assertion catches.
        const bool pure = IsBlack(bmp.Palette[bmp.Pixels[i]]);
        black += pure;
        if (!pure && mustStayVisible) {
            ASSERT_NE(s.Data()[i], 0)
                << f.Name << ": a near-black pixel at " << i % bmp.Width << "," << i / bmp.Width;
        }
    }
    if (f.Transparent) {
        EXPECT_TRUE(IsBlack(bmp.Palette[0])) << "entry 0 is the transparent black";
        EXPECT_GT(black, 0u) << "a transparent picture has a transparent surround";
        // More than a twentieth must be visible: of BALLANIM's 798 * 114 = 90972 pixels, over
        // 4548.
        EXPECT_GT(bmp.Pixels.size() - black, bmp.Pixels.size() / 20) << "and something to show";
    } else if (std::string(f.Name) == "BACKGROUND.bmp") {
        EXPECT_EQ(black, 0u) << "the background has no black pixel";
    }
    // Only the two named files have a black tail in their palettes. The value 256 leaves the loop
    // below empty for the others, which also keeps it from indexing past shorter palettes such as
    // BIGFONT's 212 entries.
    const uint32_t firstUnused = std::string(f.Name) == "SC_LOGO.bmp"    ? 128
                                 : std::string(f.Name) == "SC_DILDO.bmp" ? 92
                                                                         : 256;
    for (uint32_t i = firstUnused; i < 256; ++i) {
        EXPECT_TRUE(IsBlack(bmp.Palette[i])) << "entry " << i;
        EXPECT_EQ(used.count(uint8_t(i)), 0u) << "entry " << i << " is used";
    }
}

// A second, independent reader must see the same picture as ours, whatever the row order.
TEST_P(PictureFile, SdlReadsTheSamePixels) {
    const TFileFacts& f = GetParam();
    const TBitmap8 ours = LoadPicture(f.Name);
    SDL_Surface* sdl = SDL_LoadBMP((std::string(QV_MEDIA_DIR) + "/" + f.Name).c_str());
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    EXPECT_EQ(sdl->w, ours.Width);
    EXPECT_EQ(sdl->h, ours.Height);
    // The loop below takes one byte per pixel as a palette index, so both the depth and the
    // palette must be right before it runs.
    ASSERT_EQ(sdl->format->BitsPerPixel, 8);
    ASSERT_NE(sdl->format->palette, nullptr);
    size_t differ = 0;
    for (int32_t y = 0; y < ours.Height; ++y)
        for (int32_t x = 0; x < ours.Width; ++x) {
            // SDL may pad its rows, so the row start comes from pitch and not from the width.
            const uint8_t index = static_cast<const uint8_t*>(sdl->pixels)[y * sdl->pitch + x];
            const SDL_Color c = sdl->format->palette->colors[index];
            // Colours are compared, not indices. TColor keeps red in the low byte, so r 1, g 2, b
            // 3 becomes 0x030201. Mismatches are counted to give one failure instead of one per
            // pixel.
            differ += TColor(c.r | (c.g << 8) | (c.b << 16)) != ours.ColorAt(x, y);
        }
    EXPECT_EQ(differ, 0u);
    SDL_FreeSurface(sdl);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the extension is cut
// off at the dot: SC_LOGO.bmp runs as SC_LOGO. The results must stay unique.
INSTANTIATE_TEST_SUITE_P(Media, PictureFile, ::testing::ValuesIn(Files), [](const auto& info) {
    return std::string(info.param.Name).substr(0, std::string(info.param.Name).find('.'));
});

// Two runs of the generator give the same bytes, and those of the build's media folder.
TEST(PictureGenerator, IsDeterministic) {
    // The icon is listed here as well, though it has no row in Files.
    const char* names[] = {"BALLANIM.bmp", "BIGLOGO.bmp", "BACKGROUND.bmp", "BALLSHRINK.bmp", "BIGFONT.bmp",
                           "C64RULES.bmp", "SC_LOGO.bmp", "SC_DILDO.bmp",   "SC_GRUFFO.bmp",  "MAINICON.ico"};
    std::string dirs[2];
    for (std::string& dir : dirs) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv_pictures_XXXXXX").string();
        // mkdtemp creates the folder and overwrites the six X characters in place, so it needs a
        // writable buffer, and pattern holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The quotes keep a path with spaces in one argument.
        ASSERT_EQ(std::system((std::string("\"") + QV_GEN_PICTURES + "\" \"" + dir + "\"").c_str()), 0);
    }
    for (const char* name : names) {
        const std::vector<uint8_t> a = ReadMedia(name, dirs[0]), b = ReadMedia(name, dirs[1]);
        // Two empty results would compare equal, so emptiness is ruled out first.
        ASSERT_FALSE(a.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps the bytes of both files out of the failure message.
        EXPECT_TRUE(a == b) << name << " differs between two runs";
        EXPECT_TRUE(a == ReadMedia(name)) << name << " differs from the build's copy";
    }
    for (const std::string& dir : dirs)
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qv::test
