// Letter shapes as polylines with rounded corners, turned into bars and bends of one stroke width.
#include "tools/pictures/Glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>

#include "tools/pictures/Raster.h"

namespace qv::art {
namespace {

// Letters start as polylines of stroke centrelines, with y growing downward. TMaker passes each
// point list to AddPath, which breaks it into lines, arcs and blocks, and Done measures where the
// finished ink begins and ends. GlyphDistance joins the pieces by taking the smallest distance and
// cuts the result at the glyph's clip box. GlyphFor builds the whole set for a width on first
// request and keeps it. SetLine spaces glyphs by their measured ink, and TTextShape scales and
// slants them and answers distances in pixels.
struct TPoint {
    float X, Y;
    float Round = 0; // centreline radius of the corner at this point; 0 for a square corner
};

float Len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// (ux, uy) must be a unit vector, because PieceDistance projects onto it without normalising.
// Radius stays 0, which gives square corners unless the caller sets it afterwards.
TGlyphPiece MakeBlock(float cx, float cy, float ux, float uy, float halfLength, float halfWidth) {
    TGlyphPiece b;
    b.Kind = TGlyphPiece::Block;
    b.Cx = cx, b.Cy = cy, b.Ux = ux, b.Uy = uy, b.HalfLength = halfLength, b.HalfWidth = halfWidth;
    return b;
}

// A piece of a stroke's centreline, from (Ax, Ay) to (Bx, By).
struct TSeg {
    float Ax, Ay, Bx, By;
};

// The unit direction (ux, uy) from a to b; returns their distance.
float Direction(const TPoint& a, const TPoint& b, float& ux, float& uy) {
    const float dx = b.X - a.X, dy = b.Y - a.Y, l = Len(dx, dy);
    ux = dx / l, uy = dy / l;
    return l;
}

// Open ends stop flat at the end point: a block covers the last stroke width, and the centreline
// stops half a width short, so its round end stays inside the block.
void SquareOffEnds(TGlyph& glyph, std::vector<TPoint>& points, float width) {
    const size_t n = points.size();
    for (int end = 0; end < 2; ++end) {
        const size_t at = end == 0 ? 0 : n - 1, next = end == 0 ? 1 : n - 2;
        float ux, uy;
        const float len = Direction(points[at], points[next], ux, uy);
        const float l = std::min(width, len);
        glyph.Pieces.push_back(
            MakeBlock(points[at].X + ux * l / 2, points[at].Y + uy * l / 2, ux, uy, l / 2, width / 2));
        const float cut = std::min(width / 2, len / 2);
        points[at].X += ux * cut, points[at].Y += uy * cut;
    }
}

// The corner at p, where the stroke turns from direction u (segment in) to v (segment out). A
// rounded one becomes an arc tangent to both strokes, which end where it begins; a square one of
// about a right angle gets a block that fills the outer corner; other corners stay round.
void AddCorner(TGlyph& glyph, const TPoint& p, float dux, float duy, float dvx, float dvy, TSeg& in,
               TSeg& out, float half) {
    const float turn = std::acos(std::clamp(dux * dvx + duy * dvy, -1.0f, 1.0f)); // 0: straight on
    if (p.Round <= 0) {
        // A square of the stroke width round the corner point fills the outer corner.
        if (std::fabs(turn - Pi / 2) < 0.2f)
            glyph.Pieces.push_back(MakeBlock(p.X, p.Y, dux, duy, half, half));
        return;
    }
    const float tangent = p.Round * std::tan(turn / 2);
    in.Bx = p.X - dux * tangent, in.By = p.Y - duy * tangent;
    out.Ax = p.X + dvx * tangent, out.Ay = p.Y + dvy * tangent;
    // The centre lies on the inner side of the turn, at the corner radius from both tangent points.
    const float cross = dux * dvy - duy * dvx;
    const float nx = cross > 0 ? -duy : duy, ny = cross > 0 ? dux : -dux;
    TGlyphPiece arc;
    arc.Kind = TGlyphPiece::Arc;
    arc.Ax = in.Bx, arc.Ay = in.By, arc.Bx = out.Ax, arc.By = out.Ay;
    arc.Cx = in.Bx + nx * p.Round, arc.Cy = in.By + ny * p.Round;
    arc.Radius = p.Round;
    arc.HalfWidth = half;
    glyph.Pieces.push_back(arc);
}

// Turns a polyline into pieces: its ends squared off when it is open, its corners, then the
// straight stretches between them.
void AddPath(TGlyph& glyph, std::vector<TPoint> points, bool closed, float width) {
    const size_t n = points.size();
    const float half = width / 2;
    if (!closed) SquareOffEnds(glyph, points, width);
    const size_t segments = closed ? n : n - 1;
    std::vector<TSeg> segs(segments);
    for (size_t s = 0; s < segments; ++s)
        segs[s] = {points[s].X, points[s].Y, points[(s + 1) % n].X, points[(s + 1) % n].Y};
    for (size_t i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i + 1 == n)) continue;
        float dux, duy, dvx, dvy;
        Direction(points[(i + n - 1) % n], points[i], dux, duy);
        Direction(points[i], points[(i + 1) % n], dvx, dvy);
        AddCorner(glyph, points[i], dux, duy, dvx, dvy, segs[(i + segments - 1) % segments],
                  segs[i % segments], half);
    }
    for (const TSeg& s : segs) {
        TGlyphPiece line;
        line.Kind = TGlyphPiece::Line;
        line.Ax = s.Ax, line.Ay = s.Ay, line.Bx = s.Bx, line.By = s.By;
        line.HalfWidth = half;
        glyph.Pieces.push_back(line);
    }
}

float PieceDistance(const TGlyphPiece& p, float x, float y) {
    switch (p.Kind) {
    case TGlyphPiece::Line:
        return SdSegment(x, y, p.Ax, p.Ay, p.Bx, p.By) - p.HalfWidth;
    case TGlyphPiece::Arc: {
        const float ax = p.Ax - p.Cx, ay = p.Ay - p.Cy, bx = p.Bx - p.Cx, by = p.By - p.Cy;
        const float qx = x - p.Cx, qy = y - p.Cy;
        // A point lies in the arc's wedge when it is on the inner side of both end radii.
        // Comparing with the sign of side makes the test work for either direction of travel, so
        // MirrorX need not swap the ends. It holds for arcs of less than half a turn.
        const float side = ax * by - ay * bx;
        const bool within = (ax * qy - ay * qx) * side >= 0 && (qx * by - qy * bx) * side >= 0;
        if (within) return std::fabs(Len(qx, qy) - p.Radius) - p.HalfWidth;
        // Beyond the wedge the nearer end counts, which gives the arc the same round ends as a
        // line.
        return std::min(Len(x - p.Ax, y - p.Ay), Len(x - p.Bx, y - p.By)) - p.HalfWidth;
    }
    case TGlyphPiece::Block: {
        // Turns the point into the block's own axes, so that a slanted block can be measured as an
        // upright box round the origin.
        const float along = (x - p.Cx) * p.Ux + (y - p.Cy) * p.Uy;
        const float across = -(x - p.Cx) * p.Uy + (y - p.Cy) * p.Ux;
        return SdBox(along, across, 0, 0, p.HalfLength, p.HalfWidth, p.Radius);
    }
    }
    return 1e9f;
}

// Building glyphs in glyph units. The common frame: stroke 13, centrelines 6.5 inside the box.
constexpr float Stroke = 13, H = Stroke / 2, Top = H, Bottom = GlyphHeight - H, Mid = GlyphHeight / 2;
constexpr float Corner = 14; // centreline radius of a rounded corner
// Counted from a centreline, which lies 6.5 inside the box: l - Over is -3.5, so the stroke's flat
// end falls 3.5 outside and the box edge makes the visible cut.
constexpr float Over = 10;   // how far a stroke runs past the box so that the box cuts it flat

// Builds one glyph through chained calls. Open, Closed and Block add pieces, so a letter may
// combine several strokes; Done comes last, because it measures whatever has been added and
// clipped by then.
class TMaker {
  public:
    explicit TMaker(float width) { FGlyph.Width = width, FGlyph.ClipRight = width; }
    float L() const { return H; }
    float R() const { return FGlyph.Width - H; }
    float C() const { return FGlyph.Width / 2; }
    TMaker& Open(std::initializer_list<TPoint> points, float width = Stroke) {
        AddPath(FGlyph, points, false, width);
        return *this;
    }
    TMaker& Closed(std::initializer_list<TPoint> points, float width = Stroke) {
        AddPath(FGlyph, points, true, width);
        return *this;
    }
    // An upright block given by its centre and half sizes, with rounded corners.
    TMaker& Block(float cx, float cy, float hw, float hh, float radius) {
        TGlyphPiece b = MakeBlock(cx, cy, 1, 0, hw, hh);
        b.Radius = radius;
        FGlyph.Pieces.push_back(b);
        return *this;
    }
    // Cuts the glyph at other sides than its box, for strokes that end on a slant.
    TMaker& Clip(float left, float right) {
        FGlyph.ClipLeft = left, FGlyph.ClipRight = right;
        return *this;
    }
    // Flips the pieces added so far about the middle of the box. Pieces added later are not
    // flipped, and neither are the clip limits, so an uneven Clip would stay on its old side.
    TMaker& MirrorX() {
        for (TGlyphPiece& p : FGlyph.Pieces) {
            p.Ax = FGlyph.Width - p.Ax, p.Bx = FGlyph.Width - p.Bx, p.Cx = FGlyph.Width - p.Cx;
            p.Ux = -p.Ux;
        }
        return *this;
    }
    TGlyph Done() {
        // Measure the ink on a fine grid, for proportional setting.
        float left = FGlyph.Width, right = 0;
        // Samples sit at the centres of half-unit cells, and a hit widens the ink to the cell's
        // edges: a hit at x = 0.25 gives InkLeft 0. The ink is therefore known to half a unit.
        // GlyphDistance applies the clip, so cut parts do not count.
        for (float y = 0.25f; y < GlyphHeight; y += 0.5f)
            for (float x = 0.25f; x < FGlyph.Width; x += 0.5f)
                if (GlyphDistance(FGlyph, x, y) < 0)
                    left = std::min(left, x - 0.25f), right = std::max(right, x + 0.25f);
        FGlyph.InkLeft = left, FGlyph.InkRight = right;
        return FGlyph;
    }

  private:
    TGlyph FGlyph;
};

// What a glyph's recipe draws in: the box width of the set's round letters, the centrelines of the
// left and right strokes, and the middle.
struct TFrame {
    float W, L, R, C;
};

// One glyph's recipe: its strokes, drawn with the maker of a glyph of the set's width.
struct TRecipe {
    char Char;
    TGlyph (*Make)(TMaker a, const TFrame& f);
};

// M and W are a unit wider than the set, with a stroke of 12.
TGlyph MakeZigzag(float w, bool up) {
    const float s = 12, h = s / 2, l = h, r = w + 1 - h, mc = (w + 1) / 2;
    TMaker a(w + 1);
    if (up) return a.Open({{l, Bottom + Over}, {l, h}, {mc, Mid + 6}, {r, h}, {r, Bottom + Over}}, s).Done();
    return a.Open({{l, -Over}, {l, Bottom + 0.5f}, {mc, Mid - 6}, {r, Bottom + 0.5f}, {r, -Over}}, s).Done();
}

// The left parenthesis; the right one is its mirror image.
TMaker& Parenthesis(TMaker& a, const TFrame& f) {
    return a.Open({{f.C + 11, -6}, {f.C - 7, 18, 34}, {f.C - 7, 57, 34}, {f.C + 11, 81}});
}

constexpr float K = Corner, T = Top, B = Bottom, M = Mid; // the recipes' shorthand

const TRecipe Recipes[] = {
    {'0',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L, T, K}, {f.R, T, K}, {f.R, B, K}, {f.L, B, K}})
             .Open({{f.L + 8, B - 11}, {f.R - 8, T + 11}}, 9)
             .Done();
     }},
    {'1',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.C - 17, T + 18}, {f.C + 7, T}, {f.C + 7, B + Over}}).Clip(f.C - 12, f.W).Done();
     }},
    {'2',
     [](TMaker a, const TFrame& f) {
         return a
             .Open({{f.L, T + 15},
                    {f.L, T, K},
                    {f.R, T, K},
                    {f.R, M, K},
                    {f.L, M, K},
                    {f.L, B},
                    {f.R + Over, B}})
             .Done();
     }},
    {'3',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - Over, T}, {f.R, T, K}, {f.R, B, K}, {f.L - Over, B}})
             .Open({{f.L + 12, M}, {f.R, M}})
             .Done();
     }},
    {'4',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, -Over}, {f.L, M + 5, 4}, {f.R + Over, M + 5}})
             .Open({{f.R - 5, T + 4}, {f.R - 5, B + Over}})
             .Done();
     }},
    {'5',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T}, {f.L, M}, {f.R, M, K}, {f.R, B, K}, {f.L - Over, B}})
             .Done();
     }},
    {'6',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T, K}, {f.L, B, K}, {f.R, B, K}, {f.R, M, K}, {f.L, M}})
             .Done();
     }},
    {'7',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - Over, T}, {f.R, T, 4}, {f.R, T + 14, 16}, {f.C - 6, B + Over}}).Done();
     }},
    {'8',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L + 3, T, K - 3}, {f.R - 3, T, K - 3}, {f.R - 3, M, K - 3}, {f.L + 3, M, K - 3}})
             .Closed({{f.L, M, K}, {f.R, M, K}, {f.R, B, K}, {f.L, B, K}})
             .Done();
     }},
    {'9',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - Over, B}, {f.R, B, K}, {f.R, T, K}, {f.L, T, K}, {f.L, M, K}, {f.R, M}})
             .Done();
     }},
    {'A',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, B + Over}, {f.L, T, K + 4}, {f.R, T, K + 4}, {f.R, B + Over}})
             .Open({{f.L, M + 3}, {f.R, M + 3}})
             .Done();
     }},
    {'B',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L, T}, {f.R - 3, T, K - 2}, {f.R - 3, M, K - 2}, {f.L, M}})
             .Closed({{f.L, M}, {f.R, M, K}, {f.R, B, K}, {f.L, B}})
             .Done();
     }},
    {'C',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T, K}, {f.L, B, K}, {f.R + Over, B}}).Done();
     }},
    {'D',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L, T}, {f.R, T, K + 5}, {f.R, B, K + 5}, {f.L, B}}).Done();
     }},
    {'E',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T}, {f.L, B}, {f.R + Over, B}})
             .Open({{f.L, M}, {f.R - 5, M}})
             .Done();
     }},
    {'F',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T}, {f.L, B + Over}}).Open({{f.L, M}, {f.R - 7, M}}).Done();
     }},
    {'G',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T, K}, {f.L, B, K}, {f.R, B, K}, {f.R, M}, {f.C + 1, M}})
             .Done();
     }},
    {'H',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, -Over}, {f.L, B + Over}})
             .Open({{f.R, -Over}, {f.R, B + Over}})
             .Open({{f.L, M}, {f.R, M}})
             .Done();
     }},
    {'I',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.C, -Over}, {f.C, B + Over}}).Done();
     }},
    {'J',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R, -Over}, {f.R, B, K}, {f.L, B, K}, {f.L, B - 22}}).Done();
     }},
    {'K',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, -Over}, {f.L, B + Over}})
             .Open({{f.L + 2, M + 4}, {f.R + 6, T - 10}})
             .Open({{f.C - 4, M - 4}, {f.R + 6, B + 10}})
             .Done();
     }},
    {'L',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, -Over}, {f.L, B}, {f.R + Over, B}}).Done();
     }},
    {'M', [](TMaker, const TFrame& f) { return MakeZigzag(f.W, true); }},
    {'N',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, B + Over}, {f.L, T}, {f.R, B}, {f.R, -Over}}).Done();
     }},
    {'O',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L, T, K}, {f.R, T, K}, {f.R, B, K}, {f.L, B, K}}).Done();
     }},
    {'P',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, B + Over}, {f.L, T}, {f.R, T, K}, {f.R, M + 3, K}, {f.L, M + 3}}).Done();
     }},
    {'Q',
     [](TMaker a, const TFrame& f) {
         return a.Closed({{f.L, T, K}, {f.R, T, K}, {f.R, B, K}, {f.L, B, K}})
             .Open({{f.C + 4, B - 16}, {f.R + 10, B + 10}})
             .Done();
     }},
    {'R',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, B + Over}, {f.L, T}, {f.R, T, K}, {f.R, M + 3, K}, {f.L, M + 3}})
             .Open({{f.C - 2, M + 3}, {f.R + 3, B + Over}})
             .Done();
     }},
    {'S',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.R + Over, T}, {f.L, T, K}, {f.L, M, K}, {f.R, M, K}, {f.R, B, K}, {f.L - Over, B}})
             .Done();
     }},
    {'T',
     [](TMaker a, const TFrame& f) {
         return a.Open({{-Over, T}, {f.W + Over, T}}).Open({{f.C, T}, {f.C, B + Over}}).Done();
     }},
    {'U',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L, -Over}, {f.L, B, K}, {f.R, B, K}, {f.R, -Over}}).Done();
     }},
    {'V',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - 3, -Over}, {f.C, B}, {f.R + 3, -Over}}).Done();
     }},
    {'W', [](TMaker, const TFrame& f) { return MakeZigzag(f.W, false); }},
    {'X',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - 2, -Over}, {f.R + 2, B + Over}})
             .Open({{f.R + 2, -Over}, {f.L - 2, B + Over}})
             .Done();
     }},
    {'Y',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - 6, -Over}, {f.C, M + 2}, {f.R + 6, -Over}})
             .Open({{f.C, M}, {f.C, B + Over}})
             .Done();
     }},
    {'Z',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.L - Over, T}, {f.R, T}, {f.L, B}, {f.R + Over, B}}).Done();
     }},
    {'(', [](TMaker a, const TFrame& f) { return Parenthesis(a, f).Done(); }},
    {')', [](TMaker a, const TFrame& f) { return Parenthesis(a, f).MirrorX().Done(); }},
    {'.', [](TMaker a, const TFrame& f) { return a.Block(f.C, GlyphHeight - 8, 8, 8, 3).Done(); }},
    {'-',
     [](TMaker a, const TFrame& f) {
         return a.Open({{f.C - 15, M}, {f.C + 15, M}}).Done();
     }},
};

// Every glyph of a set whose round letters are w wide.
std::map<char, TGlyph> MakeGlyphs(float w) {
    const TMaker maker(w);
    const TFrame frame{w, maker.L(), maker.R(), w / 2};
    std::map<char, TGlyph> glyphs;
    for (const TRecipe& recipe : Recipes)
        glyphs[recipe.Char] = recipe.Make(maker, frame);
    return glyphs;
}

} // namespace

float GlyphDistance(const TGlyph& glyph, float x, float y) {
    // The smallest distance unites the pieces, and the larger of that and the box distance keeps
    // only what lies in both. A glyph without pieces stays far away everywhere.
    float d = 1e9f;
    for (const TGlyphPiece& p : glyph.Pieces)
        d = std::min(d, PieceDistance(p, x, y));
    // The box cuts strokes that run past it.
    const float box = SdBox(x, y, (glyph.ClipLeft + glyph.ClipRight) / 2, GlyphHeight / 2,
                            (glyph.ClipRight - glyph.ClipLeft) / 2, GlyphHeight / 2);
    return std::max(d, box);
}

const TGlyph* GlyphFor(char c, float width) {
    // Pictures are painted on several threads; glyph sets are made on first use and kept.
    static std::mutex guard;
    // Callers keep pointers into these maps after the lock is released. That works because
    // std::map does not move its elements on insertion and nothing here erases or changes them.
    // The key is the exact float width, so slightly different widths get separate sets.
    static std::map<float, std::map<char, TGlyph>> sets;
    // Held while a set is built, so a second thread asking for the same width waits and finds it
    // ready. MakeGlyphs must not call GlyphFor, or it would lock this mutex twice.
    const std::lock_guard<std::mutex> lock(guard);
    auto set = sets.find(width);
    if (set == sets.end()) set = sets.emplace(width, MakeGlyphs(width)).first;
    const auto it = set->second.find(c);
    return it == set->second.end() ? nullptr : &it->second;
}

std::vector<TSetGlyph> SetLine(const std::string& text, float glyphWidth, float gap, float space,
                               float* width) {
    std::vector<TSetGlyph> out;
    float pen = 0;
    char previous = 0;
    for (char c : text) {
        const TGlyph* g = GlyphFor(c, glyphWidth);
        if (!g) {
            // Any character without a glyph advances like a space, lower-case letters included.
            // Clearing previous stops an L before the gap from pulling in a T after it.
            pen += space;
            previous = 0;
            continue;
        }
        // An L leaves its upper right open: a following T or V may reach into it.
        if (previous == 'L' && (c == 'T' || c == 'V' || c == 'Y')) pen -= glyphWidth * 0.3f;
        previous = c;
        // Shifts the box left so that the ink, not the box, starts at the pen. With ink from 5 to
        // 40 and a gap of 4, the pen then moves on by 39.
        out.push_back({g, pen - g->InkLeft});
        pen += g->InkRight - g->InkLeft + gap;
    }
    // Takes off the gap added after the last glyph. Spaces at the end of the text still count, but
    // a text with no glyph at all has width 0.
    if (width) *width = out.empty() ? 0 : pen - gap;
    return out;
}

} // namespace qv::art

namespace qv::art {

// Adds to the lines already placed. SetLine works in glyph units, so its offsets and width are
// scaled here, while x and y are already pixels; a space is half a glyph width. The returned width
// leaves out the lean of the slant.
float TTextShape::AddLine(const std::string& text, float x, float y, float scale, float slant,
                          float glyphWidth, float gap) {
    float width = 0;
    for (const TSetGlyph& g : SetLine(text, glyphWidth, gap, glyphWidth * 0.5f, &width))
        FGlyphs.push_back({g.Glyph, x + g.X * scale, y, scale, slant});
    return width * scale;
}

float TTextShape::Distance(float x, float y) const {
    constexpr float Reach = 12; // pixels; farther points only learn that they are far
    // Starting at Reach caps the answer: a point far from the lettering, or a shape without
    // glyphs, gives 12.
    float d = Reach;
    for (const TPlacedGlyph& g : FGlyphs) {
        // Undoes the placement to get glyph units, so Scale must be above 0. The limit is
        // converted too: at scale 2, 12 pixels are 6 units.
        const float v = (y - g.Y) / g.Scale;
        if (v < -Reach / g.Scale || v > GlyphHeight + Reach / g.Scale) continue;
        // Undoes the slant, which leaves the bottom of the glyph in place and moves its top by
        // Slant * 75 units: 15 units to the right for a slant of 0.2. It needs v, so the height is
        // worked out first.
        const float u = (x - g.X) / g.Scale - g.Slant * (GlyphHeight - v);
        if (u < -Reach / g.Scale || u > g.Glyph->Width + Reach / g.Scale) continue;
        // Multiplying by the scale turns glyph units back into pixels, so glyphs of different
        // sizes can be compared.
        d = std::min(d, GlyphDistance(*g.Glyph, u, v) * g.Scale);
    }
    return d;
}

} // namespace qv::art
