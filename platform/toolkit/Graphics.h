// The toolkit's drawing canvas over a 16-bit surface: brush, font, copy mode, rectangle fill, text
// and rectangle copy; and the offscreen image that owns such a surface.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Surface.h"

namespace qv {

enum class TBrushStyle { Solid, Clear };

struct TBrush {
    TColor Color = 0xFFFFFF;
    TBrushStyle Style = TBrushStyle::Solid;
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name = "MS Sans Serif";
    int32_t Size = 8; // points
    TColor Color = 0;
    uint8_t Style = 0;
};

// Raster operations of the rectangle copy.
inline constexpr uint32_t cmSrcCopy = 0x00CC0020;
inline constexpr uint32_t cmSrcPaint = 0x00EE0086; // destination OR source

struct TTextSize {
    int32_t Width = 0, Height = 0;
};

// Text in an installed face (or the substitute face), measured and drawn on a 16-bit surface.
TTextSize MeasureText(const TFont& font, std::string_view text);
void DrawText(TSurface16& surface, int32_t x, int32_t y, std::string_view text, const TFont& font,
              const TBrush& brush);

struct TRasterFace;

// Lines of text drawn with a clear brush, kept as the runs of their ink pixels: drawing the same
// lines in the same face and colour on a surface of the same size again only fills those runs, which
// gives the same pixels as drawing the text. Any change (a line, its place, the font, the face the
// font's name resolves to now) draws the text anew.
class TKeptText {
  public:
    struct TLine {
        int32_t X = 0, Y = 0;
        std::string Text;
        bool operator==(const TLine&) const = default;
    };
    void Draw(TSurface16& surface, const TFont& font, std::span<const TLine> lines);
    // How often the runs were made (tests).
    uint64_t Builds() const { return FBuilds; }

  private:
    struct TRun {
        int32_t Y, Left, Right; // right exclusive
    };
    std::shared_ptr<const TRasterFace> FFace;
    uint16_t FInk = 0;
    int32_t FWidth = -1, FHeight = -1;
    std::vector<TLine> FLines;
    std::vector<TRun> FRuns;
    uint64_t FBuilds = 0;
};

// The canvas of a surface. The first drawing call acquires the surface (as taking a device context
// does); Release gives it back. Image draws and presents need the canvas released.
class TCanvas {
  public:
    explicit TCanvas(TSurface16* surface = nullptr) : FSurface(surface) {}
    void SetSurface(TSurface16* surface) { FSurface = surface; }
    TSurface16* Surface() const { return FSurface; }

    TBrush Brush;
    TFont Font;
    uint32_t CopyMode = cmSrcCopy;

    void FillRect(const TRect& r);
    void TextOut(int32_t x, int32_t y, std::string_view text);
    // TextOut of each line, through the kept runs when the brush is clear.
    void TextOut(TKeptText& kept, std::span<const TKeptText::TLine> lines);
    int32_t TextWidth(std::string_view text);
    int32_t TextHeight(std::string_view text);
    // Copies source rectangle src of another canvas onto dest of this one (same sizes) with CopyMode.
    // Source pixels outside the source surface leave the destination unchanged.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
    void Release() { FAcquired = false; }
    bool Acquired() const { return FAcquired; }

  private:
    TSurface16* FSurface;
    bool FAcquired = false;
    void Acquire() { FAcquired = true; }
};

// An offscreen picture whose canvas gets a bitmap of the image's size on first use.
class TImage {
  public:
    int32_t Width = 105, Height = 105;
    TCanvas& Canvas();
    TSurface16& Bitmap() { return FBitmap; }

  private:
    TSurface16 FBitmap;
    TCanvas FCanvas;
    bool FMade = false;
};

} // namespace qv
