// Windows raster fonts: reading .fon files from untrusted bytes, the process-wide table of installed
// faces, and text measured and drawn in a face onto 16-bit surfaces.
//
// What the reader accepts: a 16-bit NE executable ("MZ" header, "NE" header at e_lfanew) whose
// resource table holds one font directory (type 0x8007) and font resources (type 0x8008) in the
// raster font format 2.00 or 3.00 (monochrome). Anything else, and any file whose numbers point
// outside its bytes, is refused as a whole: nothing is installed and nothing is read past the data.
//
// How the canvas code uses it (all on the GUI thread):
//
//     std::shared_ptr<const qv::TRasterFace> face = qv::TFontTable::Instance().Find("Topaz", 10);
//     qv::TTextExtent size = qv::MeasureRasterText(*face, text);          // width and height in pixels
//     qv::DrawRasterText(surface, *face, x, y, text, color, std::nullopt); // clear brush
//     qv::DrawRasterText(surface, *face, x, y, text, color, brushColor);   // opaque brush
//
// Find never fails: a face that is not installed is served by the layer's own substitute face
// (6 by 10 pixels, so a fallback is visible in every measurement). Raster faces are drawn unscaled
// at their own cell size; the point size only chooses among installed sizes of one face.
// Text is bytes in the Windows-1252 code page; a byte outside the face's range is measured and
// drawn as the face's default character.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Surface.h"

namespace qv {

struct TRasterGlyph {
    int32_t Width = 0;   // pixels
    uint32_t Offset = 0; // index of the glyph's top-left pixel in TRasterFace::Pixels
};

// One face at one size. Faces made by ReadFntResource, ReadFonFile and SubstituteFace hold these
// invariants, which the drawing functions rely on: one glyph per code FirstChar..LastChar, the
// default character inside that range, every glyph's Width * PixHeight pixels inside Pixels.
struct TRasterFace {
    std::string FaceName;
    uint16_t Version = 0x200;                         // 0x200 or 0x300
    int32_t PointSize = 0;                            // points
    int32_t VertRes = 0, HorizRes = 0;                // dots per inch the face was made for
    int32_t PixHeight = 0;                            // pixels: the cell height, 1..1024
    int32_t PixWidth = 0;                             // pixels; 0 for a variable-pitch face
    int32_t Ascent = 0;                               // pixels from the cell top to the baseline
    int32_t InternalLeading = 0, ExternalLeading = 0; // pixels
    int32_t AvgWidth = 0, MaxWidth = 0;               // pixels
    int32_t Weight = 400;                             // 1..1000, 400 normal
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 0;                    // 0 ANSI
    uint8_t PitchAndFamily = 0;             // bit 0 set: variable pitch
    uint8_t FirstChar = 0, LastChar = 0;    // codes, FirstChar <= LastChar
    uint8_t DefaultChar = 0, BreakChar = 0; // codes (absolute, not relative)
    std::vector<TRasterGlyph> Glyphs;       // LastChar - FirstChar + 1 entries
    std::vector<uint8_t> Pixels;            // 1 = ink, 0 = background; row by row

    bool IsFixedPitch() const { return (PitchAndFamily & 1) == 0; }
    // The glyph a byte is drawn with: its own inside FirstChar..LastChar, the default one outside.
    const TRasterGlyph& GlyphFor(uint8_t code) const;
    // True where the glyph has ink; x in 0..Width-1, y in 0..PixHeight-1.
    bool Ink(const TRasterGlyph& glyph, int32_t x, int32_t y) const {
        return Pixels[glyph.Offset + static_cast<uint32_t>(y) * glyph.Width + x] != 0;
    }
};

// One font resource in the raster font format (2.00 or 3.00). nullopt for anything malformed.
std::optional<TRasterFace> ReadFntResource(std::span<const uint8_t> bytes);
// Every face of a .fon file, in resource table order. nullopt if the file or any face is
// malformed, or if it holds no font.
std::optional<std::vector<TRasterFace>> ReadFonFile(std::span<const uint8_t> bytes);

// The layer's own face, used wherever a requested face is not installed: "QV Substitute", 6 by 10
// pixel cells, fixed pitch, characters 32 to 255, default character 32.
std::shared_ptr<const TRasterFace> SubstituteFace();

struct TTextExtent {
    int32_t Width = 0, Height = 0; // pixels
};

// Width: the sum of the glyph widths (saturating at INT32_MAX). Height: the cell height, also for
// an empty string.
TTextExtent MeasureRasterText(const TRasterFace& face, std::string_view text);
// Draws text with its cell's top-left corner at (x, y), clipped at every edge of the surface. Glyph
// pixels get color; with a background colour every cell's other pixels get that colour (an opaque
// brush), without one they are left as they were (a clear brush).
void DrawRasterText(TSurface16& surface, const TRasterFace& face, int32_t x, int32_t y, std::string_view text,
                    TColor color, std::optional<TColor> background);

// What a font table listener is told.
struct TFontEvent {
    enum TKind { Added, Removed, Broadcast };
    TKind Kind = Broadcast;
    std::string FileName; // as the caller gave it; empty for Broadcast
    int32_t Result = 0;   // Added: fonts added (0 on failure); Removed: 1 if removed, else 0
};

// The installed faces of the process. One instance serves the program (Instance); tests may make
// their own. Not thread-safe: the GUI thread owns it.
class TFontTable {
  public:
    static TFontTable& Instance();

    // Reads the file (a regular file of at most 4 MiB), installs all its faces and returns their
    // number; 0, with nothing installed, when the file cannot be read or is malformed. Installing
    // the same file again adds another entry that one more RemoveFile takes away.
    int32_t AddFile(std::string_view fileName);
    // Uninstalls the faces of the latest AddFile of that file name (compared as an absolute,
    // normalised path). False when no such entry is installed. The file is not read.
    bool RemoveFile(std::string_view fileName);

    // The installed face of that name (ASCII case-insensitive), or the substitute. With several
    // sizes of one face the nearest point size wins (pointSize <= 0: the latest installed).
    std::shared_ptr<const TRasterFace> Find(std::string_view faceName, int32_t pointSize = 0) const;
    // As Find, but nullptr where Find would fall back.
    std::shared_ptr<const TRasterFace> FindInstalled(std::string_view faceName, int32_t pointSize = 0) const;
    int32_t InstalledFaceCount() const;

    // The WM_FONTCHANGE broadcast: counts and tells the listeners.
    void BroadcastFontChange();
    uint64_t FontChangeCount() const { return FFontChanges; }

    using TListener = std::function<void(const TFontEvent&)>;
    // Listeners are told of every AddFile, RemoveFile and broadcast; returns an id for removal.
    int32_t AddListener(TListener listener);
    void RemoveListener(int32_t id);

  private:
    struct TEntry {
        std::string Key; // absolute, normalised file name
        std::vector<std::shared_ptr<const TRasterFace>> Faces;
    };
    std::vector<TEntry> FEntries; // in installation order
    std::vector<std::pair<int32_t, TListener>> FListeners;
    int32_t FNextListenerId = 1;
    uint64_t FFontChanges = 0;

    void Tell(const TFontEvent& event);
};

// The platform calls, on TFontTable::Instance(). A null file name fails.
int32_t AddFontResourceA(const char* fileName);
bool RemoveFontResourceA(const char* fileName);
void BroadcastFontChange();

} // namespace qv
