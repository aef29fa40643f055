// The writer of 8-bit palette BMP file images: the generated pictures, the test fixtures' images
// and the fuzz seeds all come out of it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// How a picture is laid out in the file.
struct TBmpLayout {
    int PaletteEntries = -1;    // stored palette entries, up to 256, black past the palette;
                                // -1 stores exactly the palette's entries
    bool TopDown = false;       // rows stored top row first, with a negative height field
    int TrailingBytes = 0;      // zero bytes after the pixel data, counted in the file size
    bool StoreImageSize = true; // biSizeImage holds the pixel bytes; false leaves it 0, which
                                // readers must accept for uncompressed pictures
};

// 14-byte file header, 40-byte information header, the palette as blue, green, red, 0, then the
// rows padded to a multiple of 4 bytes. biClrUsed holds the number of stored palette entries.
// pixels holds width * height palette indices, top row first; palette entries are 0x00BBGGRR
// (red in the lowest byte). Throws std::runtime_error when the palette does not fit the entries.
std::vector<uint8_t> EncodeBmp8(int32_t width, int32_t height, std::span<const uint8_t> pixels,
                                std::span<const uint32_t> palette, const TBmpLayout& layout = {});

// Little-endian fields, appended.
void AppendLe16(std::vector<uint8_t>& out, uint32_t v);
void AppendLe32(std::vector<uint8_t>& out, uint32_t v);
// The 40-byte BITMAPINFOHEADER of an uncompressed picture, also the header of an icon's image.
void AppendBmpInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, int bits,
                         uint32_t imageSize, uint32_t coloursUsed);

} // namespace qv
