// The raster font file writer. Layout of the file, every part aligned to 16 bytes (shift 4):
//   0    DOS header and a stub that prints a line and exits, e_lfanew = 128
//   128  NE header (64 bytes), resource table, resident names, module references (none),
//        imported names (none), entry table (none), non-resident names (the description)
//   ...  font directory resource (type 0x8007, named FONTDIR)
//   ...  font resource (type 0x8008, id 1)
#include "tools/font/FonWriter.h"

#include <stdexcept>

namespace qv {
namespace {

constexpr uint16_t AlignShift = 4;
constexpr size_t Align = size_t{1} << AlignShift;
constexpr size_t NeOffset = 128;
constexpr size_t FntHeaderSize = 118;
constexpr uint16_t ResourceFlags = 0x1C30; // moveable, pure, discardable

class TWriter {
  public:
    std::vector<uint8_t> Bytes;
    size_t Size() const { return Bytes.size(); }
    void U8(uint32_t v) { Bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void Text(const std::string& s) { Bytes.insert(Bytes.end(), s.begin(), s.end()); }
    void CString(const std::string& s) { Text(s), U8(0); }
    void Pascal(const std::string& s) {
        if (s.size() > 255) throw std::invalid_argument("name longer than 255 bytes");
        U8(static_cast<uint32_t>(s.size())), Text(s);
    }
    void Fixed(const std::string& s, size_t n) {
        if (s.size() > n) throw std::invalid_argument("text longer than its field: " + s);
        Text(s), Bytes.resize(Bytes.size() + n - s.size(), 0);
    }
    void PadTo(size_t size) { Bytes.resize(size, 0); }
    void AlignUp() { PadTo((Size() + Align - 1) / Align * Align); }
    void Put16(size_t at, uint32_t v) {
        Bytes[at] = static_cast<uint8_t>(v & 0xFF);
        Bytes[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    void Put32(size_t at, uint32_t v) { Put16(at, v & 0xFFFF), Put16(at + 2, v >> 16); }
};

uint16_t Units(size_t bytes) {
    return static_cast<uint16_t>(bytes >> AlignShift);
}

// The header up to and including dfReserved; the font directory repeats its first 113 bytes.
void WriteFntHeader(TWriter& w, const TFixedFace& s, uint32_t size, uint32_t faceOffset) {
    const uint32_t count = s.LastChar - s.FirstChar + 1u;
    w.U16(0x0200);                     // dfVersion
    w.U32(size);                       // dfSize
    w.Fixed(s.Copyright, 60);          // dfCopyright
    w.U16(0);                          // dfType: raster
    w.U16(s.Points);                   // dfPoints
    w.U16(s.VertRes);                  // dfVertRes
    w.U16(s.HorizRes);                 // dfHorizRes
    w.U16(s.Ascent);                   // dfAscent
    w.U16(s.InternalLeading);          // dfInternalLeading
    w.U16(s.ExternalLeading);          // dfExternalLeading
    w.U8(0), w.U8(0), w.U8(0);         // dfItalic, dfUnderline, dfStrikeOut
    w.U16(s.Weight);                   // dfWeight
    w.U8(s.CharSet);                   // dfCharSet
    w.U16(8);                          // dfPixWidth: fixed pitch
    w.U16(s.Height);                   // dfPixHeight
    w.U8(0x30);                        // dfPitchAndFamily: fixed pitch, modern family
    w.U16(8);                          // dfAvgWidth
    w.U16(8);                          // dfMaxWidth
    w.U8(s.FirstChar);                 // dfFirstChar
    w.U8(s.LastChar);                  // dfLastChar
    w.U8(s.DefaultChar - s.FirstChar); // dfDefaultChar, relative
    w.U8(s.BreakChar - s.FirstChar);   // dfBreakChar, relative
    w.U16((count + 1 + 1) / 2 * 2);    // dfWidthBytes: all glyphs side by side, even
    w.U32(0);                          // dfDevice: no device name
    w.U32(faceOffset);                 // dfFace
    w.U32(0);                          // dfBitsPointer: set by a loader
    w.U32(static_cast<uint32_t>(FntHeaderSize + (count + 1) * 4)); // dfBitsOffset
    w.U8(0);                                                       // dfReserved
}

void Check(const TFixedFace& s) {
    if (s.FirstChar > s.LastChar || s.DefaultChar < s.FirstChar || s.DefaultChar > s.LastChar ||
        s.BreakChar < s.FirstChar || s.BreakChar > s.LastChar)
        throw std::invalid_argument("character range");
    if (s.Height == 0 || s.Rows.size() != (s.LastChar - s.FirstChar + 1u) * s.Height)
        throw std::invalid_argument("glyph rows do not match the range and height");
    if (s.FaceName.empty() || s.FaceName.size() > 31) throw std::invalid_argument("face name");
}

} // namespace

std::vector<uint8_t> BuildFixedFnt(const TFixedFace& s) {
    Check(s);
    const uint32_t count = s.LastChar - s.FirstChar + 1u;
    // The character table has one entry more than there are characters: a blank glyph after the
    // last one, as the format defines, so the table closes with a valid entry.
    const size_t bitsOffset = FntHeaderSize + (count + 1) * 4;
    const size_t faceOffset = bitsOffset + (count + 1) * s.Height;
    const size_t size = (faceOffset + s.FaceName.size() + 1 + Align - 1) / Align * Align;
    if (size > 0xFFFF) throw std::invalid_argument("a 2.00 font is limited to 64 KiB");

    TWriter w;
    WriteFntHeader(w, s, static_cast<uint32_t>(size), static_cast<uint32_t>(faceOffset));
    for (uint32_t i = 0; i <= count; ++i) {
        w.U16(8);                                                // width
        w.U16(static_cast<uint32_t>(bitsOffset + i * s.Height)); // offset of the bits
    }
    w.Bytes.insert(w.Bytes.end(), s.Rows.begin(), s.Rows.end());
    w.PadTo(faceOffset);
    w.CString(s.FaceName);
    w.PadTo(size);
    return w.Bytes;
}

std::vector<uint8_t> BuildFixedFon(const TFixedFace& s) {
    const std::vector<uint8_t> fnt = BuildFixedFnt(s);
    TWriter w;

    // DOS header: 4 paragraphs of header, one 128-byte page of image, the stub at 64.
    w.Text("MZ");
    w.U16(NeOffset);              // e_cblp: bytes on the last page
    w.U16(1);                     // e_cp: pages
    w.U16(0);                     // e_crlc: relocations
    w.U16(4);                     // e_cparhdr: header paragraphs
    w.U16(0), w.U16(0xFFFF);      // e_minalloc, e_maxalloc
    w.U16(0), w.U16(0xB8);        // e_ss, e_sp
    w.U16(0), w.U16(0), w.U16(0); // e_csum, e_ip, e_cs
    w.U16(0x40);                  // e_lfarlc
    w.U16(0);                     // e_ovno
    w.PadTo(0x3C);
    w.U32(NeOffset); // e_lfanew
    // Stub: push cs; pop ds; mov dx,msg; mov ah,9; int 21h; mov ax,4C01h; int 21h; msg.
    const uint8_t stub[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                            0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    w.Bytes.insert(w.Bytes.end(), std::begin(stub), std::end(stub));
    w.Text("This is a Windows font file.\r\n$");
    w.PadTo(NeOffset);

    // NE header; the table offsets are filled in below, relative to the NE header.
    const size_t ne = w.Size();
    w.Text("NE");
    w.U8(5), w.U8(10); // linker version, revision
    w.PadTo(ne + 0x0C);
    w.U16(0x8000); // ne_flags: library module, no data segment
    w.PadTo(ne + 0x32);
    w.U16(AlignShift); // ne_align
    w.U16(0);          // ne_cres
    w.U8(2);           // ne_exetyp: Windows
    w.U8(0);
    w.PadTo(ne + 0x3E);
    w.U16(0x0300); // ne_expver: Windows 3.0
    w.PadTo(ne + 0x40);

    // Resource table: the shift, the two types, the end of types, the names, the end of names.
    const size_t rsrc = w.Size();
    w.U16(AlignShift);
    w.U16(0x8007), w.U16(1), w.U32(0); // font directory
    const size_t dirEntry = w.Size();
    w.U16(0), w.U16(0), w.U16(ResourceFlags | 0x0040), w.U16(0), w.U16(0), w.U16(0); // preloaded
    w.U16(0x8008), w.U16(1), w.U32(0);                                               // font
    const size_t fontEntry = w.Size();
    w.U16(0), w.U16(0), w.U16(ResourceFlags), w.U16(0x8001), w.U16(0), w.U16(0); // id 1
    w.U16(0);
    w.Put16(dirEntry + 6, static_cast<uint32_t>(w.Size() - rsrc)); // the directory is named
    w.Pascal("FONTDIR");
    w.U8(0);

    const size_t resident = w.Size();
    w.Pascal(s.ModuleName), w.U16(0), w.U8(0);
    const size_t moduleRefs = w.Size(); // none
    const size_t imported = w.Size();
    w.U8(0);
    const size_t entries = w.Size();
    w.U8(0);
    const size_t nonResident = w.Size();
    w.Pascal(s.Description), w.U16(0), w.U8(0);
    const size_t nonResidentSize = w.Size() - nonResident;

    w.Put16(ne + 0x04, static_cast<uint32_t>(entries - ne));          // ne_enttab
    w.Put16(ne + 0x06, static_cast<uint32_t>(nonResident - entries)); // ne_cbenttab
    w.Put16(ne + 0x20, static_cast<uint32_t>(nonResidentSize));       // ne_cbnrestab
    w.Put16(ne + 0x22, static_cast<uint32_t>(rsrc - ne));             // ne_segtab (no segments)
    w.Put16(ne + 0x24, static_cast<uint32_t>(rsrc - ne));             // ne_rsrctab
    w.Put16(ne + 0x26, static_cast<uint32_t>(resident - ne));         // ne_restab
    w.Put16(ne + 0x28, static_cast<uint32_t>(moduleRefs - ne));       // ne_modtab
    w.Put16(ne + 0x2A, static_cast<uint32_t>(imported - ne));         // ne_imptab
    w.Put32(ne + 0x2C, static_cast<uint32_t>(nonResident));           // ne_nrestab, from the file start

    // Font directory: one entry, the font's ordinal, its first 113 header bytes, no device name,
    // the face name.
    w.AlignUp();
    const size_t dir = w.Size();
    w.U16(1);
    w.U16(1);
    w.Bytes.insert(w.Bytes.end(), fnt.begin(), fnt.begin() + 113);
    w.Put32(w.Size() - 4, 0); // dfReserved of the entry (the header's dfBitsPointer)
    w.U8(0);
    w.CString(s.FaceName);
    w.AlignUp();
    w.Put16(dirEntry, Units(dir)), w.Put16(dirEntry + 2, Units(w.Size() - dir));

    const size_t font = w.Size();
    w.Bytes.insert(w.Bytes.end(), fnt.begin(), fnt.end());
    w.Put16(fontEntry, Units(font)), w.Put16(fontEntry + 2, Units(fnt.size()));
    return w.Bytes;
}

} // namespace qv
