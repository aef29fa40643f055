// The background: the inside of a box in perspective whose back wall opens onto deep space.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

constexpr int W = 640, H = 480;
// The box: the screen's edges are its front, the back wall a smaller rectangle around the
// vanishing point; Near is the depth ratio of the front to the back.
constexpr float VanishX = 320, VanishY = 205.7f, Near = 0.854f;
constexpr float BackLeft = VanishX - VanishX * Near, BackRight = VanishX + (W - VanishX) * Near;
constexpr float BackTop = VanishY - VanishY * Near, BackBottom = VanishY + (H - VanishY) * Near;

struct TStar {
    float X, Y, Size, Bright;
    TRgb Tint;
};

// The stars, and for each 32-pixel tile the stars near enough to light it.
struct TScene {
    static constexpr int Tile = 32, Reach = 24, TilesX = W / Tile, TilesY = H / Tile;
    std::vector<TStar> Stars;
    std::vector<std::vector<int>> Near[TilesY];
    const std::vector<int>& StarsNear(float x, float y) const {
        return Near[std::clamp(int(y) / Tile, 0, TilesY - 1)][std::clamp(int(x) / Tile, 0, TilesX - 1)];
    }
    TScene() {
        TRandom rnd(1337);
        for (int i = 0; i < 900; ++i) {
            TStar s;
            s.X = rnd.Uniform(BackLeft, BackRight);
            s.Y = rnd.Uniform(BackTop, BackBottom);
            const float r = rnd.Uniform();
            s.Bright = 0.15f + 0.85f * r * r * r;
            s.Size = 0.5f + 0.7f * s.Bright;
            const float tint = rnd.Uniform();
            s.Tint = tint < 0.3f   ? Rgb8(190, 220, 255)
                     : tint < 0.4f ? Rgb8(255, 236, 200)
                                   : Rgb8(235, 245, 255);
            Stars.push_back(s);
        }
        // A few bright ones with glow and spikes.
        const float big[][3] = {{92, 64, 1.0f},   {250, 52, 0.8f},  {560, 300, 0.9f}, {178, 238, 0.7f},
                                {372, 92, 0.75f}, {530, 400, 0.6f}, {70, 380, 0.65f}, {300, 330, 0.55f}};
        for (const auto& b : big)
            Stars.push_back({b[0], b[1], 2.4f, b[2] * 2.2f, Rgb8(220, 240, 255)});
        for (int ty = 0; ty < TilesY; ++ty) {
            Near[ty].resize(TilesX);
            for (int tx = 0; tx < TilesX; ++tx)
                for (size_t i = 0; i < Stars.size(); ++i)
                    if (Stars[i].X > tx * Tile - Reach && Stars[i].X < (tx + 1) * Tile + Reach &&
                        Stars[i].Y > ty * Tile - Reach && Stars[i].Y < (ty + 1) * Tile + Reach)
                        Near[ty][tx].push_back(int(i));
        }
    }
};

// Space, as seen through the back wall.
TRgb ShadeSpace(const TScene& scene, float x, float y) {
    // Deep blue-green, lighter towards the lower left where the nebula glows.
    const float gy = (y - BackTop) / (BackBottom - BackTop);
    TRgb c = Mix(Rgb8(4, 16, 30), Rgb8(6, 30, 40), gy);

    // The nebula: layered noise, teal in its body, blue at its edges, a violet core.
    const float warp = Fbm(x * 0.004f, y * 0.004f, 11, 4);
    const float n = Fbm(x * 0.0055f + warp * 1.7f, y * 0.0065f - warp * 1.2f, 23, 6);
    const float band =
        std::exp(-std::pow((y - 150 - 0.55f * (x - 320) * 0.45f) / 150.0f, 2.0f)); // a diagonal lane
    const float density = Clamp01((n - 0.38f) * 2.6f) * band;
    const float core = Clamp01((Fbm(x * 0.011f, y * 0.011f, 41, 5) - 0.45f) * 3) * density;
    c = c + Rgb8(20, 96, 110) * (density * 0.9f) + Rgb8(30, 50, 120) * (density * (1 - density) * 0.8f) +
        Rgb8(70, 40, 110) * (core * 0.55f);
    // Dark dust across the bright parts.
    const float dust = Clamp01((Fbm(x * 0.02f, y * 0.02f, 57, 4) - 0.55f) * 4);
    c = c * (1 - 0.35f * dust * density);

    for (int i : scene.StarsNear(x, y)) {
        const TStar& s = scene.Stars[size_t(i)];
        const float dx = x - s.X, dy = y - s.Y;
        if (std::fabs(dx) > TScene::Reach || std::fabs(dy) > TScene::Reach) continue;
        const float r2 = dx * dx + dy * dy;
        float light = s.Bright * std::exp(-r2 / (s.Size * s.Size));
        if (s.Size > 2) {
            light += 0.25f * s.Bright * std::exp(-std::sqrt(r2) / 4.0f);
            light += 0.35f * s.Bright * (std::exp(-std::fabs(dy) * 1.6f) + std::exp(-std::fabs(dx) * 1.6f)) *
                     std::exp(-std::sqrt(r2) / 9.0f);
        }
        c = c + s.Tint * light;
    }
    return c;
}

// The planet with its ring, and a small moon. Returns false where neither is.
bool ShadePlanet(float x, float y, TRgb& c) {
    constexpr float Px = 470, Py = 150, Pr = 60;
    constexpr float RingTilt = -0.28f, RingA = 118, RingB = 22;
    const float rc = std::cos(RingTilt), rs = std::sin(RingTilt);
    const float ru = (x - Px) * rc + (y - Py) * rs, rv = -(x - Px) * rs + (y - Py) * rc;
    const float ringR = std::sqrt((ru / RingA) * (ru / RingA) + (rv / RingB) * (rv / RingB));
    const float ringAlpha = ringR > 0.62f && ringR < 1.0f
                                ? (0.55f + 0.45f * std::sin(ringR * 70)) * Smoothstep(0.62f, 0.68f, ringR) *
                                      (1 - Smoothstep(0.95f, 1.0f, ringR)) *
                                      (ringR > 0.8f && ringR < 0.83f ? 0.2f : 1)
                                : 0;
    const TRgb ringColour = Rgb8(150, 190, 180) * (0.35f + 0.65f * Clamp01(0.5f - ru / (2 * RingA)));

    const float dx = (x - Px) / Pr, dy = (y - Py) / Pr, r2 = dx * dx + dy * dy;
    const bool front = rv > 0; // the ring's near half passes in front of the planet
    bool hit = false;
    if (r2 < 1) {
        const float nz = std::sqrt(1 - r2);
        const float lat = dy * rc - dx * rs; // bands follow the ring's plane
        const float turb = Fbm(dx * 3 + 10, lat * 9, 71, 4);
        const float bands = 0.5f + 0.5f * std::sin(lat * 16 + turb * 5);
        TRgb surface = Mix(Rgb8(40, 110, 112), Rgb8(120, 184, 170), bands);
        surface = Mix(surface, Rgb8(30, 70, 100), Clamp01((turb - 0.55f) * 3));
        const float lx = -0.62f, ly = -0.42f, lz = 0.66f;
        const float diffuse = std::max(0.0f, dx * lx + dy * ly + nz * lz);
        c = surface * (0.05f + 1.0f * diffuse) +
            Rgb8(90, 200, 210) * (0.55f * std::pow(1 - nz, 3.0f) * (0.3f + diffuse));
        // The ring's shadow falls on the planet just below the ring.
        if (std::fabs(rv / RingB - 0.9f) < 0.25f && ringR > 0.62f) c = c * 0.55f;
        hit = true;
    } else if (r2 < 1.3f) {
        // A thin glow of atmosphere around the lit limb.
        if (!hit) {
            const float glow = std::exp(-(std::sqrt(r2) - 1) * 18) * Clamp01(0.3f - dx * 0.7f - dy * 0.4f);
            if (glow > 0.002f) {
                c = c + Rgb8(60, 170, 190) * glow;
            }
        }
    }
    if (ringAlpha > 0 && (front || r2 >= 1)) c = Mix(c, ringColour, ringAlpha * 0.85f), hit = true;

    constexpr float Mx = 138, My = 104, Mr = 13;
    const float mx = (x - Mx) / Mr, my = (y - My) / Mr, m2 = mx * mx + my * my;
    if (m2 < 1) {
        const float nz = std::sqrt(1 - m2);
        const float diffuse = std::max(0.0f, -mx * 0.62f - my * 0.42f + nz * 0.66f);
        const float craters = 0.8f + 0.2f * Fbm(mx * 4, my * 4, 91, 3);
        c = Rgb8(170, 190, 188) * (0.04f + diffuse * craters);
        hit = true;
    }
    return hit;
}

// Distance in pixels to the nearest line of a grid whose lines lie at whole multiples of `period`
// in a coordinate that changes by `perPixel` per screen pixel.
float DistanceToGridLine(float coord, float period, float perPixel) {
    const float f = coord / period;
    const float d = std::fabs(f - std::round(f)) * period;
    return d / std::max(perPixel, 1e-4f);
}

TRgb Shade(const TScene& scene, float x, float y) {
    const TRgb edge = Rgb8(70, 200, 200);
    auto lineGlow = [](float distance, float width) {
        return std::exp(-distance * distance / (width * width));
    };

    if (x >= BackLeft && x < BackRight && y >= BackTop && y < BackBottom) {
        TRgb c = ShadeSpace(scene, x, y);
        ShadePlanet(x, y, c);
        // The back wall's frame glows faintly.
        const float frame =
            std::min(std::min(x - BackLeft, BackRight - x), std::min(y - BackTop, BackBottom - y));
        c = c + edge * (0.7f * lineGlow(frame, 1.2f) + 0.12f * std::exp(-frame / 8));
        return c;
    }
    // The box's other walls. w is the depth ratio: 1 at the screen's edge, Near at the back wall.
    const float dx = x - VanishX, dy = y - VanishY;
    const float wx = std::fabs(dx) / (dx < 0 ? VanishX : W - VanishX);
    const float wy = std::fabs(dy) / (dy < 0 ? VanishY : H - VanishY);
    TRgb c;
    float gridA, gridB;
    const bool ceiling = wy >= wx && dy <= 0;
    if (wy >= wx && dy > 0) {
        // The floor: lighter, a reflecting tiled plate.
        const float w = wy;
        const float t = (w - Near) / (1 - Near); // 0 at the back, 1 at the front
        c = Mix(Rgb8(26, 74, 80), Rgb8(58, 122, 124), t);
        c = c + Rgb8(30, 60, 60) * (0.35f * (1 - std::fabs(dx) / (320 * w)));
        const float u = dx / w; // across the floor, pixels at the front
        gridA = DistanceToGridLine(u, 40, 1 / w);
        const float depth = 1 / w; // grows towards the back
        gridB = DistanceToGridLine(depth - 1, 0.045f, (1 / (w * w)) / (H - VanishY));
        c = c + edge * (0.35f * lineGlow(gridA, 0.8f) + 0.35f * lineGlow(gridB, 0.8f));
    } else if (ceiling) {
        // The ceiling: unlit, the floor's glow does not reach it, so only a faint grid shows. It
        // stays this dark so that the status text written over it reads.
        const float w = wy;
        c = Mix(Rgb8(1, 5, 12), Rgb8(2, 8, 15), (w - Near) / (1 - Near));
        gridA = DistanceToGridLine(dx / w, 40, 1 / w);
        gridB = DistanceToGridLine(1 / w - 1, 0.045f, (1 / (w * w)) / VanishY);
        c = c + edge * (0.05f * lineGlow(gridA, 0.8f) + 0.05f * lineGlow(gridB, 0.8f));
    } else {
        // The side walls, darker towards the back.
        const float w = wx;
        const float t = (w - Near) / (1 - Near);
        c = Mix(Rgb8(8, 30, 42), Rgb8(14, 50, 60), t * 0.7f + 0.3f * Clamp01(dy / 300 + 0.5f));
        gridA = DistanceToGridLine(dy / w, 40, 1 / w);
        gridB = DistanceToGridLine(1 / w - 1, 0.045f, (1 / (w * w)) / (dx < 0 ? VanishX : W - VanishX));
        c = c + edge * (0.2f * lineGlow(gridA, 0.8f) + 0.2f * lineGlow(gridB, 0.8f));
    }
    // The box's corner edges, from the screen's corners to the back wall's.
    const float diagonal = std::fabs(wx - wy) * std::min(std::fabs(dx), std::fabs(dy)) / std::max(wx, wy);
    // The front edge of the ceiling throws a shadow down the top of the side walls and over the
    // upper corner edges: the band along the top of the picture is as dark as the ceiling.
    const float shadow = Mix(0.12f, 1.0f, Smoothstep(BackTop - 2, BackTop + 26, y));
    if (!ceiling) c = c * shadow;
    return c + edge * (0.6f * shadow * lineGlow(diagonal, 1.1f));
}

} // namespace

TIndexed MakeBackground() {
    const TScene scene;
    TCanvas canvas(W, H);
    Supersample(canvas, 3, [&](float x, float y) {
        TRgb c = Shade(scene, x, y);
        // Never black, not even on a 16-bit display: the picture is opaque.
        c.G = std::max(c.G, 6 / 255.0f);
        c.B = std::max(c.B, 10 / 255.0f);
        return TSample{c, 1.0f};
    });
    TReduceOptions options;
    options.Transparent = false;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.7f;
    return ReduceAlone(canvas, 256, options);
}

} // namespace qv::art
