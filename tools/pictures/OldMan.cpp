// The face picture: a grumpy old sea dog in a white cap, a pipe in the corner of his mouth.
#include <cmath>

#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

constexpr int W = 120, H = 81;
constexpr float FaceX = 46, FaceY = 47; // centre of the face, pixels

// A pseudo-3-D light for a rounded shape from its ellipse coordinates (u, v in -1..1).
float LightDome(float u, float v) {
    const float nz = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
    return std::max(0.0f, -u * 0.5f - v * 0.55f + nz * 0.67f);
}

// White hair: a soft mass broken into strands that run along `angle`.
TRgb ShadeHair(float x, float y, float angle, float shade) {
    const float c = x * std::cos(angle) + y * std::sin(angle), a = -x * std::sin(angle) + y * std::cos(angle);
    const float strands = 0.75f + 0.25f * std::sin(a * 2.3f + ValueNoise(c * 0.3f, a * 0.8f, 13) * 5);
    return Mix(Rgb8(120, 122, 130), Rgb8(250, 250, 246), Clamp01(shade * strands));
}

TSample Shade(float x, float y) {
    TSample s;
    // Smoke from the pipe, drawn behind everything: a wisp that curls up and thins out.
    {
        float smoke = 0;
        for (int k = 0; k < 9; ++k) {
            const float t = k / 8.0f;
            const float cx = FaceX + 41 + 9 * std::sin(t * 5.5f) + 8 * t, cy = FaceY + 3 - t * 46,
                        r = 2.6f + 4 * t;
            smoke += (1 - 0.6f * t) * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r));
        }
        smoke *= 0.55f + 0.45f * ValueNoise(x * 0.3f, y * 0.3f, 3);
        if (smoke > 0.05f) PaintOver(s, Rgb8(206, 210, 220), Clamp01(smoke) * 0.7f);
    }
    // Ears.
    for (int side = -1; side <= 1; side += 2) {
        const float ex = FaceX + side * 26, ey = FaceY + 2;
        const float u = (x - ex) / 5.5f, v = (y - ey) / 9;
        if (u * u + v * v < 1) PaintOver(s, Rgb8(214, 150, 120) * (0.55f + 0.5f * LightDome(u, v)), 1);
    }
    // The face.
    const float fu = (x - FaceX) / 25, fv = (y - FaceY) / 29;
    if (fu * fu + fv * fv < 1) {
        TRgb skin = Rgb8(236, 184, 150) * (0.45f + 0.7f * LightDome(fu, fv));
        // Weathered: ruddy cheeks, wrinkles across the brow and beside the eyes.
        for (int side = -1; side <= 1; side += 2) {
            const float cheek =
                std::exp(-(std::pow(x - (FaceX + side * 13), 2.0f) + std::pow(y - (FaceY + 8), 2.0f)) / 40);
            skin = Mix(skin, Rgb8(214, 110, 96), 0.45f * cheek);
        }
        if (y > 26 && y < 36 && std::fabs(std::fmod(y - 26 + 0.3f * std::sin(x * 0.4f), 4.0f) - 2) < 0.45f &&
            std::fabs(x - FaceX) < 15)
            skin = skin * 0.78f;
        PaintOver(s, skin, 1);
    }
    // The eyes: narrowed under the brows, with a glint.
    for (int side = -1; side <= 1; side += 2) {
        const float ex = FaceX + side * 10, ey = FaceY - 4;
        const float eu = (x - ex) / 5, ev = (y - ey) / 2.2f;
        if (eu * eu + ev * ev < 1) {
            TRgb c = Rgb8(246, 240, 232);
            if (std::hypot(x - (ex + 1), y - ey) < 2.0f) c = Rgb8(60, 90, 140);
            if (std::hypot(x - (ex + 1), y - ey) < 1.0f) c = Rgb8(20, 24, 30);
            if (std::hypot(x - (ex + 0.2f), y - (ey - 0.8f)) < 0.55f) c = Rgb8(255, 255, 255);
            PaintOver(s, c, 1);
        }
        // The lower lid's crease, and crow's feet.
        if (std::fabs(std::hypot(eu, (y - ey + 1) / 3.2f) - 1) < 0.12f && y > ey)
            PaintOver(s, Rgb8(150, 90, 70), 0.7f);
        for (int k = -1; k <= 1; ++k) {
            const float d = SdSegment(x, y, ex + side * 6, ey + k * 1.5f, ex + side * 10, ey + k * 3.2f);
            if (d < 0.4f) PaintOver(s, Rgb8(170, 104, 84), 0.6f);
        }
    }
    // Bushy white eyebrows, frowning down towards the nose.
    for (int side = -1; side <= 1; side += 2) {
        const float bx = FaceX + side * 10, by = FaceY - 10 + (x - bx) * side * 0.18f;
        const float bu = (x - bx) / 9, bv = (y - by) / 3.4f;
        const float ragged = 0.25f * (ValueNoise(x * 0.9f, y * 0.9f, 21) - 0.5f);
        if (bu * bu + bv * bv < 1 + ragged)
            PaintOver(s, ShadeHair(x, y, side * 0.3f, 0.5f + 0.6f * LightDome(bu * 0.8f, bv)), 1);
    }
    // The nose: big and round, a shade redder than the face.
    {
        const float nu = (x - (FaceX + 1)) / 7.5f, nv = (y - (FaceY + 5)) / 8;
        if (nu * nu + nv * nv < 1) PaintOver(s, Rgb8(228, 140, 118) * (0.5f + 0.75f * LightDome(nu, nv)), 1);
        if (std::hypot(x - (FaceX - 1), y - (FaceY + 2)) < 1.3f) PaintOver(s, Rgb8(255, 236, 220), 0.8f);
    }
    // The beard, round the chin and up the cheeks, and the moustache over it; it rounds off a few
    // rows above the picture's bottom edge.
    {
        const float bu = (x - FaceX) / 26.5f, bv = (y - (FaceY + 19)) / 11;
        const float ragged = 0.2f * (ValueNoise(x * 0.6f, y * 0.6f, 31) - 0.5f);
        if (bu * bu + bv * bv < 1 + ragged && y > FaceY + 9)
            PaintOver(s, ShadeHair(x, y, 1.4f, 0.35f + 0.7f * LightDome(bu, bv)), 1);
    }
    for (int side = -1; side <= 1; side += 2) {
        const float mx = FaceX + side * 8, my = FaceY + 14 + std::fabs(x - mx) * 0.15f;
        const float mu = (x - mx) / 9.5f, mv = (y - my) / 3.8f;
        if (mu * mu + mv * mv < 1)
            PaintOver(s, ShadeHair(x, y, side * 0.5f, 0.45f + 0.7f * LightDome(mu, mv)), 1);
    }
    // The cap: a white crown over a dark peak, a gold badge in front.
    {
        // A puffed-out top over a straight band that sits on the head.
        const float tu = (x - FaceX) / 31, tv = (y - 12) / 9.5f;
        const bool top = tu * tu + tv * tv < 1;
        const bool band = std::fabs(x - FaceX) < 24.5f - std::max(0.0f, y - 22) * 0.3f && y >= 12 && y < 27;
        if (top || band) {
            TRgb c = Rgb8(246, 246, 250) * (0.6f + 0.5f * Clamp01(0.8f - tu * 0.45f - tv * 0.3f));
            if (top && y > 16 && !band) c = c * 0.8f; // the top's underside, in its own shadow
            if (band && y > 20.5f) {
                c = Rgb8(40, 44, 72) * (0.7f + 0.5f * Clamp01(0.6f - (x - FaceX) / 40));
                if (std::fabs(y - 22.5f) < 0.6f && std::fabs(std::fmod(x, 3.0f) - 1.5f) < 0.6f)
                    c = Rgb8(222, 182, 64);
            }
            PaintOver(s, c, 1);
        }
        // The peak (visor): a dark shiny half-ellipse over the brow.
        const float pu = (x - FaceX) / 27, pv = (y - 26) / 6;
        if (pu * pu + pv * pv < 1 && y >= 25)
            PaintOver(s,
                      Rgb8(30, 34, 52) * (0.8f + 1.2f * Clamp01(0.5f - pv)) +
                          Grey(0.4f * std::exp(-pv * pv * 20) * (pu < 0 ? 1 : 0.3f)),
                      1);
        // The badge: a small gold anchor on a shield.
        const float ax = x - FaceX, ay = y - 16;
        const float shield = SdBox(ax, ay, 0, 0, 5, 5, 2.5f);
        if (shield < 0) {
            TRgb c = Rgb8(236, 196, 80) * (0.7f + 0.4f * Clamp01(-ay / 5 + 0.4f));
            const float anchor =
                std::min(std::min(SdSegment(ax, ay, 0, -3, 0, 3), SdSegment(ax, ay, -2, -1.5f, 2, -1.5f)),
                         std::fabs(std::hypot(ax, ay - 0.5f) - 3) + (ay < 1.5f ? 10.0f : 0.0f));
            if (anchor < 0.6f) c = Rgb8(120, 80, 20);
            PaintOver(s, c, 1);
        }
    }
    // The pipe: a curved stem from the corner of the mouth to a round bowl with glowing embers.
    {
        const float stem = SdSegment(x, y, FaceX + 10, FaceY + 19, FaceX + 34, FaceY + 21) - 1.6f;
        const float bu = (x - (FaceX + 40)) / 7, bv = (y - (FaceY + 14)) / 9;
        const float bowl = (bu * bu + bv * bv < 1 && y > FaceY + 8) ? -1.0f : 1.0f;
        if (stem < 0)
            PaintOver(s, Rgb8(90, 54, 34) * (0.7f + 0.5f * Clamp01((FaceY + 20 - y) / 2 + 0.5f)), 1);
        if (bowl < 0) {
            TRgb c = Mix(Rgb8(150, 86, 44), Rgb8(70, 36, 20), Clamp01(bu * 0.5f + 0.5f)) *
                     (0.7f + 0.5f * LightDome(bu, bv));
            if (y < FaceY + 9.8f)
                c = Mix(Rgb8(255, 120, 30), Rgb8(255, 220, 120), ValueNoise(x, y, 9)); // the embers
            PaintOver(s, c, 1);
        }
    }
    return s;
}

} // namespace

TIndexed MakeOldMan() {
    TCanvas canvas(W, H);
    Supersample(canvas, 4, Shade);
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.5f;
    return ReduceAlone(canvas, 91, options);
}

} // namespace qv::art
