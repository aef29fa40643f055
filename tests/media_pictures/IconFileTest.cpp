// The window icon: the icon file's layout and the ball it shows on a transparent ground. The
// executables' icon and the desktop's icons: every size with its alpha, the same pictures in both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/media_pictures/MediaFiles.h"

namespace qv::test {
namespace {

TEST(IconFile, LayoutOfHeaderEntryAndImage) {
    const std::vector<uint8_t> b = ReadMedia("MAINICON.ico");
    // 6 bytes of header, 16 of directory entry, 40 of information header, 64 of palette, 512 of
    // colours and 128 of mask. The assertion stops the test before it indexes a short or missing
    // file.
    ASSERT_EQ(b.size(), 766u);
    EXPECT_EQ(Le16(b, 0), 0);
    EXPECT_EQ(Le16(b, 2), 1) << "type: icon";
    EXPECT_EQ(Le16(b, 4), 1) << "one image";
    EXPECT_EQ(b[6], 32);
    EXPECT_EQ(b[7], 32);
    EXPECT_EQ(b[8], 16) << "colours";
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(Le16(b, 10), 1) << "planes";
    EXPECT_EQ(Le16(b, 12), 4) << "bits per pixel";
    EXPECT_EQ(Le32(b, 14), 744u) << "image bytes";
    EXPECT_EQ(Le32(b, 18), 22u) << "image offset";
    EXPECT_EQ(Le32(b, 22), 40u) << "information header";
    EXPECT_EQ(int32_t(Le32(b, 26)), 32);
    EXPECT_EQ(int32_t(Le32(b, 30)), 64) << "colour rows and mask rows";
    EXPECT_EQ(Le16(b, 34), 1);
    EXPECT_EQ(Le16(b, 36), 4);
    EXPECT_EQ(Le32(b, 38), 0u) << "no compression";
}

// Colours where the mask is clear, a disc of them in the middle; red and white among them.
TEST(IconFile, ShowsTheCheckeredBallOnATransparentGround) {
    const std::vector<uint8_t> b = ReadMedia("MAINICON.ico");
    ASSERT_EQ(b.size(), 766u);
    const size_t palette = 22 + 40, colours = palette + 64, mask = colours + 512;
    // A set mask bit means transparent. Rows run bottom-up, 4 bytes each, with the leftmost pixel
    // in the top bit.
    auto clear = [&](int x, int y) { return (b[mask + (31 - y) * 4 + x / 8] & (0x80 >> (x % 8))) != 0; };
    // Two pixels share a byte, the even x in the high half, at 16 bytes a row.
    auto index = [&](int x, int y) {
        const uint8_t pair = b[colours + (31 - y) * 16 + x / 2];
        return (x & 1) ? pair & 15 : pair >> 4;
    };
    int opaque = 0, red = 0, white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Measured from the pixel's centre to the icon's centre at (16, 16). Radii from 13 to
            // 17 go unchecked, which leaves the rim free.
            const double r = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            if (r < 13) {
                EXPECT_FALSE(clear(x, y)) << x << "," << y << " is on the ball";
            }
            if (r > 17) {
                EXPECT_TRUE(clear(x, y)) << x << "," << y << " is off the ball";
            }
            if (clear(x, y)) {
                EXPECT_EQ(index(x, y), 0) << "masked pixels carry black, so they vanish on any desktop";
                continue;
            }
            ++opaque;
            const size_t at = palette + 4 * index(x, y);
            // Palette entries are stored blue, green, red and a spare byte.
            const int bl = b[at], g = b[at + 1], rd = b[at + 2];
            red += rd > 120 && g < rd / 2 && bl < rd / 2;
            white += rd > 150 && g > 150 && bl > 150;
        }
    // A disc of radius 15.5 covers about 755 pixels, so 695 to 814 pass.
    EXPECT_NEAR(opaque, 3.14159 * 15.5 * 15.5, 60);
    // Of 755 opaque pixels, more than 125 must be red and as many white.
    EXPECT_GT(red, opaque / 6);
    EXPECT_GT(white, opaque / 6);
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The icons as gen_icons writes them, into a folder of their own for the tests of this file.
class ProgramIcons : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Dir = (std::filesystem::temp_directory_path() / ("icons-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(Dir);
        Made = std::system((std::string("\"") + QV_GEN_ICONS + "\" \"" + Dir + "\"").c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir); }
    static inline std::string Dir;
    static inline bool Made = false;
};

// Four pictures of 32 bits: 16, 32 and 48 pixels as bitmaps with an alpha channel and a mask that
// agrees with it, 256 pixels as a PNG with alpha. Each shows the ball, opaque in the middle, with a
// soft edge, on a transparent ground.
TEST_F(ProgramIcons, ExecutablesIconHoldsFourSizesWithAlpha) {
    ASSERT_TRUE(Made);
    const std::vector<uint8_t> b = ReadMedia("qvvororeve1.ico", Dir);
    ASSERT_GE(b.size(), 6u + 4 * 16);
    EXPECT_EQ(Le16(b, 0), 0);
    EXPECT_EQ(Le16(b, 2), 1) << "type: icon";
    ASSERT_EQ(Le16(b, 4), 4) << "pictures";
    size_t end = 6 + 4 * 16;
    for (int k = 0; k < 4; ++k) {
        const int size = std::array{16, 32, 48, 256}[size_t(k)];
        SCOPED_TRACE(size);
        const size_t entry = 6 + 16 * size_t(k);
        EXPECT_EQ(b[entry], size % 256) << "width (0 for 256)";
        EXPECT_EQ(b[entry + 1], size % 256) << "height";
        EXPECT_EQ(b[entry + 2], 0) << "no palette";
        EXPECT_EQ(Le16(b, entry + 4), 1) << "planes";
        EXPECT_EQ(Le16(b, entry + 6), 32) << "bits per pixel";
        const uint32_t bytes = Le32(b, entry + 8), at = Le32(b, entry + 12);
        EXPECT_EQ(at, end) << "the pictures follow one another";
        ASSERT_LE(size_t(at) + bytes, b.size());
        end = at + bytes;
        if (size == 256) {
            const std::vector<uint8_t> png(b.begin() + at, b.begin() + at + bytes);
            ASSERT_GT(png.size(), 33u);
            EXPECT_EQ(Be32(png, 0), 0x89504E47u) << "a PNG";
            EXPECT_EQ(Be32(png, 12), 0x49484452u) << "IHDR";
            EXPECT_EQ(Be32(png, 16), 256u);
            EXPECT_EQ(Be32(png, 20), 256u);
            EXPECT_EQ(png[24], 8) << "bits a sample";
            EXPECT_EQ(png[25], 6) << "truecolour with alpha";
            EXPECT_TRUE(png == ReadMedia("icon-256.png", Dir)) << "the desktop's 256 pixel icon";
            continue;
        }
        const size_t maskRow = size_t((size + 31) / 32 * 4);
        ASSERT_EQ(bytes, 40 + size_t(size) * size * 4 + maskRow * size);
        EXPECT_EQ(Le32(b, at), 40u) << "information header";
        EXPECT_EQ(int32_t(Le32(b, at + 4)), size);
        EXPECT_EQ(int32_t(Le32(b, at + 8)), 2 * size) << "colour rows and mask rows";
        EXPECT_EQ(Le16(b, at + 12), 1);
        EXPECT_EQ(Le16(b, at + 14), 32);
        EXPECT_EQ(Le32(b, at + 16), 0u) << "no compression";
        // Rows bottom first: blue, green, red, alpha; then the mask.
        const size_t colours = at + 40, mask = colours + size_t(size) * size * 4;
        auto alpha = [&](int x, int y) { return b[colours + (size_t(size - 1 - y) * size + x) * 4 + 3]; };
        int soft = 0, mismatched = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool masked =
                    (b[mask + size_t(size - 1 - y) * maskRow + x / 8] & (0x80 >> (x % 8))) != 0;
                mismatched += masked != (alpha(x, y) == 0);
                soft += alpha(x, y) > 0 && alpha(x, y) < 255;
            }
        EXPECT_EQ(mismatched, 0) << "the mask is set exactly where alpha is 0";
        EXPECT_EQ(alpha(0, 0), 0) << "the corner is off the ball";
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << "the middle is on it";
        EXPECT_GE(soft, size) << "a soft edge all round, not a cut-out";
    }
    EXPECT_EQ(end, b.size()) << "nothing after the last picture";
}

// The desktop's icons at the theme's sizes, each a PNG with alpha of its own size.
TEST_F(ProgramIcons, DesktopIconsArePngsWithAlphaAtEverySize) {
    ASSERT_TRUE(Made);
    for (uint32_t size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::vector<uint8_t> png = ReadMedia("icon-" + std::to_string(size) + ".png", Dir);
        ASSERT_GT(png.size(), 33u) << size;
        EXPECT_EQ(Be32(png, 16), size);
        EXPECT_EQ(Be32(png, 20), size);
        EXPECT_EQ(png[25], 6) << size << ": truecolour with alpha";
    }
}

} // namespace
} // namespace qv::test
