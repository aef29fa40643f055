// The red and white checkered ball: a lit sphere whose checker turns about a tilted axis.
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

constexpr int Segments = 16; // checker squares around the equator
constexpr int Bands = 8;     // checker squares from pole to pole
// One spin cell turns the checker a seventh of its period (two squares) to the right.
constexpr float SpinPerCell = 2.0f * (2.0f * Pi / Segments) / BallCells;

struct TBallPlace {
    float Left, Top, Width, Height; // pixels, the ball's bounding box inside its canvas
    float Spin;                     // radians the checker has turned to the right
    bool Even = false;              // softer light and shadow, for the small icon
};

// The ball's colour at one sample, or nothing off the ball.
TSample ShadeBall(float x, float y, const TBallPlace& ball) {
    const float rx = ball.Width / 2, ry = ball.Height / 2;
    const float u = (x - (ball.Left + rx)) / rx, v = (y - (ball.Top + ry)) / ry;
    const float r2 = u * u + v * v;
    if (r2 >= 1) return {};
    const float nx = u, ny = v, nz = std::sqrt(1 - r2); // screen axes: x right, y down, z to the viewer

    // Into the ball's own frame: the spin axis leans 18 degrees to the right and 14 towards the viewer.
    const float tilt = 0.314f, lean = 0.244f;
    const float ax = nx * std::cos(tilt) + ny * std::sin(tilt);
    const float ay = -nx * std::sin(tilt) + ny * std::cos(tilt);
    const float by = ay * std::cos(lean) + nz * std::sin(lean);
    const float bz = -ay * std::sin(lean) + nz * std::cos(lean);
    const float longitude = std::atan2(ax, bz) - ball.Spin;
    const float latitude = std::asin(std::clamp(-by, -1.0f, 1.0f));
    const int segment = int(std::floor(longitude / (2 * Pi / Segments)));
    const int band = int(std::floor((latitude + Pi / 2) / (Pi / Bands)));
    const bool red = ((segment + band) & 1) != 0;

    // Light from the upper left, in front; a soft bounce from below; the limb falls off to shadow.
    const float lx = -0.48f, ly = -0.62f, lz = 0.62f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    const float bounce = std::max(0.0f, ny) * 0.10f;
    const float hx = lx, hy = ly, hz = lz + 1; // half vector towards the viewer
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float specular = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 24.0f);
    const float limb = ball.Even ? 0.8f + 0.2f * nz : 0.55f + 0.45f * std::pow(nz, 0.6f);

    const TRgb base = red ? Rgb8(222, 22, 30) : Rgb8(244, 242, 236);
    const float light =
        ball.Even ? (0.5f + 0.6f * diffuse) * limb : (0.16f + 0.92f * diffuse + bounce) * limb;
    TRgb c = base * light + Grey((red ? 0.55f : 0.7f) * specular);
    return {c, 1.0f};
}

TCanvas PaintBalls(const TBallPlace (&places)[BallCells]) {
    TCanvas canvas(BallCell * BallCells, BallCell);
    for (int cell = 0; cell < BallCells; ++cell) {
        TBallPlace place = places[cell];
        place.Left += cell * BallCell;
        Supersample(
            canvas, 6, [&](float x, float y) { return ShadeBall(x, y, place); }, cell * BallCell, 0,
            (cell + 1) * BallCell, BallCell);
    }
    return canvas;
}

// Every cell's covered pixels must span exactly the ball's box.
void CheckBox(const TIndexed& strip, int cell, const TBallPlace& place) {
    int left = BallCell, right = -1, top = BallCell, bottom = -1;
    for (int y = 0; y < BallCell; ++y)
        for (int x = 0; x < BallCell; ++x)
            if (strip.At(cell * BallCell + x, y) != 0)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (left != int(place.Left) || right != int(place.Left + place.Width) - 1 || top != int(place.Top) ||
        bottom != int(place.Top + place.Height) - 1)
        throw std::runtime_error("ball cell " + std::to_string(cell) + " does not fill its box");
}

} // namespace

TBallStrips MakeBallStrips() {
    TBallPlace spin[BallCells], shrink[BallCells];
    for (int cell = 0; cell < BallCells; ++cell) {
        spin[cell] = {0, 0, BallWidth, BallHeight, cell * SpinPerCell};
        const int w = BallShrinkSizes[cell][0], h = BallShrinkSizes[cell][1];
        shrink[cell] = {float(BallCentreX - (w - 1) / 2), float(BallCell - h), float(w), float(h), 0.0f};
    }
    const TCanvas spinCanvas = PaintBalls(spin), shrinkCanvas = PaintBalls(shrink);

    // One palette for both strips, so the smallest spin step and the last growth step match exactly.
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Ordered;
    options.Strength = 0.7f;
    std::vector<TRgb8> palette = BuildPalette({&spinCanvas, &shrinkCanvas}, 15, options);
    palette.insert(palette.begin(), TRgb8{0, 0, 0});

    TBallStrips strips{Reduce(spinCanvas, palette, options), Reduce(shrinkCanvas, palette, options)};
    for (int cell = 0; cell < BallCells; ++cell) {
        CheckBox(strips.Spin, cell, spin[cell]);
        CheckBox(strips.Shrink, cell, shrink[cell]);
    }
    return strips;
}

TCanvas PaintBallIcon(int size) {
    // A margin of a thirty-second of the square all round, as the window icon has at 32 pixels.
    const float margin = size / 64.0f;
    const TBallPlace place{margin, margin, size - 2 * margin, size - 2 * margin, 0.0f, size <= 32};
    TCanvas canvas(size, size);
    Supersample(canvas, 8, [&](float x, float y) { return ShadeBall(x, y, place); });
    return canvas;
}

TIcon MakeIcon() {
    const TBallPlace place{0.5f, 0.5f, 31.0f, 31.0f, 0.0f, true};
    // Lit more evenly than the sprites: at this size a deep shadow would swallow the checker.
    TCanvas canvas(32, 32);
    Supersample(canvas, 8, [&](float x, float y) { return ShadeBall(x, y, place); });
    TReduceOptions options;
    options.AlphaCut = 0.5f;
    options.Dither = TDither::None;
    TIcon icon;
    icon.Transparent.resize(32 * 32);
    for (size_t i = 0; i < icon.Transparent.size(); ++i) {
        icon.Transparent[i] = canvas.Alpha[i] < options.AlphaCut;
        // Opaque edge pixels show at full strength on any desktop colour, not darkened against black.
        if (!icon.Transparent[i]) canvas.Colour[i] = canvas.Colour[i] * (1.0f / canvas.Alpha[i]);
    }
    icon.Picture = ReduceAlone(canvas, 15, options);
    return icon;
}

} // namespace qv::art
