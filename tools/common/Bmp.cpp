// BMP file images, byte by byte in little-endian order.
#include "tools/common/Bmp.h"

#include <stdexcept>

namespace qv {

// Builds a whole BMP file image in one byte vector, strictly front to back. The small appenders
// split values into bytes, lowest first, and the information header is made entirely of them.
// EncodeBmp8 checks its input, then works out every size, because the headers come before the data
// they describe and nothing is patched afterwards.
void AppendLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, so 0x12345678 is stored as 78 56 34 12.
    AppendLe16(out, v & 0xFFFF);
    AppendLe16(out, v >> 16);
}

void AppendBmpInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, int bits,
                         uint32_t imageSize, uint32_t coloursUsed) {
    AppendLe32(out, 40);
    AppendLe32(out, uint32_t(width));
    AppendLe32(out, uint32_t(height));
    AppendLe16(out, 1);    // planes
    AppendLe16(out, bits); // bits per pixel
    AppendLe32(out, 0);    // no compression
    AppendLe32(out, imageSize);
    AppendLe32(out, 0); // pixels per metre, x and y: not stated
    AppendLe32(out, 0);
    AppendLe32(out, coloursUsed);
    AppendLe32(out, 0); // every colour important
}

std::vector<uint8_t> EncodeBmp8(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                std::span<const uint32_t> palette, const TBmpLayout& layout) {
    const int entries = layout.PaletteEntries < 0 ? int(palette.size()) : layout.PaletteEntries;
    // Unused entries become black: a palette of 16 with PaletteEntries 256 stores 16 colours and
    // 240 black ones.
    if (int(palette.size()) > entries || entries > 256)
        throw std::runtime_error("palette does not fit the stored entries");
    if (pixels.size() != size_t(width) * size_t(height))
        throw std::runtime_error("pixel count does not match the picture's size");
    // Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8.
    const uint32_t stride = (uint32_t(width) + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(height);
    // With 256 entries the pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t offset = 14 + 40 + 4 * uint32_t(entries);
    const uint32_t fileSize = offset + imageSize + uint32_t(layout.TrailingBytes);

    std::vector<uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, fileSize);
    AppendLe32(out, 0); // two reserved words
    AppendLe32(out, offset);
    AppendBmpInfoHeader(out, width, layout.TopDown ? -height : height, 8,
                        layout.StoreImageSize ? imageSize : 0, uint32_t(entries));
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        out.push_back(uint8_t(c >> 16)); // blue
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    for (int32_t r = 0; r < height; ++r) {
        // Without TopDown the last row is stored first: at height 3 the order is 2, 1, 0.
        const int32_t y = layout.TopDown ? r : height - 1 - r;
        const auto row = pixels.subspan(size_t(y) * size_t(width), size_t(width));
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), stride - uint32_t(width), 0);
    }
    out.insert(out.end(), size_t(layout.TrailingBytes), 0);
    return out;
}

} // namespace qv
