// Median-cut and k-means palettes, nearest-colour mapping with ordered or error-diffusion dither.
#include "tools/pictures/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv::art {
namespace {

// Channel weights of the colour distance: the eye is most sensitive to green, least to blue.
constexpr float WeightR = 2.0f, WeightG = 4.0f, WeightB = 3.0f;

// Running sums of 8-bit channel values and a pixel count for one colour cell; Gather divides the
// sums by Weight to get the mean.
struct TBin {
    double R = 0, G = 0, B = 0, Weight = 0;
};
// The mean colour of one occupied cell on the 0..255 scale; Weight is the number of pixels merged
// into it, so common colours pull harder on the palette.
struct TPoint {
    float R, G, B, Weight;
};

// Squared, so good only for comparing; the ordered dither's step takes the root itself.
float Distance2(float r, float g, float b, TRgb8 c) {
    const float dr = r - c.R, dg = g - c.G, db = b - c.B;
    return WeightR * dr * dr + WeightG * dg * dg + WeightB * db * db;
}

// Pure black is lifted too: (0, 0, 0) meets the first test and becomes (0, 0, 8). 8 and 4 are the
// smallest values with a bit set in the top five and top six bits of a channel.
TRgb8 LiftNearBlack(TRgb8 c) {
    if (!IsNearBlack(c) && !(c.R == 0 && c.G == 0 && c.B == 0)) return c;
    // Keep the hue roughly, but make sure at least one channel survives the 16-bit conversion.
    if (c.B >= c.R && c.B >= 2 * c.G)
        c.B = 8;
    else if (c.R >= c.B && c.R >= 2 * c.G)
        c.R = 8;
    else
        c.G = 4;
    return c;
}

// Collects the covered pixels as weighted points, merged per 6-bit colour cell.
std::vector<TPoint> Gather(const std::vector<const TCanvas*>& canvases, const TReduceOptions& options) {
    // One bin for each cell of 64 levels per channel; (255, 0, 0) lands in bin 63 * 4096 = 258048.
    std::vector<TBin> bins(64 * 64 * 64);
    for (const TCanvas* canvas : canvases)
        for (size_t i = 0; i < canvas->Colour.size(); ++i) {
            // Alpha matters only with Transparent set. The test matches the one in Reduce, so the
            // pixels that shape the palette are the ones later mapped to it.
            if (options.Transparent && canvas->Alpha[i] < options.AlphaCut) continue;
            const TRgb8 c = ToRgb8(canvas->Colour[i]);
            TBin& bin = bins[(c.R >> 2) * 4096 + (c.G >> 2) * 64 + (c.B >> 2)];
            bin.R += c.R;
            bin.G += c.G;
            bin.B += c.B;
            bin.Weight += 1;
        }
    std::vector<TPoint> points;
    for (const TBin& bin : bins)
        if (bin.Weight > 0)
            points.push_back({float(bin.R / bin.Weight), float(bin.G / bin.Weight), float(bin.B / bin.Weight),
                              float(bin.Weight)});
    return points;
}

} // namespace

TRgb8 ToRgb8(TRgb c) {
    auto q = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
    return {q(c.R), q(c.G), q(c.B)};
}

// Gathers points, cuts them into boxes, refines the box means, then lifts, sorts and pads. For
// `colours` of 1 or more it returns exactly that many entries, none pure black, and no slot for
// transparency; ReduceAlone adds that.
std::vector<TRgb8> BuildPalette(const std::vector<const TCanvas*>& canvases, int colours,
                                const TReduceOptions& options) {
    std::vector<TPoint> points = Gather(canvases, options);
    // The divisions by weight and the padding from palette.back() below need at least one point.
    if (points.empty()) throw std::runtime_error("nothing to build a palette from");

    // Median cut: split the box with the largest weighted spread until there are enough boxes.
    struct TBox {
        // A half-open range of `points`. The boxes never overlap, so sorting inside one leaves the
        // others intact.
        size_t Begin, End;
    };
    std::vector<TBox> boxes{{0, points.size()}};
    // Returns the widest weighted channel range times the root of the pixel count, and sets `axis`
    // to that channel. Ranges of 15 in red and 10 in green weigh 30 and 40, so green wins; with
    // 100 pixels the result is 400.
    auto spread = [&](const TBox& box, int& axis) {
        float lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (size_t i = box.Begin; i < box.End; ++i) {
            const float v[3] = {points[i].R, points[i].G, points[i].B};
            for (int a = 0; a < 3; ++a)
                lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
        }
        const float w[3] = {WeightR, WeightG, WeightB};
        float best = -1;
        for (int a = 0; a < 3; ++a)
            if ((hi[a] - lo[a]) * w[a] > best) best = (hi[a] - lo[a]) * w[a], axis = a;
        double weight = 0;
        for (size_t i = box.Begin; i < box.End; ++i)
            weight += points[i].Weight;
        return best * std::sqrt(weight);
    };
    while (int(boxes.size()) < colours) {
        int bestAxis = 0;
        size_t best = boxes.size();
        float bestSpread = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            int axis = 0;
            if (boxes[b].End - boxes[b].Begin < 2) continue;
            const float s = spread(boxes[b], axis);
            if (s > bestSpread) bestSpread = s, best = b, bestAxis = axis;
        }
        // No box with two points is left to split: the picture has fewer distinct cells than
        // colours asked for, and the padding at the end makes up the count.
        if (best == boxes.size()) break;
        // A copy, because boxes[best] is overwritten below before the old End is used.
        TBox box = boxes[best];
        auto key = [bestAxis](const TPoint& p) { return bestAxis == 0 ? p.R : bestAxis == 1 ? p.G : p.B; };
        std::stable_sort(points.begin() + box.Begin, points.begin() + box.End,
                         [&](const TPoint& a, const TPoint& b) { return key(a) < key(b); });
        double total = 0, half = 0;
        for (size_t i = box.Begin; i < box.End; ++i)
            total += points[i].Weight;
        size_t cut = box.Begin + 1;
        // Cuts at the weighted median while leaving a point on both sides. Weights 5, 1, 1, 1 cut
        // after the first; 1, 1, 1, 5 never reach half before the loop ends, so the cut falls just
        // before the last.
        for (size_t i = box.Begin; i < box.End - 1; ++i) {
            half += points[i].Weight;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        boxes[best] = {box.Begin, cut};
        boxes.push_back({cut, box.End});
    }

    std::vector<std::array<double, 3>> centres;
    for (const TBox& box : boxes) {
        double r = 0, g = 0, b = 0, w = 0;
        for (size_t i = box.Begin; i < box.End; ++i)
            r += points[i].R * points[i].Weight, g += points[i].G * points[i].Weight,
                b += points[i].B * points[i].Weight, w += points[i].Weight;
        centres.push_back({r / w, g / w, b / w});
    }

    // k-means refinement over the merged points.
    std::vector<TRgb8> palette(centres.size());
    for (int iteration = 0; iteration < 12; ++iteration) {
        // Points are matched against the rounded colours, not the exact centres, so each round
        // judges colours an 8-bit palette can hold.
        for (size_t k = 0; k < centres.size(); ++k)
            palette[k] = {uint8_t(std::lround(centres[k][0])), uint8_t(std::lround(centres[k][1])),
                          uint8_t(std::lround(centres[k][2]))};
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (const TPoint& p : points) {
            size_t best = 0;
            float bestD = std::numeric_limits<float>::max();
            for (size_t k = 0; k < palette.size(); ++k) {
                const float d = Distance2(p.R, p.G, p.B, palette[k]);
                if (d < bestD) bestD = d, best = k;
            }
            sums[best][0] += p.R * p.Weight, sums[best][1] += p.G * p.Weight, sums[best][2] += p.B * p.Weight;
            sums[best][3] += p.Weight;
        }
        // A centre that won no points stays where it was, which also avoids dividing by zero.
        for (size_t k = 0; k < centres.size(); ++k)
            if (sums[k][3] > 0)
                centres[k] = {sums[k][0] / sums[k][3], sums[k][1] / sums[k][3], sums[k][2] / sums[k][3]};
    }
    // Lifting waits until k-means is done, so the raised channels do not pull on the clusters, and
    // comes before the sort, so the order reflects the final colours.
    for (size_t k = 0; k < centres.size(); ++k)
        palette[k] = LiftNearBlack({uint8_t(std::lround(centres[k][0])), uint8_t(std::lround(centres[k][1])),
                                    uint8_t(std::lround(centres[k][2]))});
    // Dark to light, so that a palette reads like a ramp in a viewer.
    std::stable_sort(palette.begin(), palette.end(), [](TRgb8 a, TRgb8 b) {
        return 299 * a.R + 587 * a.G + 114 * a.B < 299 * b.R + 587 * b.G + 114 * b.B;
    });
    // Repeats the lightest colour. The search in Reduce keeps the first of equal matches, so these
    // copies are never picked.
    while (int(palette.size()) < colours)
        palette.push_back(palette.back());
    return palette;
}

// Maps each pixel to an index into `palette`. With Transparent set, entry 0 is reserved and the
// colours start at 1. The palette needs at least one entry beyond that, and at most 256 in all,
// since indices are stored as bytes.
TIndexed Reduce(const TCanvas& canvas, const std::vector<TRgb8>& palette, const TReduceOptions& options) {
    TIndexed out;
    out.Width = canvas.Width;
    out.Height = canvas.Height;
    out.Palette = palette;
    // Pixels skipped below as transparent keep this 0.
    out.Pixels.assign(size_t(canvas.Width) * canvas.Height, 0);
    const size_t first = options.Transparent ? 1 : 0;

    auto nearest = [&](float r, float g, float b) {
        size_t best = first;
        float bestD = std::numeric_limits<float>::max();
        for (size_t k = first; k < palette.size(); ++k) {
            const float d = Distance2(r, g, b, palette[k]);
            if (d < bestD) bestD = d, best = k;
        }
        return best;
    };
    // Typical distance between neighbouring palette colours, the scale of the ordered dither.
    float step = 0;
    // Averages each entry's distance to its nearest different colour. Greys 10 apart give sqrt(900
    // / 9 * 3), about 17.3, their plain RGB distance. Equal entries are passed over, or padding
    // would drag the average to zero; a single colour gives a step of 0 and no dither.
    if (options.Dither == TDither::Ordered) {
        for (size_t k = first; k < palette.size(); ++k) {
            float bestD = std::numeric_limits<float>::max();
            for (size_t j = first; j < palette.size(); ++j)
                if (j != k && !(palette[j] == palette[k]))
                    bestD = std::min(
                        bestD, std::sqrt(Distance2(palette[k].R, palette[k].G, palette[k].B, palette[j]) /
                                         (WeightR + WeightG + WeightB) * 3));
            if (bestD < std::numeric_limits<float>::max()) step += bestD;
        }
        step /= float(palette.size() - first);
    }
    static constexpr int Bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

    // Two rows of pending error, swapped by the parity of y, each with a spare cell at both ends
    // so that writes to x - 1 and x + 1 stay inside.
    std::vector<std::array<float, 3>> error(size_t(canvas.Width + 2) * 2, {0, 0, 0});
    for (int32_t y = 0; y < canvas.Height; ++y) {
        // Odd rows run right to left, with the weights mirrored through `dir`, so the error does
        // not drift to one side.
        const bool backwards = options.Dither == TDither::Diffuse && (y & 1);
        std::array<float, 3>* cur = error.data() + size_t(y & 1) * (canvas.Width + 2) + 1;
        std::array<float, 3>* next = error.data() + size_t((y + 1) & 1) * (canvas.Width + 2) + 1;
        // Clears what this row inherited two rows ago; `cur` must keep what the row above pushed
        // down.
        for (int32_t i = -1; i <= canvas.Width; ++i)
            next[i] = {0, 0, 0};
        for (int32_t n = 0; n < canvas.Width; ++n) {
            const int32_t x = backwards ? canvas.Width - 1 - n : n;
            const int dir = backwards ? -1 : 1;
            // A transparent pixel neither uses nor passes on error; whatever was pushed to it is
            // dropped.
            if (options.Transparent && canvas.A(x, y) < options.AlphaCut) continue;
            const TRgb c = canvas.C(x, y);
            float r = Clamp01(c.R) * 255, g = Clamp01(c.G) * 255, b = Clamp01(c.B) * 255;
            if (options.Dither == TDither::Ordered) {
                // Along the colour itself, so the dither moves between shades of one hue.
                const float t = ((Bayer[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f) * step * options.Strength;
                // The floor of 24 keeps the factor moderate in dark pixels, where dividing by a
                // tiny luma would blow it up.
                const float luma = std::max(0.299f * r + 0.587f * g + 0.114f * b, 24.0f);
                const float k = 1 + t / luma;
                r *= k, g *= k, b *= k;
            } else if (options.Dither == TDither::Diffuse) {
                r += cur[x][0], g += cur[x][1], b += cur[x][2];
            }
            const size_t k = nearest(r, g, b);
            out.At(x, y) = uint8_t(k);
            if (options.Dither == TDither::Diffuse) {
                // Floyd-Steinberg weights 7, 3, 5, 1 over 16, scaled by Strength. At 0.5 an error
                // of 20 gives 0.625 per unit of weight: 4.375 goes to the next pixel and 10 in
                // all, half the error. The clamp limits a single pixel's push to 42 per channel.
                const float s = options.Strength / 16.0f;
                const float er = std::clamp((r - palette[k].R) * s, -6.0f, 6.0f);
                const float eg = std::clamp((g - palette[k].G) * s, -6.0f, 6.0f);
                const float eb = std::clamp((b - palette[k].B) * s, -6.0f, 6.0f);
                auto add = [](std::array<float, 3>& e, float w, float er, float eg, float eb) {
                    e[0] += er * w, e[1] += eg * w, e[2] += eb * w;
                };
                add(cur[x + dir], 7, er, eg, eb);
                add(next[x - dir], 3, er, eg, eb);
                add(next[x], 5, er, eg, eb);
                add(next[x + dir], 1, er, eg, eb);
            }
        }
    }
    return out;
}

TIndexed ReduceAlone(const TCanvas& canvas, int colours, const TReduceOptions& options) {
    std::vector<TRgb8> palette = BuildPalette({&canvas}, colours, options);
    // Goes in front after the palette is sorted, since Reduce expects the transparent entry at 0.
    // It adds to `colours`: asking for 255 makes 256 entries, the most a byte can index.
    if (options.Transparent) palette.insert(palette.begin(), TRgb8{0, 0, 0});
    return Reduce(canvas, palette, options);
}

} // namespace qv::art
