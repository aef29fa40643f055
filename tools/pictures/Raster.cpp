// Supersampling, hashing, value noise and distance functions for the picture generators.
#include "tools/pictures/Raster.h"

namespace qv::art {

// Averages n * n samples per pixel, uncovered ones included, so a half-covered pixel gets alpha
// 0.5. The rectangle excludes x1 and y1; a negative value there means the canvas edge.
void Supersample(TCanvas& canvas, int n, const TShader& shader, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
    if (x1 < 0) x1 = canvas.Width;
    if (y1 < 0) y1 = canvas.Height;
    const float inv = 1.0f / float(n * n);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            TRgb sum;
            float alpha = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Samples sit at the centres of the sub-cells: for n = 4 at 0.125, 0.375,
                    // 0.625 and 0.875.
                    const TSample s = shader(x + (i + 0.5f) / n, y + (j + 0.5f) / n);
                    sum = sum + s.Colour;
                    alpha += s.Alpha;
                }
            canvas.C(x, y) = sum * inv;
            canvas.A(x, y) = alpha * inv;
        }
}

// Depends on its arguments alone, so a picture comes out the same each time. Unsigned overflow
// wraps by definition.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps 24 bits, which a float holds exactly, so the result stays below 1.
float Hash01(uint32_t a, uint32_t b, uint32_t c) {
    return float(Hash(a, b, c) >> 8) / 16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
    // Floor, not a plain cast, so that -0.25 falls in cell -1 with fraction 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    // Smoothstep flattens the slope at the lattice lines, which would otherwise show as creases.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int32_t i, int32_t j) { return Hash01(uint32_t(i), uint32_t(j), seed); };
    const float a = Mix(at(ix, iy), at(ix + 1, iy), tx);
    const float b = Mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx);
    return Mix(a, b, ty);
}

// Each octave has half the amplitude and twice the frequency, as the rotation also scales by 2.
// Dividing by norm (0.875 for three octaves) keeps the range of ValueNoise; octaves must be at
// least 1.
float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, seed + 101u * o);
        norm += amp;
        // Rotate a little between octaves so the lattice does not line up.
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        x = nx + 17.3f;
        y = ny + 5.1f;
        amp *= 0.5f;
    }
    return sum / norm;
}

float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// The half sizes include the rounded corners. With hw = hh = 5 and radius 2.5 the centre gives -5,
// and a point 7 to the right gives 2.
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    const float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Clamping holds the nearest point between the ends; a segment of zero length acts as a point.
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t);
}

float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // The implicit function k - 1 divided by the length of its gradient, g / k: exact on the curve,
    // good within a few pixels of it.
    const float u = (x - cx) / rx, v = (y - cy) / ry;
    const float k = std::sqrt(u * u + v * v);
    const float gx = u / rx, gy = v / ry;
    const float g = std::sqrt(gx * gx + gy * gy);
    // The gradient vanishes at the centre, so the division is avoided.
    if (g < 1e-6f) return -std::min(rx, ry);
    // With radii 20 and 10, the long axis would approach -20 near the centre; the limit holds it
    // at -10.
    return std::max(k * (k - 1) / g, -std::min(rx, ry));
}

} // namespace qv::art

namespace qv::art {

// Calls f once per grid node, so later lookups only interpolate. The extra column and row hold the
// far edges.
TField::TField(int32_t width, int32_t height, int density, const std::function<float(float, float)>& f)
    : FCols(width * density + 1), FRows(height * density + 1), FDensity(float(density)) {
    FValues.resize(size_t(FCols) * FRows);
    for (int32_t j = 0; j < FRows; ++j)
        for (int32_t i = 0; i < FCols; ++i)
            FValues[size_t(j) * FCols + i] = f(i / FDensity, j / FDensity);
}

float TField::operator()(float x, float y) const {
    // Points outside take the edge's value. Stopping just short of the last node keeps the right
    // and lower neighbours inside the array.
    const float gx = std::clamp(x * FDensity, 0.0f, float(FCols - 1) - 1e-3f);
    const float gy = std::clamp(y * FDensity, 0.0f, float(FRows - 1) - 1e-3f);
    const int32_t i = int32_t(gx), j = int32_t(gy);
    const float tx = gx - i, ty = gy - j;
    const float* row = FValues.data() + size_t(j) * FCols + i;
    const float a = row[0] + (row[1] - row[0]) * tx;
    const float b = row[FCols] + (row[FCols + 1] - row[FCols]) * tx;
    return a + (b - a) * ty;
}

} // namespace qv::art
