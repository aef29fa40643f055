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

// Turns a polyline into pieces. Rounded corners become arcs tangent to both strokes; a square
// corner of about a right angle gets a block that fills the outer corner; other corners stay round.
// Open ends stop flat at the end point.
void AddPath(TGlyph& glyph, std::vector<TPoint> points, bool closed, float width) {
    // The path needs at least two points, and neighbouring points must differ, since dir divides
    // by the distance between them. The points are taken by value because open ends are moved
    // below.
    const size_t n = points.size();
    const float half = width / 2;
    struct TSeg {
        float Ax, Ay, Bx, By;
    };
    auto dir = [&](size_t from, size_t to, float& ux, float& uy) {
        const float dx = points[to].X - points[from].X, dy = points[to].Y - points[from].Y, l = Len(dx, dy);
        ux = dx / l, uy = dy / l;
        return l;
    };
    // Open ends: a block covers the last stroke width, and the centreline stops half a width short,
    // so its round end stays inside the block.
    if (!closed) {
        // The second pass sees a two-point path already shortened by the first. A dash 30 long
        // with stroke 13 loses 6.5 at one end, measures 23.5, then loses 6.5 at the other.
        for (int end = 0; end < 2; ++end) {
            const size_t at = end == 0 ? 0 : n - 1, next = end == 0 ? 1 : n - 2;
            float ux, uy;
            const float len = dir(at, next, ux, uy);
            const float l = std::min(width, len);
            glyph.Pieces.push_back(
                MakeBlock(points[at].X + ux * l / 2, points[at].Y + uy * l / 2, ux, uy, l / 2, half));
            // Stopping at half the length keeps a short stroke from turning inside out: the end
            // moves along its own segment, so its direction stays the same for the corner work
            // below.
            const float cut = std::min(half, len / 2);
            points[at].X += ux * cut, points[at].Y += uy * cut;
        }
    }
    // A closed path has one more segment, from the last point back to the first, hence the modulo
    // on the end point.
    const size_t segments = closed ? n : n - 1;
    std::vector<TSeg> segs(segments);
    for (size_t s = 0; s < segments; ++s)
        segs[s] = {points[s].X, points[s].Y, points[(s + 1) % n].X, points[(s + 1) % n].Y};
    for (size_t i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i + 1 == n)) continue;
        // The segment that ends at point i and the one that starts there. They are references, so
        // trimming at a rounded corner shortens the lines pushed at the end. On a closed path,
        // point 0 takes the last segment as its incoming one.
        TSeg& in = segs[(i + segments - 1) % segments];
        TSeg& out = segs[i % segments];
        const TPoint& p = points[i];
        float dux, duy, dvx, dvy;
        dir((i + n - 1) % n, i, dux, duy);
        dir(i, (i + 1) % n, dvx, dvy);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN, so it is clamped first.
        const float turn = std::acos(std::clamp(dux * dvx + duy * dvy, -1.0f, 1.0f)); // 0: straight on
        if (p.Round <= 0) {
            if (std::fabs(turn - Pi / 2) < 0.2f) {
                // A square of the stroke width round the corner point fills the outer corner.
                glyph.Pieces.push_back(MakeBlock(p.X, p.Y, dux, duy, half, half));
            }
            continue;
        }
        // How far before and after the corner point the arc touches the strokes. A right angle
        // with radius 14 gives 14 * tan(45 degrees) = 14; a gentler turn gives less. Two rounded
        // corners on one segment need room for both lengths.
        const float tangent = p.Round * std::tan(turn / 2);
        in.Bx = p.X - dux * tangent, in.By = p.Y - duy * tangent;
        out.Ax = p.X + dvx * tangent, out.Ay = p.Y + dvy * tangent;
        // The centre lies on the inner side of the turn, at the corner radius from both tangent points.
        const float cross = dux * dvy - duy * dvx;
        // The sign of the cross product tells which way the path turns and so picks the inward
        // normal. For the upper right corner of a 54-wide '0', at (47.5, 6.5) with radius 14, the
        // path goes right, then down: the tangent points are (33.5, 6.5) and (47.5, 20.5), the
        // centre (33.5, 20.5).
        const float nx = cross > 0 ? -duy : duy, ny = cross > 0 ? dux : -dux;
        TGlyphPiece arc;
        arc.Kind = TGlyphPiece::Arc;
        arc.Ax = in.Bx, arc.Ay = in.By, arc.Bx = out.Ax, arc.By = out.Ay;
        arc.Cx = in.Bx + nx * p.Round, arc.Cy = in.By + ny * p.Round;
        arc.Radius = p.Round;
        arc.HalfWidth = half;
        glyph.Pieces.push_back(arc);
    }
    // The lines come last because the corners above have to trim the segments first. The order of
    // the pieces themselves does not matter, as GlyphDistance takes their minimum.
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

// Widths change with w while heights stay fixed: t = 6.5, m = 37.5 and b = 68.5. A third number in
// a point is its corner radius; without one the corner is square or, away from a right angle, left
// round.
std::map<char, TGlyph> MakeGlyphs(float w) {
    std::map<char, TGlyph> g;
    const float k = Corner, t = Top, b = Bottom, m = Mid, c = w / 2;
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        // The outline plus a thinner slanting bar inside it, stroke 9 instead of 13.
        g['0'] = a.Closed({{l, t, k}, {r, t, k}, {r, b, k}, {l, b, k}})
                     .Open({{l + 8, b - 11}, {r - 8, t + 11}}, 9)
                     .Done();
    }
    // The clip gives the slanting flag an upright left edge: at w = 54 the flag starts at x = 10
    // and is cut at 15.
    g['1'] = TMaker(w).Open({{c - 17, t + 18}, {c + 7, t}, {c + 7, b + Over}}).Clip(c - 12, w).Done();
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['2'] =
            a.Open({{l, t + 15}, {l, t, k}, {r, t, k}, {r, m, k}, {l, m, k}, {l, b}, {r + Over, b}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['3'] =
            a.Open({{l - Over, t}, {r, t, k}, {r, b, k}, {l - Over, b}}).Open({{l + 12, m}, {r, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['4'] = a.Open({{l, -Over}, {l, m + 5, 4}, {r + Over, m + 5}})
                     .Open({{r - 5, t + 4}, {r - 5, b + Over}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['5'] = a.Open({{r + Over, t}, {l, t}, {l, m}, {r, m, k}, {r, b, k}, {l - Over, b}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['6'] = a.Open({{r + Over, t}, {l, t, k}, {l, b, k}, {r, b, k}, {r, m, k}, {l, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        // Two corners in a row: a tight one at the upper right, then a wide bend that leads into
        // the slanting leg.
        g['7'] = a.Open({{l - Over, t}, {r, t, 4}, {r, t + 14, 16}, {a.C() - 6, b + Over}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        // The upper bowl is 3 units narrower on each side, with corners tighter by the same 3.
        // Both bowls run along y = m, so their strokes merge into one crossbar.
        g['8'] = a.Closed({{l + 3, t, k - 3}, {r - 3, t, k - 3}, {r - 3, m, k - 3}, {l + 3, m, k - 3}})
                     .Closed({{l, m, k}, {r, m, k}, {r, b, k}, {l, b, k}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['9'] = a.Open({{l - Over, b}, {r, b, k}, {r, t, k}, {l, t, k}, {l, m, k}, {r, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['A'] = a.Open({{l, b + Over}, {l, t, k + 4}, {r, t, k + 4}, {r, b + Over}})
                     .Open({{l, m + 3}, {r, m + 3}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['B'] = a.Closed({{l, t}, {r - 3, t, k - 2}, {r - 3, m, k - 2}, {l, m}})
                     .Closed({{l, m}, {r, m, k}, {r, b, k}, {l, b}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['C'] = a.Open({{r + Over, t}, {l, t, k}, {l, b, k}, {r + Over, b}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['D'] = a.Closed({{l, t}, {r, t, k + 5}, {r, b, k + 5}, {l, b}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['E'] = a.Open({{r + Over, t}, {l, t}, {l, b}, {r + Over, b}}).Open({{l, m}, {r - 5, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['F'] = a.Open({{r + Over, t}, {l, t}, {l, b + Over}}).Open({{l, m}, {r - 7, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['G'] = a.Open({{r + Over, t}, {l, t, k}, {l, b, k}, {r, b, k}, {r, m}, {a.C() + 1, m}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['H'] = a.Open({{l, -Over}, {l, b + Over}})
                     .Open({{r, -Over}, {r, b + Over}})
                     .Open({{l, m}, {r, m}})
                     .Done();
    }
    g['I'] = TMaker(w).Open({{c, -Over}, {c, b + Over}}).Done();
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['J'] = a.Open({{r, -Over}, {r, b, k}, {l, b, k}, {l, b - 22}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['K'] = a.Open({{l, -Over}, {l, b + Over}})
                     .Open({{l + 2, m + 4}, {r + 6, t - 10}})
                     .Open({{a.C() - 4, m - 4}, {r + 6, b + 10}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['L'] = a.Open({{l, -Over}, {l, b}, {r + Over, b}}).Done();
    }
    {
        TMaker a(w + 1);
        // M uses a thinner stroke of 12 and a box one unit wider, so it works out its own edges;
        // L() and R() assume the stroke of 13.
        const float s = 12, h = s / 2, l = h, r = w + 1 - h, mc = (w + 1) / 2;
        g['M'] = a.Open({{l, b + Over}, {l, h}, {mc, m + 6}, {r, h}, {r, b + Over}}, s).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['N'] = a.Open({{l, b + Over}, {l, t}, {r, b}, {r, -Over}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['O'] = a.Closed({{l, t, k}, {r, t, k}, {r, b, k}, {l, b, k}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['P'] = a.Open({{l, b + Over}, {l, t}, {r, t, k}, {r, m + 3, k}, {l, m + 3}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['Q'] = a.Closed({{l, t, k}, {r, t, k}, {r, b, k}, {l, b, k}})
                     .Open({{a.C() + 4, b - 16}, {r + 10, b + 10}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['R'] = a.Open({{l, b + Over}, {l, t}, {r, t, k}, {r, m + 3, k}, {l, m + 3}})
                     .Open({{a.C() - 2, m + 3}, {r + 3, b + Over}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['S'] = a.Open({{r + Over, t}, {l, t, k}, {l, m, k}, {r, m, k}, {r, b, k}, {l - Over, b}}).Done();
    }
    {
        TMaker a(w);
        g['T'] = a.Open({{-Over, t}, {w + Over, t}}).Open({{c, t}, {c, b + Over}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['U'] = a.Open({{l, -Over}, {l, b, k}, {r, b, k}, {r, -Over}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['V'] = a.Open({{l - 3, -Over}, {a.C(), b}, {r + 3, -Over}}).Done();
    }
    {
        TMaker a(w + 1);
        const float s = 12, h = s / 2, l = h, r = w + 1 - h, mc = (w + 1) / 2;
        // The lower points stay round, and the extra 0.5 makes them touch the box's bottom: 68.5 +
        // 0.5 + 6 = 75.
        g['W'] = a.Open({{l, -Over}, {l, b + 0.5f}, {mc, m - 6}, {r, b + 0.5f}, {r, -Over}}, s).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['X'] = a.Open({{l - 2, -Over}, {r + 2, b + Over}}).Open({{r + 2, -Over}, {l - 2, b + Over}}).Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        // The stem starts at m, above the point at m + 2 where the arms meet, so the strokes
        // overlap at the joint.
        g['Y'] = a.Open({{l - 6, -Over}, {a.C(), m + 2}, {r + 6, -Over}})
                     .Open({{a.C(), m}, {a.C(), b + Over}})
                     .Done();
    }
    {
        TMaker a(w);
        const float l = a.L(), r = a.R();
        g['Z'] = a.Open({{l - Over, t}, {r, t}, {l, b}, {r + Over, b}}).Done();
    }
    // The ends lie above and below the box, at -6 and 81, so the box cuts them level. Each bend
    // turns about 37 degrees, and with radius 34 it takes 34 / 3 = 11.3 units of the stroke on
    // either side.
    g['('] = TMaker(w).Open({{c + 11, -6}, {c - 7, 18, 34}, {c - 7, 57, 34}, {c + 11, 81}}).Done();
    g[')'] = TMaker(w).Open({{c + 11, -6}, {c - 7, 18, 34}, {c - 7, 57, 34}, {c + 11, 81}}).MirrorX().Done();
    g['.'] = TMaker(w).Block(c, GlyphHeight - 8, 8, 8, 3).Done();
    g['-'] = TMaker(w).Open({{c - 15, m}, {c + 15, m}}).Done();
    return g;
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
