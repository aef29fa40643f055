// gen_icons <outdir>: the program's icons, each size painted from the ball art at that size:
// icon-16.png ... icon-256.png at the sizes of the hicolor theme for the desktop, and
// qvvororeve1.ico for the Windows executables, which holds the 16, 32, 48 and 256 pixel pictures
// of the same set. Up to 32 pixels the ball is lit evenly like the window icon, so that its checker
// survives at 16 pixels; the larger sizes are lit like the sprites.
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
            const TRgbaIcon icon = Draw(size);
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
