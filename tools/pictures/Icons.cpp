// gen_icons <outdir>: the desktop's icons of the program, icon-16.png ... icon-256.png at the sizes
// of the hicolor theme, made from the program's own ball art: the small sizes from the window icon
// (lit evenly, so the checker survives at 16 pixels), the larger ones from the first picture of the
// spinning ball, at 1x and 2x for 128 and 256 so its pixels stay sharp.
//
// The pictures are RGB PNGs with black as their transparent colour (a tRNS chunk): like the window
// icon, every pixel is on the ball or off it, and no colour of the ball is black.
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/Png.h"
#include "tools/pictures/Files.h"
#include "tools/pictures/Pictures.h"

namespace {

using namespace qv::art;

// A picture with coverage: Colour holds R, G, B per pixel, Covered 0..1.
struct TRgbaPicture {
    int Width = 0, Height = 0;
    std::vector<float> Colour;
    std::vector<float> Covered;
};

TRgbaPicture FromIndexed(const TIndexed& picture, int left, int top, int width, int height,
                         const std::vector<bool>* transparent) {
    TRgbaPicture out{width, height, std::vector<float>(size_t(width) * height * 3),
                     std::vector<float>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = picture.At(left + x, top + y);
            const bool off =
                transparent ? (*transparent)[size_t(top + y) * picture.Width + left + x] : index == 0;
            if (off) continue;
            const TRgb8 c = picture.Palette[index];
            float* p = &out.Colour[(size_t(y) * width + x) * 3];
            p[0] = c.R, p[1] = c.G, p[2] = c.B;
            out.Covered[size_t(y) * width + x] = 1;
        }
    return out;
}

// The source scaled by `scale` into the middle of a size x size square with a box filter: each
// pixel takes the covered colour under its footprint, weighted by area; it is on the ball when at
// least half of it is. Whole-number scales copy the pixels exactly.
TRgbaPicture Place(const TRgbaPicture& source, int size, double scale) {
    TRgbaPicture out{size, size, std::vector<float>(size_t(size) * size * 3),
                     std::vector<float>(size_t(size) * size)};
    const double left = (size - source.Width * scale) / 2, top = (size - source.Height * scale) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The footprint in source pixels.
            const double x0 = (x - left) / scale, x1 = (x + 1 - left) / scale;
            const double y0 = (y - top) / scale, y1 = (y + 1 - top) / scale;
            double area = 0, covered = 0, rgb[3] = {0, 0, 0};
            for (int sy = int(std::floor(y0)); sy < int(std::ceil(y1)); ++sy)
                for (int sx = int(std::floor(x0)); sx < int(std::ceil(x1)); ++sx) {
                    const double w = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) *
                                     (std::min(y1, sy + 1.0) - std::max(y0, double(sy)));
                    if (w <= 0) continue;
                    area += w;
                    if (sx < 0 || sy < 0 || sx >= source.Width || sy >= source.Height) continue;
                    const size_t i = size_t(sy) * source.Width + sx;
                    if (source.Covered[i] == 0) continue;
                    covered += w;
                    for (int k = 0; k < 3; ++k)
                        rgb[k] += w * source.Colour[i * 3 + k];
                }
            if (area == 0 || covered < area / 2) continue;
            float* p = &out.Colour[(size_t(y) * size + x) * 3];
            for (int k = 0; k < 3; ++k)
                p[k] = float(rgb[k] / covered);
            out.Covered[size_t(y) * size + x] = 1;
        }
    return out;
}

// The RGB PNG with black as the transparent colour: the tRNS chunk goes after the header chunk.
std::vector<uint8_t> EncodeKeyedPng(const TRgbaPicture& picture) {
    std::vector<uint8_t> rgb(size_t(picture.Width) * picture.Height * 3, 0);
    for (size_t i = 0; i < picture.Covered.size(); ++i) {
        if (picture.Covered[i] == 0) continue;
        uint8_t* p = &rgb[i * 3];
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(std::lround(std::clamp(picture.Colour[i * 3 + k], 0.0f, 255.0f)));
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[2] = 1; // a covered pixel is never the key
    }
    std::vector<uint8_t> png = qv::EncodePngRgb(picture.Width, picture.Height, rgb.data());
    // The chunk: length 6, "tRNS", the key's red, green and blue as 16-bit samples (all 0), its CRC.
    std::vector<uint8_t> chunk{0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 0, 0, 0, 0, 0};
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc ^= chunk[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int s = 24; s >= 0; s -= 8)
        chunk.push_back(uint8_t(crc >> s));
    constexpr size_t AfterHeader = 8 + 4 + 4 + 13 + 4; // signature, then IHDR's length, type, data, CRC
    png.insert(png.begin() + AfterHeader, chunk.begin(), chunk.end());
    return png;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_icons <outdir>\n");
        return 2;
    }
    try {
        const TIcon icon = MakeIcon();
        const TRgbaPicture small = FromIndexed(icon.Picture, 0, 0, 32, 32, &icon.Transparent);
        // The spin strip's first cell, the ball's own box: 113 x 114.
        const TBallStrips strips = MakeBallStrips();
        const TRgbaPicture ball = FromIndexed(strips.Spin, 0, 0, BallWidth, BallHeight, nullptr);

        struct TSize {
            int Pixels;
            const TRgbaPicture* Source;
            double Scale;
        };
        const std::array<TSize, 8> sizes{{{16, &small, 0.5},
                                          {22, &small, 22.0 / 32},
                                          {24, &small, 0.75},
                                          {32, &small, 1},
                                          {48, &ball, 48.0 / BallHeight},
                                          {64, &ball, 64.0 / BallHeight},
                                          {128, &ball, 1},
                                          {256, &ball, 2}}};
        int failures = 0;
        for (const TSize& size : sizes) {
            const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size.Pixels) + ".png";
            if (!WriteFile(path, EncodeKeyedPng(Place(*size.Source, size.Pixels, size.Scale)))) {
                std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
                ++failures;
            }
        }
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_icons: %s\n", e.what());
        return 1;
    }
}
