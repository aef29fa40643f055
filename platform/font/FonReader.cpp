// Reading raster fonts from untrusted bytes: the NE executable, its resource table, the font
// directory and the font resources (raster font format 2.00 and 3.00).
#include <algorithm>
#include <cstring>

#include "platform/font/RasterFont.h"

namespace qv {
namespace {

// Every read goes through Has, so no offset taken from the data can reach outside it.
class TBytes {
  public:
    explicit TBytes(std::span<const uint8_t> data) : FData(data) {}
    uint64_t Size() const { return FData.size(); }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= Size() && count <= Size() - offset; }
    uint8_t U8(uint64_t offset) const { return FData[offset]; }
    uint16_t U16(uint64_t offset) const {
        return static_cast<uint16_t>(FData[offset] | (FData[offset + 1] << 8));
    }
    uint32_t U32(uint64_t offset) const {
        return U16(offset) | (static_cast<uint32_t>(U16(offset + 2)) << 16);
    }
    std::span<const uint8_t> Sub(uint64_t offset, uint64_t count) const {
        return FData.subspan(offset, count);
    }

  private:
    std::span<const uint8_t> FData;
};

constexpr uint16_t RtFontDir = 0x8007;
constexpr uint16_t RtFont = 0x8008;
constexpr int32_t MaxPixels = 1024;         // a cell taller or a glyph wider than this is not a font
constexpr uint32_t MaxAlignShift = 16;      // resource offsets are 16-bit values shifted left by this
constexpr uint64_t FontDirEntryFixed = 113; // header bytes a font directory entry repeats
constexpr size_t MaxFontsPerFile = 256;
// Glyphs may share their bits, so the decoded size is bounded on its own: 16 Mi pixels per file.
constexpr uint64_t PixelBudget = uint64_t{1} << 24;

// The fixed header fields, at the same offsets in both versions.
struct THeader {
    uint16_t Version;
    uint32_t Size;
    uint16_t Type, Points, VertRes, HorizRes, Ascent, InternalLeading, ExternalLeading;
    uint8_t Italic, Underline, StrikeOut;
    uint16_t Weight;
    uint8_t CharSet;
    uint16_t PixWidth, PixHeight;
    uint8_t PitchAndFamily;
    uint16_t AvgWidth, MaxWidth;
    uint8_t FirstChar, LastChar, DefaultChar, BreakChar;
    uint32_t Face;
    uint32_t Flags; // 3.00 only
};

THeader ReadHeader(const TBytes& b) {
    THeader h{};
    h.Version = b.U16(0);
    h.Size = b.U32(2);
    h.Type = b.U16(66);
    h.Points = b.U16(68);
    h.VertRes = b.U16(70);
    h.HorizRes = b.U16(72);
    h.Ascent = b.U16(74);
    h.InternalLeading = b.U16(76);
    h.ExternalLeading = b.U16(78);
    h.Italic = b.U8(80);
    h.Underline = b.U8(81);
    h.StrikeOut = b.U8(82);
    h.Weight = b.U16(83);
    h.CharSet = b.U8(85);
    h.PixWidth = b.U16(86);
    h.PixHeight = b.U16(88);
    h.PitchAndFamily = b.U8(90);
    h.AvgWidth = b.U16(91);
    h.MaxWidth = b.U16(93);
    h.FirstChar = b.U8(95);
    h.LastChar = b.U8(96);
    h.DefaultChar = b.U8(97);
    h.BreakChar = b.U8(98);
    h.Face = b.U32(105);
    h.Flags = h.Version == 0x300 ? b.U32(118) : 0;
    return h;
}

// A NUL-terminated string starting at offset and ending before limit; nullopt without terminator.
std::optional<std::string> ReadCString(const TBytes& b, uint64_t offset, uint64_t limit) {
    for (uint64_t i = offset; i < limit; ++i)
        if (b.U8(i) == 0)
            return std::string(reinterpret_cast<const char*>(b.Sub(offset, i - offset).data()), i - offset);
    return std::nullopt;
}

struct TResource {
    uint16_t Id;     // rnID as stored: bit 15 set for an integer id
    uint64_t Offset; // bytes from the start of the file
    uint64_t Length; // bytes
};

std::optional<TRasterFace> ReadFnt(std::span<const uint8_t> bytes, uint64_t& budget) {
    TBytes all(bytes);
    if (!all.Has(0, 2)) return std::nullopt;
    const uint16_t version = all.U16(0);
    if (version != 0x200 && version != 0x300) return std::nullopt;
    const uint64_t headerSize = version == 0x300 ? 148 : 118;
    const uint64_t entrySize = version == 0x300 ? 6 : 4;
    if (!all.Has(0, headerSize)) return std::nullopt;
    const THeader h = ReadHeader(all);

    // The font's own size bounds every offset inside it; a size past the bytes is a truncated font.
    if (h.Size < headerSize || h.Size > all.Size()) return std::nullopt;
    const TBytes b(all.Sub(0, h.Size));

    if (h.Type & 1) return std::nullopt;     // vector font
    if (h.Flags & 0xE0) return std::nullopt; // 16-colour, 256-colour or RGB glyphs
    if (h.PixHeight == 0 || h.PixHeight > MaxPixels) return std::nullopt;
    const bool fixedPitch = (h.PitchAndFamily & 1) == 0;
    if (fixedPitch ? h.PixWidth == 0 : h.MaxWidth == 0) return std::nullopt;
    if (h.FirstChar > h.LastChar) return std::nullopt;
    const uint32_t count = static_cast<uint32_t>(h.LastChar) - h.FirstChar + 1;
    // Default and break characters are stored relative to the first character.
    if (h.DefaultChar >= count || h.BreakChar >= count) return std::nullopt;
    if (!b.Has(headerSize, static_cast<uint64_t>(count) * entrySize)) return std::nullopt;

    if (h.Face >= b.Size()) return std::nullopt;
    std::optional<std::string> faceName = ReadCString(b, h.Face, b.Size());
    if (!faceName || faceName->empty()) return std::nullopt;

    TRasterFace face;
    face.FaceName = std::move(*faceName);
    face.Version = version;
    face.PointSize = h.Points;
    face.VertRes = h.VertRes;
    face.HorizRes = h.HorizRes;
    face.PixHeight = h.PixHeight;
    face.PixWidth = h.PixWidth;
    face.Ascent = h.Ascent;
    face.InternalLeading = h.InternalLeading;
    face.ExternalLeading = h.ExternalLeading;
    face.AvgWidth = h.AvgWidth;
    face.MaxWidth = h.MaxWidth;
    face.Weight = h.Weight;
    face.Italic = h.Italic != 0;
    face.Underline = h.Underline != 0;
    face.StrikeOut = h.StrikeOut != 0;
    face.CharSet = h.CharSet;
    face.PitchAndFamily = h.PitchAndFamily;
    face.FirstChar = h.FirstChar;
    face.LastChar = h.LastChar;
    face.DefaultChar = static_cast<uint8_t>(h.FirstChar + h.DefaultChar);
    face.BreakChar = static_cast<uint8_t>(h.FirstChar + h.BreakChar);
    face.Glyphs.resize(count);

    const uint64_t height = h.PixHeight;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = headerSize + i * entrySize;
        const uint32_t width = b.U16(entry);
        const uint64_t offset = version == 0x300 ? b.U32(entry + 2) : b.U16(entry + 2);
        if (width > MaxPixels) return std::nullopt;
        // Glyph bits are stored in columns of 8 pixels, each column PixHeight bytes, top row first.
        const uint64_t columns = (width + 7) / 8;
        if (!b.Has(offset, columns * height) || width * height > budget) return std::nullopt;
        budget -= width * height;
        face.Glyphs[i] = {static_cast<int32_t>(width), static_cast<uint32_t>(face.Pixels.size())};
        face.Pixels.resize(face.Pixels.size() + width * height);
        uint8_t* out = face.Pixels.data() + face.Glyphs[i].Offset;
        for (uint64_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                out[y * width + x] = (b.U8(offset + (x / 8) * height + y) >> (7 - x % 8)) & 1;
    }
    return face;
}

} // namespace

std::optional<TRasterFace> ReadFntResource(std::span<const uint8_t> bytes) {
    uint64_t budget = PixelBudget;
    return ReadFnt(bytes, budget);
}

std::optional<std::vector<TRasterFace>> ReadFonFile(std::span<const uint8_t> bytes) {
    const TBytes b(bytes);
    if (!b.Has(0, 64) || b.U8(0) != 'M' || b.U8(1) != 'Z') return std::nullopt;
    const uint64_t ne = b.U32(0x3C);
    if (!b.Has(ne, 64) || b.U8(ne) != 'N' || b.U8(ne + 1) != 'E') return std::nullopt;
    const uint64_t resourceTable = ne + b.U16(ne + 0x24);
    if (!b.Has(resourceTable, 2)) return std::nullopt;
    const uint32_t shift = b.U16(resourceTable);
    if (shift > MaxAlignShift) return std::nullopt;

    // The type list: a type id (0 ends the list), a count, 4 reserved bytes, then count entries of
    // 12 bytes (offset and length in units of 1 << shift, flags, id, two reserved words).
    std::vector<TResource> fonts, fontDirs;
    uint64_t at = resourceTable + 2;
    for (;;) {
        if (!b.Has(at, 2)) return std::nullopt;
        const uint16_t typeId = b.U16(at);
        if (typeId == 0) break;
        if (!b.Has(at, 8)) return std::nullopt;
        const uint64_t count = b.U16(at + 2);
        at += 8;
        if (!b.Has(at, count * 12)) return std::nullopt;
        for (uint64_t i = 0; i < count; ++i, at += 12) {
            const TResource r{b.U16(at + 6), static_cast<uint64_t>(b.U16(at)) << shift,
                              static_cast<uint64_t>(b.U16(at + 2)) << shift};
            if (typeId != RtFont && typeId != RtFontDir) continue;
            if (r.Length == 0 || !b.Has(r.Offset, r.Length)) return std::nullopt;
            std::vector<TResource>& list = typeId == RtFont ? fonts : fontDirs;
            if (list.size() == MaxFontsPerFile) return std::nullopt;
            list.push_back(r);
        }
    }
    if (fonts.empty() || fontDirs.size() != 1) return std::nullopt;

    // The font directory: a count, then per font its ordinal, the first 113 header bytes, the
    // device name and the face name. It must describe exactly the font resources of the file.
    const TBytes dir(b.Sub(fontDirs[0].Offset, fontDirs[0].Length));
    if (!dir.Has(0, 2) || dir.U16(0) != fonts.size()) return std::nullopt;
    uint64_t pos = 2;
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!dir.Has(pos, 2 + FontDirEntryFixed)) return std::nullopt;
        const uint16_t ordinal = dir.U16(pos);
        if (std::none_of(fonts.begin(), fonts.end(),
                         [&](const TResource& f) { return f.Id == (0x8000 | ordinal); }))
            return std::nullopt;
        pos += 2 + FontDirEntryFixed;
        for (int name = 0; name < 2; ++name) { // device name, face name
            std::optional<std::string> s = ReadCString(dir, pos, dir.Size());
            if (!s) return std::nullopt;
            pos += s->size() + 1;
        }
    }

    std::vector<TRasterFace> faces;
    uint64_t budget = PixelBudget;
    for (const TResource& f : fonts) {
        std::optional<TRasterFace> face = ReadFnt(b.Sub(f.Offset, f.Length), budget);
        if (!face) return std::nullopt;
        faces.push_back(std::move(*face));
    }
    return faces;
}

const TRasterGlyph& TRasterFace::GlyphFor(uint8_t code) const {
    const uint8_t c = (code < FirstChar || code > LastChar) ? DefaultChar : code;
    return Glyphs[c - FirstChar];
}

} // namespace qv
