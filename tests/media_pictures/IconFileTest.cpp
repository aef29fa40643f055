// The window icon: the icon file's layout and the ball it shows on a transparent ground.
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
} // namespace qv::test
