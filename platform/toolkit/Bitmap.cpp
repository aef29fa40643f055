// BMP decoding: file header, information header, palette, padded rows.
#include "platform/toolkit/Bitmap.h"

#include <limits>

namespace qv {
namespace {

// Turns the bytes of a BMP file into palette indices, top row first, and those into 16-bit pixels.
// DecodeBmp checks sizes and offsets before it allocates or copies, and throws EInvalidBitmap at
// the first that does not hold. The little-endian readers check no bounds themselves; they rely on
// its opening test for 54 bytes. ToSurface16 in turn relies on each index having been checked
// against the palette.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

} // namespace

TBitmap8 DecodeBmp(std::span<const uint8_t> bytes) {
    constexpr size_t FileHeader = 14, InfoHeader = 40;
    if (bytes.size() < FileHeader + InfoHeader || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidBitmap();
    const uint32_t dataOffset = Le32(bytes, 10);
    const uint32_t headerSize = Le32(bytes, 14);
    const int32_t width = static_cast<int32_t>(Le32(bytes, 18));
    const int32_t height = static_cast<int32_t>(Le32(bytes, 22));
    const uint16_t planes = Le16(bytes, 26), bits = Le16(bytes, 28);
    const uint32_t compression = Le32(bytes, 30);
    uint32_t colorsUsed = Le32(bytes, 46);
    if (headerSize < InfoHeader || planes != 1 || bits != 8 || compression != 0) throw EInvalidBitmap();
    // The lowest 32-bit value is refused because its magnitude, 2147483648, does not fit the
    // int32_t Height.
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) throw EInvalidBitmap();
    // Zero stands for the full palette of 256 entries.
    if (colorsUsed == 0) colorsUsed = 256;
    if (colorsUsed > 256) throw EInvalidBitmap();

    const size_t paletteAt = FileHeader + headerSize;
    if (paletteAt > bytes.size() || (bytes.size() - paletteAt) / 4 < colorsUsed) throw EInvalidBitmap();
    const uint64_t rows = height < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(height)) : height;
    // Rows are padded to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8.
    const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
    // 64-bit arithmetic cannot overflow for 31-bit dimensions; the size test below bounds the rest.
    const uint64_t dataSize = stride * rows;
    // Pixels may not start inside the palette: with a 40-byte header and 256 colours the least
    // offset is 14 + 40 + 1024 = 1078. Testing dataOffset against the size first keeps the
    // subtraction from wrapping.
    if (dataOffset < paletteAt + 4ull * colorsUsed || dataOffset > bytes.size() ||
        bytes.size() - dataOffset < dataSize)
        throw EInvalidBitmap();

    TBitmap8 out;
    out.Width = width;
    out.Height = static_cast<int32_t>(rows);
    out.Palette.resize(colorsUsed);
    for (uint32_t i = 0; i < colorsUsed; ++i) {
        const size_t at = paletteAt + 4 * i; // blue, green, red, reserved
        // Stored bytes FF 00 00 00, pure blue, become 0xFF0000.
        out.Palette[i] = bytes[at + 2] | (bytes[at + 1] << 8) | (bytes[at] << 16);
    }
    out.Pixels.resize(static_cast<size_t>(width) * rows);
    for (uint64_t r = 0; r < rows; ++r) {
        // With 3 rows and a positive height, output row 0 comes from stored row 2.
        const uint64_t srcRow = height > 0 ? rows - 1 - r : r;
        const uint8_t* src = bytes.data() + dataOffset + srcRow * stride;
        uint8_t* dst = out.Pixels.data() + r * width;
        for (int32_t x = 0; x < width; ++x) {
            if (src[x] >= colorsUsed) throw EInvalidBitmap();
            dst[x] = src[x];
        }
    }
    return out;
}

TSurface16 ToSurface16(const TBitmap8& bitmap) {
    TSurface16 s(bitmap.Width, bitmap.Height);
    // Converts each colour once rather than once per pixel.
    uint16_t lut[256] = {};
    for (size_t i = 0; i < bitmap.Palette.size(); ++i)
        lut[i] = Rgb565FromColor(bitmap.Palette[i]);
    for (size_t i = 0; i < bitmap.Pixels.size(); ++i)
        s.Data()[i] = lut[bitmap.Pixels[i]];
    return s;
}

} // namespace qv
