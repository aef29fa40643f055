// The object picture: a toy rocket lying on its side, nose to the left, its engine firing.
#include <cmath>

#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

constexpr int W = 180, H = 81;
constexpr float Axis = 40.5f; // the rocket's centre line, pixels
constexpr float BodyLeft = 46, BodyRight = 142, Radius = 17;
constexpr float NoseTip = 6;

// Half the rocket's height at x: the ogive nose, the straight body, the narrowing tail.
float MeasureHalfHeight(float x) {
    if (x < NoseTip) return -1;
    if (x < BodyLeft) {
        const float t = (x - NoseTip) / (BodyLeft - NoseTip);
        return Radius * std::sqrt(t * (2 - t));
    }
    if (x <= BodyRight) return Radius;
    if (x < BodyRight + 10) return Radius - (x - BodyRight) * 0.5f;
    return -1;
}

// Light from the upper left on a round surface: -1 is the top edge, +1 the bottom edge.
float LightCylinder(float across) {
    const float nz = std::sqrt(std::max(0.0f, 1 - across * across));
    const float diffuse = std::max(0.0f, -across * 0.6f + nz * 0.8f);
    return 0.22f + 0.85f * diffuse;
}
float ShineOnCylinder(float across) {
    return std::exp(-std::pow((across + 0.45f) / 0.16f, 2.0f));
}

TSample Shade(float x, float y) {
    TSample s;
    const float dy = y - Axis;

    // The flame behind the nozzle, drawn first so that the rocket covers its root. It tapers to a
    // point a few pixels short of the picture's right edge.
    {
        constexpr float Length = 24;
        const float fx = x - (BodyRight + 10);
        if (fx > -4 && fx < Length) {
            const float flicker = 0.8f + 0.4f * ValueNoise(fx * 0.3f, dy * 0.3f, 5);
            const float width =
                (13 - 4 * Clamp01(fx / Length)) * std::pow(std::max(0.0f, 1 - fx / Length), 0.6f) * flicker;
            const float d = std::fabs(dy) / std::max(width, 0.01f);
            if (d < 1) {
                const float core = Clamp01(1 - d) * Clamp01(1 - fx / (0.8f * Length));
                TRgb c = Mix(Rgb8(230, 60, 20), Rgb8(255, 200, 60), Clamp01(core * 1.6f));
                c = Mix(c, Rgb8(255, 255, 225), Clamp01((core - 0.55f) * 2.5f));
                PaintOver(s, c, Clamp01((1 - d) * 3) * Clamp01((Length - fx) / 6));
            }
        }
    }
    // The fins above and below: swept back from the body, cut square at the tail.
    {
        const float out = std::fabs(dy) - (Radius - 2); // pixels beyond the body's edge
        const float leading = 108 + out * 1.45f, trailing = 150 - out * 0.1f;
        if (out > 0 && out < 22 && x > leading && x < trailing) {
            const float depth = Clamp01(out / 22);
            TRgb c = dy < 0 ? Mix(Rgb8(238, 54, 50), Rgb8(178, 24, 30), depth)
                            : Mix(Rgb8(150, 18, 24), Rgb8(96, 10, 16), depth);
            if (x - leading < 1.6f) c = c + Grey(dy < 0 ? 0.3f : 0.15f); // the lit leading edge
            PaintOver(s, c, 1);
        }
    }
    const float half = MeasureHalfHeight(x);
    if (half > 0 && std::fabs(dy) < half) {
        const float across = dy / half; // -1 top .. 1 bottom
        TRgb c = Rgb8(236, 236, 242);
        // Red nose and red bands; a thin dark line where panels meet.
        if (x < BodyLeft + 2) c = Rgb8(222, 36, 40);
        if (std::fabs(x - 104) < 5 || std::fabs(x - 136) < 3) c = Rgb8(222, 36, 40);
        const float light = LightCylinder(across);
        c = c * light + Grey(0.55f * ShineOnCylinder(across));
        for (float seam : {BodyLeft + 2.0f, 78.0f, 99.0f, 109.0f, 133.0f, 139.0f})
            if (std::fabs(x - seam) < 0.6f) c = c * 0.6f;
        // Rivets along the panel seams.
        for (float seam : {78.0f, 109.0f})
            for (int k = -3; k <= 3; ++k) {
                const float ry = Axis + k * half / 4.2f;
                if (std::hypot(x - seam - 2.5f, y - ry) < 1.0f) c = Grey(0.35f + 0.5f * light);
            }
        // A round window with a blue glass and a bright glint.
        const float wd = std::hypot(x - 64, y - (Axis - 2));
        if (wd < 8.5f) {
            if (wd > 6.5f)
                c = Rgb8(150, 150, 160) * (0.6f + 0.5f * (-(y - Axis + 2) / 8.5f + 0.5f));
            else {
                const float gy = (y - (Axis - 2)) / 6.5f;
                c = Mix(Rgb8(110, 190, 250), Rgb8(20, 40, 120), Clamp01(0.5f + gy * 0.7f));
                if (std::hypot(x - 61.5f, y - (Axis - 5)) < 2.0f) c = Rgb8(255, 255, 255);
            }
        }
        // The nozzle at the back.
        if (x > BodyRight) c = Mix(Rgb8(80, 84, 96), Rgb8(190, 196, 210), light - 0.2f);
        PaintOver(s, c, 1);
    }
    return s;
}

} // namespace

TIndexed MakeRocket() {
    TCanvas canvas(W, H);
    Supersample(canvas, 4, Shade);
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.5f;
    return ReduceAlone(canvas, 91, options);
}

} // namespace qv::art
