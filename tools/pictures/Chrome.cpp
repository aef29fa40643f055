// The chrome shader, the 42-cell big font and the small group logo with its hammer.
#include "tools/pictures/Chrome.h"

#include <cmath>

#include "tools/pictures/Glyphs.h"
#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

// The environment the chrome reflects, from the top of the lettering (0) to its bottom (1).
TRgb Reflect(float t, float horizon, bool ice) {
    if (ice) {
        if (t < horizon) {
            const float s = Clamp01(t / horizon);
            return s < 0.7f ? Mix(Rgb8(150, 200, 255), Rgb8(220, 240, 255), s / 0.7f)
                            : Mix(Rgb8(220, 240, 255), Rgb8(250, 253, 255), (s - 0.7f) / 0.3f);
        }
        const float s = Clamp01((t - horizon) / (1 - horizon));
        return s < 0.5f ? Mix(Rgb8(16, 40, 140), Rgb8(40, 96, 220), s / 0.5f)
                        : Mix(Rgb8(40, 96, 220), Rgb8(110, 190, 255), (s - 0.5f) / 0.5f);
    }
    if (t < horizon) {
        const float s = Clamp01(t / horizon);
        const TRgb high = Rgb8(92, 140, 222), mid = Rgb8(168, 208, 250), low = Rgb8(236, 246, 255);
        return s < 0.6f ? Mix(high, mid, s / 0.6f) : Mix(mid, low, (s - 0.6f) / 0.4f);
    }
    const float s = Clamp01((t - horizon) / (1 - horizon));
    const TRgb dark = Rgb8(86, 48, 12), mid = Rgb8(206, 146, 44), low = Rgb8(255, 228, 140);
    return s < 0.55f ? Mix(dark, mid, s / 0.55f) : Mix(mid, low, (s - 0.55f) / 0.45f);
}

} // namespace

TSample ShadeChrome(const TDistance& shape, float x, float y, const TChromeStyle& style) {
    const float d = shape(x, y);
    if (d >= 0) return {};
    const float e = 0.35f / style.Unit;
    float gx = shape(x + e, y) - shape(x - e, y), gy = shape(x, y + e) - shape(x, y - e);
    const float gl = std::sqrt(gx * gx + gy * gy);
    if (gl > 1e-6f) gx /= gl, gy /= gl;
    const float depth = -d;

    // The bevel: a rounded slope from the edge to the flat face.
    float nx = 0, ny = 0, nz = 1;
    if (depth < style.Bevel) {
        const float s = 1 - depth / style.Bevel;
        const float slope = 1.8f * std::sqrt(s);
        nx = gx * slope, ny = gy * slope;
        const float l = std::sqrt(nx * nx + ny * ny + 1);
        nx /= l, ny /= l, nz = 1 / l;
    }
    // Reflect the view ray and read the environment shifted by the reflection's vertical part.
    const float ry = 2 * nz * ny;
    const float t = (y - style.Top) / (style.Bottom - style.Top);
    TRgb c = Reflect(Clamp01(t + 0.45f * ry), style.Horizon, style.Ice);

    // Light from the upper left: a diffuse term for the slopes and a sharp highlight on the rims.
    const float lx = -0.45f, ly = -0.65f, lz = 0.61f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    const float hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float specular = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 28.0f);
    c = c * (0.45f + 0.55f * diffuse / lz) + Grey(0.9f * specular);
    // The outermost rim catches the light all round.
    const float rim = 1 - Smoothstep(0.0f, 1.1f / style.Unit, depth);
    c = Mix(c, Grey(1.0f), 0.35f * rim * (0.4f + 0.6f * std::max(0.0f, -(gx * 0.6f + gy * 0.8f))));
    return {c, 1.0f};
}

TIndexed MakeBigFont() {
    constexpr int CellW = 60, CellH = 81, Cells = 42, Left = 3, TopRow = 3;
    const char* order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().-";
    TCanvas canvas(CellW * Cells, CellH);
    TChromeStyle style;
    style.Top = 0, style.Bottom = GlyphHeight;
    for (int cell = 0; order[cell]; ++cell) {
        const TGlyph* glyph = GlyphFor(order[cell]);
        const float ox = float(cell * CellW + Left), oy = float(TopRow);
        const TDistance shape = [glyph](float x, float y) { return GlyphDistance(*glyph, x, y); };
        Supersample(
            canvas, 4, [&](float x, float y) { return ShadeChrome(shape, x - ox, y - oy, style); },
            cell * CellW, 0, (cell + 1) * CellW, CellH);
    }
    // Cells 40 and 41 stay black: the space, and a cell the scroller never shows.
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.5f;
    return ReduceAlone(canvas, 211, options);
}

namespace {

// The hammer's head in its own frame: u along the head (striking face at +u), v down the handle.
float DistanceToHammerHead(float u, float v) {
    const float body = SdBox(u, v, 0, 0, 15, 6.5f, 1.5f);
    const float neck = SdBox(u, v, 16, 0, 3, 5.5f, 1);
    const float face = SdBox(u, v, 21, 0, 3.5f, 8.0f, 2.5f);
    // The claw: it tapers and bends down towards the handle, split by a slot along its middle.
    const float back = -u - 14;                   // 0 where the claw leaves the body
    const float bend = 0.032f * back * back;      // how far its middle has dropped
    const float half = 6.5f * (1 - back / 26.0f); // half its thickness
    const float claw = std::max(std::max(std::fabs(v - bend) - half, -back), back - 20);
    const float slot = std::max(std::fabs(v - bend) - 0.9f, 9 - back);
    return std::min(std::min(body, neck), std::min(face, std::max(claw, -slot)));
}

// A claw hammer, pixels: a steel head on a wooden handle, leaning towards the lettering.
TSample ShadeHammer(float x, float y) {
    constexpr float Cx = 38, Cy = 16, Angle = 0.36f; // head centre, pixels; turn, radians
    const float ca = std::cos(Angle), sa = std::sin(Angle);
    const float u = (x - Cx) * ca + (y - Cy) * sa, v = -(x - Cx) * sa + (y - Cy) * ca;
    TSample s;
    // The handle: a slightly tapered wooden stick, round in section, with a rubber grip.
    const float halfWidth = 4.4f - 0.8f * Clamp01(v / 66);
    const float handle = std::max(std::fabs(u - 2) - halfWidth, std::max(2 - v, v - 66));
    if (handle < 0) {
        const float across = (u - 2) / halfWidth; // -1..1
        const float round = std::sqrt(std::max(0.0f, 1 - across * across));
        const float grain = 0.5f + 0.5f * std::sin(across * 7 + ValueNoise(across * 2, v * 0.12f, 7) * 7);
        TRgb wood = Mix(Rgb8(128, 70, 30), Rgb8(190, 120, 60), grain);
        wood =
            wood * (0.35f + 0.75f * round * (0.75f - 0.25f * across)) + Grey(0.3f * std::pow(round, 10.0f));
        if (v > 46) {
            const float ridge = 0.8f + 0.2f * std::sin(v * 1.9f);
            wood = Mix(Rgb8(34, 30, 40), Rgb8(120, 110, 128), round * (0.8f - 0.2f * across)) * ridge;
        }
        s = {wood, 1};
    }
    const float head = DistanceToHammerHead(u, v);
    if (head < 0) {
        const float e = 0.3f;
        float gu = DistanceToHammerHead(u + e, v) - DistanceToHammerHead(u - e, v),
              gv = DistanceToHammerHead(u, v + e) - DistanceToHammerHead(u, v - e);
        const float gl = std::sqrt(gu * gu + gv * gv);
        if (gl > 1e-6f) gu /= gl, gv /= gl;
        // Polished steel: the head's rounded top catches the sky, its underside the dark floor.
        const float t = Clamp01((v + 7) / 14);
        TRgb steel = t < 0.42f ? Mix(Rgb8(255, 255, 255), Rgb8(150, 166, 192), t / 0.42f)
                               : Mix(Rgb8(44, 48, 66), Rgb8(136, 144, 164), (t - 0.42f) / 0.58f);
        // Bevelled edges: lit where they face the upper left, dark where they face away.
        const float gx = gu * ca - gv * sa, gy = gu * sa + gv * ca;
        const float lit = -gx * 0.55f - gy * 0.83f;
        const float bevel = 1 - Smoothstep(0.0f, 1.8f, -head);
        steel = Mix(steel, lit > 0 ? Rgb8(255, 255, 255) : Rgb8(30, 32, 44),
                    bevel * std::min(1.0f, std::fabs(lit) * 1.3f));
        s = {steel, 1};
    }
    return s;
}

} // namespace

TIndexed MakeSmallLogo() {
    constexpr int W = 240, H = 81;
    TTextShape text;
    constexpr float Scale = 0.455f, Left = 66;
    const float top1 = 4, top2 = 44;
    text.AddLine("KOBALT", Left + 6, top1, Scale, 0, 54, 7);
    text.AddLine("ORCHIDS", Left, top2, Scale, 0, 54, 7);
    const TField field(W, H, 4, [&](float x, float y) { return text.Distance(x, y); });
    const TDistance shape = [&](float x, float y) { return field(x, y); };
    TChromeStyle line1, line2;
    line1.Unit = line2.Unit = Scale;
    line1.Bevel = line2.Bevel = 2.4f;
    line1.Top = top1, line1.Bottom = top1 + GlyphHeight * Scale;
    line2.Top = top2, line2.Bottom = top2 + GlyphHeight * Scale;

    TCanvas canvas(W, H);
    Supersample(canvas, 4, [&](float x, float y) {
        const TSample letters = ShadeChrome(shape, x, y, y < 40 ? line1 : line2);
        if (letters.Alpha > 0) return letters;
        return ShadeHammer(x, y);
    });
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.5f;
    return ReduceAlone(canvas, 127, options);
}

} // namespace qv::art
