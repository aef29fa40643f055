// The show's own bold letter shapes, built from strokes, as signed distance functions.
#pragma once

#include <string>
#include <vector>

namespace qv::art {

constexpr float GlyphHeight = 75.0f; // glyph units; one unit is one pixel of the big font

// One piece of a letter. Lines and arcs are pieces of a stroke's centreline, drawn with round ends,
// so the pieces of one stroke join without a seam; blocks square off stroke ends and corners.
struct TGlyphPiece {
    enum TKind { Line, Arc, Block } Kind = Line;
    float Ax = 0, Ay = 0, Bx = 0, By = 0; // line and arc: the two ends
    float Cx = 0, Cy = 0, Radius = 0;     // arc: centre and radius; block: centre and corner radius
    float Ux = 1, Uy = 0;                 // block: the direction of its length
    float HalfWidth = 0;                  // half the stroke width; block: half its width
    float HalfLength = 0;                 // block only
};

struct TGlyph {
    float Width = 0;                   // the glyph's box: x 0..Width, y 0..GlyphHeight
    float ClipLeft = 0, ClipRight = 0; // the glyph is cut at these x, normally its box
    std::vector<TGlyphPiece> Pieces;
    float InkLeft = 0, InkRight = 0; // where the glyph's ink begins and ends, glyph units
};

// Distance in glyph units from (x, y) to the glyph's edge, negative inside.
float GlyphDistance(const TGlyph& glyph, float x, float y);

// The glyph of one of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().-"; nullptr for any other character
// (the space among them: it has no ink). `width` is the box of the round letters: 54 for the big
// font; wider sets are drawn the same way with longer bars.
const TGlyph* GlyphFor(char c, float width = 54);

// A line of text set with the glyphs: each glyph's ink follows the previous one's after `gap`;
// a space advances by `space`. Positions in glyph units from the line's left edge.
struct TSetGlyph {
    const TGlyph* Glyph;
    float X; // where the glyph's box starts
};
std::vector<TSetGlyph> SetLine(const std::string& text, float glyphWidth, float gap, float space,
                               float* width = nullptr);

} // namespace qv::art

namespace qv::art {

// Lettering placed on a picture: each glyph scaled and slanted, measured in pixels.
struct TPlacedGlyph {
    const TGlyph* Glyph = nullptr;
    float X = 0, Y = 0; // pixels: left and top of the glyph's box before slanting
    float Scale = 1;    // pixels per glyph unit
    float Slant = 0;    // how far the top leans right per unit of height
};

class TTextShape {
  public:
    // Sets a line with its box's top left at (x, y); returns the line's width in pixels.
    float AddLine(const std::string& text, float x, float y, float scale, float slant, float glyphWidth,
                  float gap);
    void Add(const TPlacedGlyph& glyph) { FGlyphs.push_back(glyph); }
    // Signed distance in pixels, exact enough within a dozen pixels of the letters.
    float Distance(float x, float y) const;

  private:
    std::vector<TPlacedGlyph> FGlyphs;
};

} // namespace qv::art
