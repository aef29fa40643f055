// Fuzz target: the BMP decoder that turns the picture resources into image slots. A refusal must
// be its own error type; a decoded bitmap must hold exactly its pixels, each naming a palette
// entry, and its corners must be the stored rows in the stored order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/toolkit/Bitmap.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Require(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TBitmap8 bitmap;
    try {
        bitmap = qv::DecodeBmp({data, size});
    } catch (const qv::EInvalidBitmap&) {
        return 0; // anything else that escapes (length_error, bad_alloc) is a finding
    }
    Require(bitmap.Width > 0 && bitmap.Height > 0);
    Require(bitmap.Pixels.size() == static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height));
    Require(!bitmap.Palette.empty() && bitmap.Palette.size() <= 256);
    for (uint8_t index : bitmap.Pixels)
        Require(index < bitmap.Palette.size());

    // The corners against the bytes: rows are padded to 4 bytes; a positive height stores the
    // bottom row first.
    const uint32_t offset = Le32(data + 10);
    const int32_t storedHeight = static_cast<int32_t>(Le32(data + 22));
    const uint64_t stride = (static_cast<uint64_t>(bitmap.Width) + 3) & ~uint64_t{3};
    const int32_t w = bitmap.Width, h = bitmap.Height;
    for (const int32_t y : {0, h - 1})
        for (const int32_t x : {0, w - 1}) {
            const uint64_t storedRow =
                storedHeight > 0 ? static_cast<uint64_t>(h - 1 - y) : static_cast<uint64_t>(y);
            Require(bitmap.Index(x, y) == data[offset + storedRow * stride + x]);
        }

    const qv::TSurface16 surface = qv::ToSurface16(bitmap);
    Require(surface.Width() == w && surface.Height() == h);
    Require(surface.At(w - 1, h - 1) == qv::Rgb565FromColor(bitmap.ColorAt(w - 1, h - 1)));
    return 0;
}
