// gen_icons <outdir>: the program's icons, each size painted from the ball art at that size:
// icon-16.png ... icon-256.png at the sizes of the hicolor theme for the desktop, and
// qvvororeve1.ico for the Windows executables, which holds the 16, 32, 48 and 256 pixel pictures
// of the same set. Up to 32 pixels the ball is lit evenly like the window icon, so that its checker
// survives; the larger sizes are lit like the sprites. Up to 24 pixels the ball is pixel art
// for its size instead: a coarse checker of flat red and white, each with one shade, in a dark red
// rim, so that it reads as a checkered ball at 1x rather than a pink blur.
//
// Every picture carries 8-bit alpha from the ball's coverage, so its round edge is smooth on any
// ground. The window icon the program sets itself (MAINICON.ico of gen_pictures, 16 colours) is
// not one of these.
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

// The painted ball as 8-bit colour and alpha, the colour no longer premultiplied.
TRgbaIcon Draw(int size) {
    const TCanvas canvas = PaintBallIcon(size);
    TRgbaIcon icon{size, std::vector<uint8_t>(size_t(size) * size * 4, 0)};
    for (size_t i = 0; i < canvas.Alpha.size(); ++i) {
        const int alpha = int(std::lround(Clamp01(canvas.Alpha[i]) * 255));
        if (alpha == 0) continue; // fully transparent pixels stay black
        const TRgb c = canvas.Colour[i] * (1 / canvas.Alpha[i]);
        uint8_t* p = &icon.Rgba[i * 4];
        p[0] = uint8_t(std::lround(Clamp01(c.R) * 255));
        p[1] = uint8_t(std::lround(Clamp01(c.G) * 255));
        p[2] = uint8_t(std::lround(Clamp01(c.B) * 255));
        p[3] = uint8_t(alpha);
    }
    return icon;
}

// The pixel-art ball: four colours, one sample at each pixel's centre for the checker (crisp
// squares), the rim's coverage for alpha (a soft round edge on any ground).
TRgbaIcon DrawPixelArt(int size) {
    struct TInk {
        uint8_t R, G, B;
    };
    constexpr TInk White{246, 244, 238}, Red{220, 24, 32}, Shade{188, 184, 196}, Rim{112, 8, 20};
    // Checker squares around the ball and from pole to pole: about four across the face at 16
    // pixels, five at 24.
    const int segments = size <= 16 ? 12 : 14, bands = size <= 16 ? 6 : 7;
    const float radius = size / 2.0f, rim = size <= 16 ? 1.0f : 1.3f;
    TRgbaIcon icon{size, std::vector<uint8_t>(size_t(size) * size * 4, 0)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            constexpr int N = 8;
            for (int sy = 0; sy < N; ++sy)
                for (int sx = 0; sx < N; ++sx) {
                    const float u = x + (sx + 0.5f) / N - radius, v = y + (sy + 0.5f) / N - radius;
                    covered += u * u + v * v < radius * radius;
                }
            if (covered == 0) continue;
            const float u = (x + 0.5f - radius) / radius, v = (y + 0.5f - radius) / radius;
            const float r = std::sqrt(u * u + v * v);
            TInk ink = Rim;
            if (r < 1 - rim / radius) {
                const float nz = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
                // The checker turned about an axis leaning to the right, as the sprites' is.
                const float tilt = 0.35f, ax = u * std::cos(tilt) + v * std::sin(tilt);
                const float ay = -u * std::sin(tilt) + v * std::cos(tilt);
                const float longitude = std::atan2(ax, nz) + 0.12f,
                            latitude = std::asin(std::clamp(-ay, -1.0f, 1.0f));
                const int segment = int(std::floor(longitude / (2 * Pi / segments)));
                const int band = int(std::floor((latitude + Pi / 2) / (Pi / bands)));
                const bool red = ((segment + band) & 1) != 0;
                // Light from the upper left: the far side shaded, red deepening to the rim's colour.
                const bool shaded = -0.48f * u - 0.62f * v + 0.62f * nz < (size <= 16 ? -0.05f : 0.12f);
                ink = red ? (shaded ? Rim : Red) : (shaded ? Shade : White);
            }
            uint8_t* p = &icon.Rgba[(size_t(y) * size + x) * 4];
            p[0] = ink.R, p[1] = ink.G, p[2] = ink.B;
            p[3] = uint8_t(std::lround(255.0 * covered / (N * N)));
        }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_icons <outdir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        constexpr std::array<int, 8> Sizes{16, 22, 24, 32, 48, 64, 128, 256};
        std::vector<TRgbaIcon> windows;
        int failures = 0;
        for (const int size : Sizes) {
            const TRgbaIcon icon = size <= 24 ? DrawPixelArt(size) : Draw(size);
            const std::string path = dir + "/icon-" + std::to_string(size) + ".png";
            if (!WriteFile(path, qv::EncodePngRgba(size, size, icon.Rgba.data(), {.Level = 9}))) {
                std::fprintf(stderr, "gen_icons: cannot write %s\n", path.c_str());
                ++failures;
            }
            if (size == 16 || size == 32 || size == 48 || size == 256) windows.push_back(icon);
        }
        const std::string ico = dir + "/qvvororeve1.ico";
        if (!WriteFile(ico, EncodeIconRgba(windows))) {
            std::fprintf(stderr, "gen_icons: cannot write %s\n", ico.c_str());
            ++failures;
        }
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_icons: %s\n", e.what());
        return 1;
    }
}
