// The pictures' BMP file images and the ICO file images, byte by byte in little-endian order.
#include "tools/pictures/Files.h"

#include <cstdio>
#include <stdexcept>

#include "tools/common/Png.h"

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

std::vector<uint8_t> EncodeIconRgba(const std::vector<TRgbaIcon>& pictures) {
    std::vector<std::vector<uint8_t>> images;
    for (const TRgbaIcon& icon : pictures) {
        const int n = icon.Size;
        if (n < 1 || n > 256 || icon.Rgba.size() != size_t(n) * n * 4)
            throw std::runtime_error("an icon picture must be square, 1 to 256 pixels, 4 bytes a pixel");
        if (n == 256) {
            images.push_back(EncodePngRgba(n, n, icon.Rgba.data(), {.Level = 9}));
            continue;
        }
        // Colour rows bottom row first in blue, green, red, alpha; then the mask, each row padded
        // to whole 32-bit words. The header's height counts both.
        const uint32_t colourBytes = uint32_t(n) * n * 4, maskBytes = uint32_t((n + 31) / 32 * 4) * n;
        std::vector<uint8_t> image;
        AppendBmpInfoHeader(image, n, 2 * n, 32, colourBytes + maskBytes, 0);
        for (int y = n - 1; y >= 0; --y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = &icon.Rgba[(size_t(y) * n + x) * 4];
                image.insert(image.end(), {p[2], p[1], p[0], p[3]});
            }
        for (int y = n - 1; y >= 0; --y) {
            std::vector<uint8_t> row(size_t((n + 31) / 32 * 4), 0);
            for (int x = 0; x < n; ++x)
                if (icon.Rgba[(size_t(y) * n + x) * 4 + 3] == 0)
                    row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            image.insert(image.end(), row.begin(), row.end());
        }
        images.push_back(std::move(image));
    }
    std::vector<uint8_t> out;
    // Directory: reserved, type 1 (icon), the count; then one entry an image, 0 standing for 256.
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, uint32_t(pictures.size()));
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        out.push_back(uint8_t(pictures[i].Size % 256)); // width
        out.push_back(uint8_t(pictures[i].Size % 256)); // height
        out.push_back(0);                               // colours: no palette
        out.push_back(0);                               // reserved
        AppendLe16(out, 1);                             // planes
        AppendLe16(out, 32);                            // bits per pixel
        AppendLe32(out, uint32_t(images[i].size()));
        AppendLe32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace qv::art
