// The group logo: two lines of slanted blue lettering standing out of the picture in 3-D.
#include <cmath>

#include "tools/pictures/Chrome.h"
#include "tools/pictures/Glyphs.h"
#include "tools/pictures/Pictures.h"

namespace qv::art {

TIndexed MakeBigLogo() {
    constexpr int W = 624, H = 185;
    constexpr float Scale = 1.06f, Slant = 0.16f, GlyphW = 70, Gap = 8;
    constexpr float Depth = 9;                  // pixels the letters stand out, towards the lower right
    constexpr float DirX = 0.62f, DirY = 0.78f; // the extrusion's direction
    TTextShape text;
    const float top1 = 3, top2 = 94;
    text.AddLine("KOBALT", 16, top1, Scale, Slant, GlyphW, Gap);
    text.AddLine("ORCHIDS", 84, top2, Scale, Slant, GlyphW, Gap);
    const TField field(W, H, 4, [&](float x, float y) { return text.Distance(x, y); });
    const TDistance shape = [&](float x, float y) { return field(x, y); };

    TChromeStyle line1, line2;
    line1.Ice = line2.Ice = true;
    line1.Bevel = line2.Bevel = 4.0f;
    line1.Top = top1, line1.Bottom = top1 + GlyphHeight * Scale;
    line2.Top = top2, line2.Bottom = top2 + GlyphHeight * Scale;
    line1.Horizon = line2.Horizon = 0.55f;

    auto shade = [&](float x, float y) -> TSample {
        const TChromeStyle& style = y < (line1.Bottom + line2.Top) / 2 ? line1 : line2;
        const float d = shape(x, y);
        if (d < 0) return ShadeChrome(shape, x, y, style);
        if (d > Depth + 1) return {};
        // The side walls: the nearest step back along the extrusion that lands inside a letter.
        for (float k = 0.25f; k <= Depth; k += 0.25f) {
            const float qx = x - DirX * k, qy = y - DirY * k;
            const float dq = shape(qx, qy);
            if (dq >= 0) continue;
            const float e = 0.4f;
            float gx = shape(qx + e, qy) - shape(qx - e, qy), gy = shape(qx, qy + e) - shape(qx, qy - e);
            const float gl = std::sqrt(gx * gx + gy * gy);
            if (gl > 1e-6f) gx /= gl, gy /= gl;
            // Walls facing down are lit from above by the sky, walls facing right are in shade.
            const float facing = 0.5f + 0.5f * (gy * 0.8f - gx * 0.35f);
            const float far = k / Depth;
            TRgb c = Mix(Rgb8(24, 52, 150), Rgb8(70, 130, 230), facing) * (1.0f - 0.45f * far);
            // A dark seam where the wall meets the face, so the face reads as standing out.
            if (k < 0.9f) c = c * 0.55f;
            return {c, 1.0f};
        }
        return {};
    };
    TCanvas canvas(W, H);
    Supersample(canvas, 4, shade);
    TReduceOptions options;
    options.AlphaCut = 0.3f;
    options.Dither = TDither::Diffuse;
    options.Strength = 0.5f;
    return ReduceAlone(canvas, 255, options);
}

} // namespace qv::art
