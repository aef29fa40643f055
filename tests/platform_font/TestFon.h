// A small raster font file writer for tests. It records where each field lies, so that a test can
// corrupt exactly one of them, and it shares no code with the reader or with the media generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/font/RasterFont.h"

namespace qv::test {

struct TTestFace {
    uint16_t Version = 0x200; // 0x200 or 0x300
    std::string Name = "Tiny";
    uint16_t Points = 7;
    uint8_t FirstChar = 'A';
    uint8_t DefaultChar = 'B'; // absolute; the file stores it relative to FirstChar
    bool VariablePitch = true;
    uint16_t PixWidth = 0; // for a fixed-pitch face
    uint32_t Flags = 0x12; // 3.00 only: proportional, one colour
    // Per glyph, one string per row ('#' ink); every row of a glyph has the glyph's width.
    std::vector<std::vector<std::string>> Glyphs;

    int Height() const { return static_cast<int>(Glyphs.front().size()); }
    int Width(size_t i) const { return static_cast<int>(Glyphs[i].front().size()); }
    uint8_t LastChar() const { return static_cast<uint8_t>(FirstChar + Glyphs.size() - 1); }
};

// 'A' to 'D', 4 rows: widths 3, 2, 10 (two bit columns) and 1; 'B' is the default character.
inline TTestFace TinyFace() {
    TTestFace f;
    f.Glyphs = {
        {"###", "#..", "#..", "###"},
        {"#.", ".#", "#.", ".#"},
        {"#........#", ".#......#.", "..#....#..", "...####..#"},
        {"#", ".", "#", "."},
    };
    return f;
}

struct TFntLayout {
    size_t Size = 0;      // dfSize: the whole resource
    size_t Table = 0;     // first character table entry
    size_t EntrySize = 0; // 4 (2.00) or 6 (3.00)
    size_t Face = 0;      // face name
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline void Add16(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}
inline void Add32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// One font resource: header, character table (with the closing extra entry), bits, face name.
inline std::vector<uint8_t> WriteFnt(const TTestFace& f, TFntLayout* layout = nullptr) {
    const bool v3 = f.Version == 0x300;
    const size_t header = v3 ? 148 : 118, entry = v3 ? 6 : 4, count = f.Glyphs.size();
    const size_t height = static_cast<size_t>(f.Height());
    int maxWidth = 0;
    for (size_t i = 0; i < count; ++i)
        maxWidth = std::max(maxWidth, f.Width(i));

    std::vector<uint8_t> bits;
    std::vector<size_t> offsets;
    const size_t bitsStart = header + (count + 1) * entry;
    for (size_t i = 0; i < count; ++i) {
        offsets.push_back(bitsStart + bits.size());
        const size_t width = static_cast<size_t>(f.Width(i));
        for (size_t col = 0; col < (width + 7) / 8; ++col)
            for (size_t y = 0; y < height; ++y) {
                uint8_t byte = 0;
                for (size_t x = col * 8; x < std::min(width, col * 8 + 8); ++x)
                    if (f.Glyphs[i][y][x] == '#') byte |= static_cast<uint8_t>(0x80 >> (x % 8));
                bits.push_back(byte);
            }
    }
    offsets.push_back(bitsStart + bits.size()); // the extra entry: an empty glyph at the end
    const size_t faceAt = bitsStart + bits.size();
    const size_t size = faceAt + f.Name.size() + 1;

    std::vector<uint8_t> b(header, 0);
    Put16(b, 0, f.Version);
    Put32(b, 2, static_cast<uint32_t>(size));
    Put16(b, 68, f.Points);
    Put16(b, 70, 96), Put16(b, 72, 96);
    Put16(b, 74, static_cast<uint32_t>(height) - 1); // ascent
    Put16(b, 83, 400);
    Put16(b, 86, f.VariablePitch ? 0 : f.PixWidth);
    Put16(b, 88, static_cast<uint32_t>(height));
    b[90] = f.VariablePitch ? 0x21 : 0x30;
    Put16(b, 91, static_cast<uint32_t>(maxWidth)), Put16(b, 93, static_cast<uint32_t>(maxWidth));
    b[95] = f.FirstChar;
    b[96] = f.LastChar();
    b[97] = static_cast<uint8_t>(f.DefaultChar - f.FirstChar);
    b[98] = 0;
    Put32(b, 105, static_cast<uint32_t>(faceAt));
    Put32(b, 113, static_cast<uint32_t>(bitsStart));
    if (v3) Put32(b, 118, f.Flags);
    for (size_t i = 0; i <= count; ++i) {
        Add16(b, i < count ? static_cast<uint32_t>(f.Width(i)) : 0);
        v3 ? Add32(b, static_cast<uint32_t>(offsets[i])) : Add16(b, static_cast<uint32_t>(offsets[i]));
    }
    b.insert(b.end(), bits.begin(), bits.end());
    b.insert(b.end(), f.Name.begin(), f.Name.end());
    b.push_back(0);
    if (layout) *layout = {size, header, entry, faceAt};
    return b;
}

struct TFonLayout {
    size_t Ne = 0;            // NE header
    size_t ResourceTable = 0; // the alignment shift
    size_t DirType = 0;       // type entry of the font directory
    size_t DirEntry = 0;      // its resource entry
    size_t FontType = 0;      // type entry of the fonts
    std::vector<size_t> FontEntries;
    size_t FontDir = 0;        // the directory resource
    size_t DirFaceName = 0;    // the face name of its first entry
    size_t DirEnd = 0;         // end of the directory resource (aligned)
    std::vector<size_t> Fonts; // the font resources
    std::vector<TFntLayout> Fnt;
};

// A 16-bit NE executable holding a font directory and the faces as fonts with ids 1, 2, ...;
// every resource is aligned to 1 << shift and the last one runs to the end of the file.
inline std::vector<uint8_t> WriteFon(const std::vector<TTestFace>& faces, uint16_t shift = 4,
                                     TFonLayout* out = nullptr) {
    TFonLayout l;
    const size_t unit = size_t{1} << shift;
    auto alignUp = [&](std::vector<uint8_t>& b) { b.resize((b.size() + unit - 1) / unit * unit, 0); };
    std::vector<std::vector<uint8_t>> fnts;
    for (const TTestFace& f : faces) {
        l.Fnt.emplace_back();
        fnts.push_back(WriteFnt(f, &l.Fnt.back()));
    }

    std::vector<uint8_t> b(64, 0);
    b[0] = 'M', b[1] = 'Z';
    l.Ne = 64;
    Put32(b, 0x3C, static_cast<uint32_t>(l.Ne));
    b.resize(l.Ne + 64, 0);
    b[l.Ne] = 'N', b[l.Ne + 1] = 'E';
    l.ResourceTable = b.size();
    Put16(b, l.Ne + 0x24, static_cast<uint32_t>(l.ResourceTable - l.Ne));
    Add16(b, shift);
    l.DirType = b.size();
    Add16(b, 0x8007), Add16(b, 1), Add32(b, 0);
    l.DirEntry = b.size();
    for (int i = 0; i < 6; ++i)
        Add16(b, i == 3 ? 0x8001 : 0);
    l.FontType = b.size();
    Add16(b, 0x8008), Add16(b, static_cast<uint32_t>(faces.size())), Add32(b, 0);
    for (size_t i = 0; i < faces.size(); ++i) {
        l.FontEntries.push_back(b.size());
        for (int k = 0; k < 6; ++k)
            Add16(b, k == 3 ? static_cast<uint32_t>(0x8001 + i) : 0);
    }
    Add16(b, 0);
    b.push_back(0);
    Put16(b, l.Ne + 0x26, static_cast<uint32_t>(b.size() - l.Ne)); // resident names: empty
    b.push_back(0);

    alignUp(b);
    l.FontDir = b.size();
    Add16(b, static_cast<uint32_t>(faces.size()));
    for (size_t i = 0; i < faces.size(); ++i) {
        Add16(b, static_cast<uint32_t>(i + 1));
        b.insert(b.end(), fnts[i].begin(), fnts[i].begin() + 113);
        b.push_back(0);
        if (i == 0) l.DirFaceName = b.size();
        b.insert(b.end(), faces[i].Name.begin(), faces[i].Name.end());
        b.push_back(0);
    }
    alignUp(b);
    l.DirEnd = b.size();
    Put16(b, l.DirEntry, static_cast<uint32_t>(l.FontDir / unit));
    Put16(b, l.DirEntry + 2, static_cast<uint32_t>((l.DirEnd - l.FontDir) / unit));
    for (size_t i = 0; i < faces.size(); ++i) {
        l.Fonts.push_back(b.size());
        b.insert(b.end(), fnts[i].begin(), fnts[i].end());
        alignUp(b);
        Put16(b, l.FontEntries[i], static_cast<uint32_t>(l.Fonts[i] / unit));
        Put16(b, l.FontEntries[i] + 2, static_cast<uint32_t>((b.size() - l.Fonts[i]) / unit));
    }
    if (out) *out = l;
    return b;
}

// The invariants the drawing functions rely on; true for every face the reader hands out.
inline bool FaceIsConsistent(const TRasterFace& f) {
    if (f.FaceName.empty() || f.PixHeight <= 0 || f.FirstChar > f.LastChar) return false;
    if (f.Glyphs.size() != static_cast<size_t>(f.LastChar - f.FirstChar + 1)) return false;
    if (f.DefaultChar < f.FirstChar || f.DefaultChar > f.LastChar) return false;
    for (const TRasterGlyph& g : f.Glyphs)
        if (g.Width < 0 || g.Offset + static_cast<uint64_t>(g.Width) * f.PixHeight > f.Pixels.size())
            return false;
    return true;
}

} // namespace qv::test
