// BMP decoding: both row orders, the palette, and refusal of malformed images.
#include <gtest/gtest.h>

#include "platform/toolkit/Bitmap.h"

namespace qv {
namespace {

// Stores x in little-endian order, lowest byte first, as BMP header fields are laid out: 0x10000
// at 18 gives the bytes 0, 0, 1, 0. There is no bounds check, so v must already hold at + 4 bytes.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A 3 by 2 image, 4 palette entries; pixel value = x + 3 * y (modulo 4) in top-down terms.
std::vector<uint8_t> Image(bool topDown, uint32_t paletteEntries = 4) {
    // The 14-byte file header and the 40-byte info header make 54, and each palette entry takes 4
    // bytes, so four entries put the pixels at 70.
    const size_t offset = 54 + 4 * paletteEntries;
    // A row of three one-byte pixels is padded to 4, so the whole image is 78 bytes. The zero fill
    // also supplies the fields not set below, among them the compression field at 30, where 0
    // means uncompressed.
    std::vector<uint8_t> b(offset + 2 * 4, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    // A negative height marks a top-down image; -2 is stored as 0xFFFFFFFE.
    Put32(b, 22, topDown ? static_cast<uint32_t>(-2) : 2u);
    b[26] = 1;
    b[28] = 8;
    Put32(b, 46, paletteEntries);
    // An entry is laid out as blue, green, red and a reserved byte, hence the + 2. Entry 3 gets
    // red 30, which the decoding test looks for.
    for (uint32_t i = 0; i < paletteEntries; ++i)
        b[54 + 4 * i + 2] = static_cast<uint8_t>(10 * i); // red
    // Bottom-up files store the last row first, so picture row y goes to stored row 1 - y. The
    // pixel at x = 2, y = 1 is (2 + 3) % 4 = 1 in both orders.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b[offset + (topDown ? y : 1 - y) * 4 + x] = static_cast<uint8_t>((x + 3 * y) % 4);
    return b;
}

TEST(BitmapTest, BothRowOrdersDecodeTheSameWayUp) {
    for (bool topDown : {false, true}) {
        const TBitmap8 bmp = DecodeBmp(Image(topDown));
        ASSERT_EQ(bmp.Width, 3);
        ASSERT_EQ(bmp.Height, 2);
        EXPECT_EQ(bmp.Pixels, (std::vector<uint8_t>{0, 1, 2, 3, 0, 1})) << topDown;
        EXPECT_EQ(bmp.Palette[3], 30u); // red lowest
        // The pixel at (0, 1) has index 3, so this follows one value through the palette into the
        // 16-bit surface.
        EXPECT_EQ(ToSurface16(bmp).At(0, 1), Rgb565(30, 0, 0));
    }
}

// Only pixels must name palette entries: the bytes that pad a row to 4 are not looked at.
TEST(BitmapTest, RowPaddingMayHoldAnyByte) {
    auto b = Image(false);
    const size_t offset = 54 + 4 * 4;
    // Byte 3 of each stored row is padding. Taken as a pixel, 0xFF would lie far beyond the four
    // palette entries.
    b[offset + 3] = b[offset + 4 + 3] = 0xFF;
    EXPECT_EQ(DecodeBmp(b).Pixels, (std::vector<uint8_t>{0, 1, 2, 3, 0, 1}));
}

TEST(BitmapTest, RefusesMalformedImages) {
    struct TCase {
        const char* Label;
        // Lambdas without captures convert to this plain function pointer; each one damages a
        // valid image in place.
        void (*Break)(std::vector<uint8_t>&);
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(40); }},
        {"truncated pixels", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"not BM", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"24 bits", [](std::vector<uint8_t>& b) { b[28] = 24; }},
        {"compressed", [](std::vector<uint8_t>& b) { b[30] = 1; }},
        {"zero width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); }},
        {"zero height", [](std::vector<uint8_t>& b) { Put32(b, 22, 0); }},
        {"most negative height", [](std::vector<uint8_t>& b) { Put32(b, 22, 0x80000000u); }},
        {"huge width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0x7FFFFFFFu); }},
        {"huge height", [](std::vector<uint8_t>& b) { Put32(b, 22, 0x7FFFFFFFu); }},
        {"negative width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0xFFFFFFFDu); }},
        // Sizes whose row arithmetic wraps to 0 in 32 bits: 65536 rows of 65536 bytes, four rows
        // of 2^30, and the same top-down; a decoder computing in 32 bits would accept them.
        {"rows times stride wraps 32 bits",
         [](std::vector<uint8_t>& b) {
             Put32(b, 18, 0x10000u);
             Put32(b, 22, 0x10000u);
         }},
        {"four rows of 2^30 bytes",
         [](std::vector<uint8_t>& b) {
             Put32(b, 18, 0x40000000u);
             Put32(b, 22, 4);
         }},
        {"top-down rows times stride wraps 32 bits",
         [](std::vector<uint8_t>& b) {
             Put32(b, 18, 0x10000u);
             Put32(b, 22, static_cast<uint32_t>(-0x10000));
         }},
        {"offset past end", [](std::vector<uint8_t>& b) { Put32(b, 10, 0xFFFFFFF0u); }},
        {"offset inside palette", [](std::vector<uint8_t>& b) { Put32(b, 10, 60); }},
        {"palette too large", [](std::vector<uint8_t>& b) { Put32(b, 46, 257); }},
        {"header size absurd", [](std::vector<uint8_t>& b) { Put32(b, 14, 0xFFFFFFF0u); }},
        {"index beyond palette", [](std::vector<uint8_t>& b) { Put32(b, 46, 3); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh valid image, so damage does not add up. In the last case
        // the palette count drops to 3 while the pixel offset stays 70, which leaves the pixel of
        // value 3 without an entry.
        auto b = Image(false);
        c.Break(b);
        EXPECT_THROW(DecodeBmp(b), EInvalidBitmap) << c.Label;
    }
}

} // namespace
} // namespace qv
