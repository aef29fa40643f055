// Colours, supersampled canvases, noise and shape helpers shared by the picture generators.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::art {

constexpr float Pi = 3.14159265358979f;

// A colour in display space, each channel 0..1 (values above 1 are clipped when quantised).
struct TRgb {
    float R = 0, G = 0, B = 0;
};
inline TRgb operator+(TRgb a, TRgb b) {
    return {a.R + b.R, a.G + b.G, a.B + b.B};
}
inline TRgb operator-(TRgb a, TRgb b) {
    return {a.R - b.R, a.G - b.G, a.B - b.B};
}
inline TRgb operator*(TRgb a, float s) {
    return {a.R * s, a.G * s, a.B * s};
}
inline TRgb operator*(TRgb a, TRgb b) {
    return {a.R * b.R, a.G * b.G, a.B * b.B};
}
inline TRgb Rgb8(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}
inline TRgb Grey(float v) {
    return {v, v, v};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline TRgb Mix(TRgb a, TRgb b, float t) {
    return a + (b - a) * t;
}
inline float Smoothstep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float Luma(TRgb c) {
    return 0.299f * c.R + 0.587f * c.G + 0.114f * c.B;
}

// One painted sample: colour against black (premultiplied) and coverage 0..1.
struct TSample {
    TRgb Colour;
    float Alpha = 0;
};
// Paints c with opacity a over what the sample holds.
inline void PaintOver(TSample& s, TRgb c, float a) {
    s.Colour = s.Colour * (1 - a) + c * a;
    s.Alpha = s.Alpha * (1 - a) + a;
}

// A picture as painted, before it is reduced to a palette. Colour is premultiplied by Alpha.
struct TCanvas {
    int32_t Width = 0, Height = 0; // pixels
    std::vector<TRgb> Colour;
    std::vector<float> Alpha; // coverage 0..1; opaque pictures hold 1 everywhere

    TCanvas() = default;
    TCanvas(int32_t w, int32_t h) : Width(w), Height(h), Colour(size_t(w) * h), Alpha(size_t(w) * h, 0.0f) {}
    TRgb& C(int32_t x, int32_t y) { return Colour[size_t(y) * Width + x]; }
    float& A(int32_t x, int32_t y) { return Alpha[size_t(y) * Width + x]; }
    TRgb C(int32_t x, int32_t y) const { return Colour[size_t(y) * Width + x]; }
    float A(int32_t x, int32_t y) const { return Alpha[size_t(y) * Width + x]; }
};

using TShader = std::function<TSample(float x, float y)>;

// Fills the pixels of rect [x0, x1) x [y0, y1) of the canvas with the mean of n x n samples of the
// shader taken inside each pixel; the shader gets canvas coordinates, pixel (0, 0) spanning 0..1.
void Supersample(TCanvas& canvas, int n, const TShader& shader, int32_t x0 = 0, int32_t y0 = 0,
                 int32_t x1 = -1, int32_t y1 = -1);

// Deterministic hashing and noise: every value depends on the integer inputs and the seed only.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
float Hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0); // 0..1
float ValueNoise(float x, float y, uint32_t seed);        // smooth, 0..1
float Fbm(float x, float y, uint32_t seed, int octaves);  // 0..1, roughly centred on 0.5

// A small random source for placing things (stars, cracks); same sequence for the same seed.
class TRandom {
  public:
    explicit TRandom(uint32_t seed) : FState(seed * 2654435761u + 1) {}
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        return FState;
    }
    float Uniform(float lo = 0, float hi = 1) { return lo + (hi - lo) * float(Next() >> 8) / 16777216.0f; }

  private:
    uint32_t FState;
};

// Signed distances, pixels, negative inside.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius = 0);
float SdSegment(float x, float y, float ax, float ay, float bx, float by); // unsigned, to the segment
float SdEllipse(float x, float y, float cx, float cy, float rx, float ry); // approximate near the edge
// Coverage of a pixel-sized sample footprint from a signed distance (1 inside, 0 outside).
inline float Coverage(float d, float soft = 0.5f) {
    return Clamp01(0.5f - d / (2 * soft));
}

} // namespace qv::art

namespace qv::art {

// A signed distance sampled on a grid, read back with bilinear interpolation: painting reads a
// shape many times per pixel, and the grid makes that cheap.
class TField {
  public:
    // Samples f over pixels [0, width) x [0, height) at `density` points per pixel.
    TField(int32_t width, int32_t height, int density, const std::function<float(float, float)>& f);
    float operator()(float x, float y) const;

  private:
    int32_t FCols = 0, FRows = 0;
    float FDensity = 1;
    std::vector<float> FValues;
};

} // namespace qv::art
