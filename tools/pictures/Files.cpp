// The pictures' BMP file images and the ICO file image, byte by byte in little-endian order.
#include "tools/pictures/Files.h"

#include <cstdio>
#include <stdexcept>

namespace qv::art {

std::vector<uint8_t> EncodeBmp8(const TIndexed& picture, const TBmpLayout& layout) {
    std::vector<uint32_t> palette;
    palette.reserve(picture.Palette.size());
    for (const TRgb8 c : picture.Palette)
        palette.push_back(uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16);
    return qv::EncodeBmp8(picture.Width, picture.Height, picture.Pixels, palette, layout);
}

std::vector<uint8_t> EncodeIcon32x4(const TIndexed& picture, const std::vector<bool>& transparent) {
    if (picture.Width != 32 || picture.Height != 32 || picture.Palette.size() > 16)
        throw std::runtime_error("icon must be 32 x 32 with at most 16 colours");
    constexpr uint32_t XorBytes = 16 * 32, AndBytes = 4 * 32, ImageBytes = 40 + 16 * 4 + XorBytes + AndBytes;

    std::vector<uint8_t> out;
    // Directory: reserved, type 1 (icon), one image; then its entry.
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, 1);
    out.push_back(32);  // width
    out.push_back(32);  // height
    out.push_back(16);  // colours
    out.push_back(0);   // reserved
    AppendLe16(out, 1); // planes
    AppendLe16(out, 4); // bits per pixel
    AppendLe32(out, ImageBytes);
    AppendLe32(out, 6 + 16);
    // The image: its height counts the colour rows and the mask rows together.
    AppendBmpInfoHeader(out, 32, 64, 4, XorBytes + AndBytes, 0);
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
