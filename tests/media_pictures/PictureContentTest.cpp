// What the two full-screen pictures must show: the background's band under the status lines dark
// enough for the pure blue text, and the start picture's colour accents and torch light.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Surface.h"
#include "tests/media_pictures/MediaFiles.h"

namespace qv::test {
namespace {

// Relative luminance by the WCAG formula, of a colour as the 16-bit display shows it.
double Luminance(TColor c) {
    uint8_t rgb[3];
    Rgb888From565(Rgb565FromColor(c), rgb[0], rgb[1], rgb[2]);
    double linear[3];
    for (int k = 0; k < 3; ++k) {
        const double v = rgb[k] / 255.0;
        linear[k] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}
double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The status lines are pure blue, 8 rows high at y 0, 11 and 22, and up to 624 pixels wide; they
// are drawn straight onto the background (the logo lies far below them).
TEST(PictureContent, BackgroundUnderTheStatusLinesLetsPureBlueRead) {
    const TBitmap8 bmp = LoadPicture("BACKGROUND.bmp");
    const double blue = Luminance(0xFF0000);
    std::set<TColor> colours;
    for (int32_t top : {0, 11, 22}) {
        double sum = 0;
        size_t pixels = 0, readable = 0;
        for (int32_t y = top; y < top + 8; ++y)
            for (int32_t x = 0; x < 624; ++x) {
                const double l = Luminance(bmp.ColorAt(x, y));
                sum += l, ++pixels;
                readable += Contrast(blue, l) >= 2.2;
                colours.insert(bmp.ColorAt(x, y));
            }
        EXPECT_GE(Contrast(blue, sum / double(pixels)), 2.2) << "line at y " << top;
        EXPECT_GE(double(readable), 0.95 * double(pixels)) << "line at y " << top;
    }
    // Dark, but still the picture's ceiling and walls, not a flat box laid over them.
    EXPECT_GE(colours.size(), 8u);
}

// A box of the picture's pixels of one kind.
struct TRegion {
    size_t Count = 0;
    TInkBox Box{1 << 20, 1 << 20, -1, -1};
    void Add(int32_t x, int32_t y) {
        ++Count;
        Box.Left = std::min(Box.Left, x), Box.Right = std::max(Box.Right, x);
        Box.Top = std::min(Box.Top, y), Box.Bottom = std::max(Box.Bottom, y);
    }
    double CentreX() const { return (Box.Left + Box.Right) / 2.0; }
    double CentreY() const { return (Box.Top + Box.Bottom) / 2.0; }
};

// The start picture's coloured pixels: the emblem in the middle, a torch's flame on either side.
struct TVaultColours {
    TRegion EmblemBlue, EmblemRed, Flame[2]; // Flame[0] the left one
    size_t FlameBlue = 0, Other = 0;
    std::set<uint8_t> Greys;
};
TVaultColours FindColours(const TBitmap8& bmp) {
    TVaultColours v;
    for (int32_t y = 0; y < bmp.Height; ++y)
        for (int32_t x = 0; x < bmp.Width; ++x) {
            const TColor c = bmp.ColorAt(x, y);
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if (r == g && g == b) {
                v.Greys.insert(uint8_t(r));
                continue;
            }
            const bool blue = b > r + 30 && b > g + 20, red = r > b + 40 && r > g + 40;
            const int side = x < bmp.Width / 3 ? 0 : x >= bmp.Width * 2 / 3 ? 1 : -1;
            if (!blue && !red)
                ++v.Other;
            else if (side < 0)
                (blue ? v.EmblemBlue : v.EmblemRed).Add(x, y);
            else if (red)
                v.Flame[side].Add(x, y);
            else
                ++v.FlameBlue;
        }
    return v;
}

// A greyscale drawing with two colour accents: the emblem's blue field and red device,
// hanging in the middle of the vault, and the two torches' fires in the palette's reds.
TEST(PictureContent, StartPictureIsGreyscaleButForTheEmblemAndTheTorchFires) {
    const TBitmap8 bmp = LoadPicture("C64RULES.bmp");
    const TVaultColours v = FindColours(bmp);
    EXPECT_GT(v.Greys.size(), 64u) << "a ramp of greys for each material, not a few flat greys";
    EXPECT_GT(v.EmblemBlue.Count, 4000u) << "the emblem's blue field";
    EXPECT_GT(v.EmblemRed.Count, 1000u) << "the emblem's red device";
    const size_t red = v.EmblemRed.Count + v.Flame[0].Count + v.Flame[1].Count;
    EXPECT_LT(v.Other, (v.EmblemBlue.Count + red) / 10) << "no colour but blue and red, apart from blends";
    // One round emblem in the upper middle, not colour spread over the drawing.
    TRegion emblem = v.EmblemBlue;
    emblem.Add(v.EmblemRed.Box.Left, v.EmblemRed.Box.Top),
        emblem.Add(v.EmblemRed.Box.Right, v.EmblemRed.Box.Bottom);
    EXPECT_LE(emblem.Box.Width(), 160);
    EXPECT_LE(emblem.Box.Height(), 160);
    EXPECT_NEAR(emblem.CentreX(), bmp.Width / 2.0, 20);
    EXPECT_LT(emblem.Box.Bottom, bmp.Height / 2);
    // The fires are red, not grey: two small flames in the upper half, mirrored about the aisle.
    EXPECT_EQ(v.FlameBlue, 0u);
    for (const TRegion& flame : v.Flame) {
        EXPECT_GT(flame.Count, 150u) << "a flame's red pixels";
        EXPECT_LE(flame.Box.Width(), 40);
        EXPECT_LE(flame.Box.Height(), 70);
        EXPECT_LT(flame.Box.Bottom, bmp.Height / 2);
    }
    EXPECT_NEAR(v.Flame[0].CentreX() + v.Flame[1].CentreX(), bmp.Width, 20);
    EXPECT_NEAR(v.Flame[0].CentreY(), v.Flame[1].CentreY(), 6);
}

// Each torch lights a pool round itself, falling off with distance: the drawing is not evenly lit.
TEST(PictureContent, StartPictureTorchLightFallsOffAwayFromEachFire) {
    const TBitmap8 bmp = LoadPicture("C64RULES.bmp");
    const TVaultColours v = FindColours(bmp);
    const double rings[][2] = {{20, 60}, {90, 140}, {190, 240}};
    for (int side = 0; side < 2; ++side) {
        const TRegion& flame = v.Flame[side];
        ASSERT_GT(flame.Count, 0u);
        double mean[3];
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            size_t count = 0;
            for (int32_t y = 0; y < bmp.Height; ++y)
                for (int32_t x = 0; x < bmp.Width; ++x) {
                    // The torch's own side of the vault, short of the emblem in the middle.
                    if (side == 0 ? x >= bmp.Width * 2 / 5 : x < bmp.Width * 3 / 5) continue;
                    const double d = std::hypot(x - flame.CentreX(), y - flame.CentreY());
                    if (d < rings[k][0] || d >= rings[k][1]) continue;
                    sum += bmp.ColorAt(x, y) & 0xFF, ++count;
                }
            ASSERT_GT(count, 0u);
            mean[k] = sum / double(count);
        }
        EXPECT_GT(mean[0], mean[1]) << "side " << side;
        EXPECT_GT(mean[1], mean[2]) << "side " << side;
        EXPECT_GT(mean[0], 2.0 * mean[2]) << "side " << side << ": near " << mean[0] << ", far " << mean[2];
    }
}

} // namespace
} // namespace qv::test
