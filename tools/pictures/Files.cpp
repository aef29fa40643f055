// BMP and ICO file images, byte by byte in little-endian order.
#include "tools/pictures/Files.h"

#include <cstdio>
#include <stdexcept>

namespace qv::art {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, int bits, uint32_t imageSize,
                   uint32_t coloursUsed) {
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);    // planes
    Put16(out, bits); // bits per pixel
    Put32(out, 0);    // no compression
    Put32(out, imageSize);
    Put32(out, 0); // pixels per metre, x and y: not stated
    Put32(out, 0);
    Put32(out, coloursUsed);
    Put32(out, 0); // every colour important
}

} // namespace

std::vector<uint8_t> EncodeBmp8(const TIndexed& picture, const TBmpLayout& layout) {
    if (int(picture.Palette.size()) > layout.PaletteEntries || layout.PaletteEntries > 256)
        throw std::runtime_error("palette does not fit the stored entries");
    const uint32_t stride = (uint32_t(picture.Width) + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(picture.Height);
    const uint32_t offset = 14 + 40 + 4 * uint32_t(layout.PaletteEntries);
    const uint32_t fileSize = offset + imageSize + uint32_t(layout.TrailingBytes);

    std::vector<uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, fileSize);
    Put32(out, 0); // two reserved words
    Put32(out, offset);
    PutInfoHeader(out, picture.Width, layout.TopDown ? -picture.Height : picture.Height, 8, imageSize,
                  uint32_t(layout.PaletteEntries));
    for (int i = 0; i < layout.PaletteEntries; ++i) {
        const TRgb8 c = i < int(picture.Palette.size()) ? picture.Palette[i] : TRgb8{};
        out.push_back(c.B);
        out.push_back(c.G);
        out.push_back(c.R);
        out.push_back(0);
    }
    for (int32_t r = 0; r < picture.Height; ++r) {
        const int32_t y = layout.TopDown ? r : picture.Height - 1 - r;
        for (int32_t x = 0; x < picture.Width; ++x)
            out.push_back(picture.At(x, y));
        for (uint32_t x = uint32_t(picture.Width); x < stride; ++x)
            out.push_back(0);
    }
    out.insert(out.end(), size_t(layout.TrailingBytes), 0);
    return out;
}

std::vector<uint8_t> EncodeIcon32x4(const TIndexed& picture, const std::vector<bool>& transparent) {
    if (picture.Width != 32 || picture.Height != 32 || picture.Palette.size() > 16)
        throw std::runtime_error("icon must be 32 x 32 with at most 16 colours");
    constexpr uint32_t XorBytes = 16 * 32, AndBytes = 4 * 32, ImageBytes = 40 + 16 * 4 + XorBytes + AndBytes;

    std::vector<uint8_t> out;
    // Directory: reserved, type 1 (icon), one image; then its entry.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(32); // width
    out.push_back(32); // height
    out.push_back(16); // colours
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, 4);     // bits per pixel
    Put32(out, ImageBytes);
    Put32(out, 6 + 16);
    // The image: its height counts the colour rows and the mask rows together.
    PutInfoHeader(out, 32, 64, 4, XorBytes + AndBytes, 0);
    for (int i = 0; i < 16; ++i) {
        const TRgb8 c = i < int(picture.Palette.size()) ? picture.Palette[i] : TRgb8{};
        out.push_back(c.B);
        out.push_back(c.G);
        out.push_back(c.R);
        out.push_back(0);
    }
    for (int32_t y = 31; y >= 0; --y)
        for (int32_t x = 0; x < 32; x += 2) {
            const uint8_t hi = transparent[size_t(y) * 32 + x] ? 0 : picture.At(x, y);
            const uint8_t lo = transparent[size_t(y) * 32 + x + 1] ? 0 : picture.At(x + 1, y);
            out.push_back(uint8_t((hi << 4) | (lo & 15)));
        }
    for (int32_t y = 31; y >= 0; --y)
        for (int32_t x = 0; x < 32; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (transparent[size_t(y) * 32 + x + b]) bits |= uint8_t(0x80 >> b);
            out.push_back(bits);
        }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace qv::art
