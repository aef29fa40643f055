// Reading the generated media files in the picture tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/toolkit/Bitmap.h"

namespace qv::test {

// A file that cannot be opened gives an empty vector and no error, so callers check the size
// before indexing.
inline std::vector<uint8_t> ReadMedia(const std::string& name, const std::string& dir = QV_MEDIA_DIR) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The top byte is widened first, because shifting it as an int could run into the sign bit.
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

inline TBitmap8 LoadPicture(const std::string& name) {
    return DecodeBmp(ReadMedia(name));
}

// Only the low 24 bits count; whatever the top byte holds is ignored.
inline bool IsBlack(TColor c) {
    return (c & 0xFFFFFF) == 0;
}

// The columns and rows that hold non-black pixels inside a rectangle; empty when all is black.
struct TInkBox {
    // The defaults describe an empty box, with Right below Left.
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1; // inclusive
    bool Empty() const { return Right < Left; }
    int32_t Width() const { return Right - Left + 1; }
    int32_t Height() const { return Bottom - Top + 1; }
};
inline TInkBox InkBox(const TBitmap8& bmp, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    // Starts inside out so that the first inked pixel sets all four edges, relative to (x0, y0).
    // If all is black, Width() gives -w, so ask Empty() first.
    TInkBox box{w, h, -1, -1};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!IsBlack(bmp.ColorAt(x0 + x, y0 + y))) {
                box.Left = std::min(box.Left, x), box.Right = std::max(box.Right, x);
                box.Top = std::min(box.Top, y), box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

} // namespace qv::test
