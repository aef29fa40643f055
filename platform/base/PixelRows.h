// Row operations on 16-bit pixels, eight at a time: the colour-keyed copy of a transparent image
// and the OR copy of a rectangle. The compilers' vector types become SSE2 on x86-64 and SIMD128
// in a browser build that enables it (plain scalar code where neither is there); each gives the
// same pixels as its one-pixel-at-a-time loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

namespace pixelrows {
typedef uint16_t TLanes __attribute__((vector_size(16)));
constexpr size_t Lanes = sizeof(TLanes) / sizeof(uint16_t);

inline TLanes Load(const uint16_t* p) {
    TLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(uint16_t* p, TLanes v) {
    std::memcpy(p, &v, sizeof v);
}
} // namespace pixelrows

// dst[i] = src[i] wherever src[i] is not the key; the key's pixels leave dst as it was.
inline void CopyKeyedRow(uint16_t* dst, const uint16_t* src, size_t n, uint16_t key) {
    using namespace pixelrows;
    size_t i = 0;
    const TLanes keys = TLanes{} + key;
    for (; i + Lanes <= n; i += Lanes) {
        const TLanes s = Load(src + i);
        const TLanes keep = reinterpret_cast<TLanes>(s == keys); // all ones where dst shows through
        Store(dst + i, (Load(dst + i) & keep) | (s & ~keep));
    }
    for (; i < n; ++i)
        if (src[i] != key) dst[i] = src[i];
}

// dst[i] |= src[i].
inline void OrRow(uint16_t* dst, const uint16_t* src, size_t n) {
    using namespace pixelrows;
    size_t i = 0;
    for (; i + Lanes <= n; i += Lanes)
        Store(dst + i, Load(dst + i) | Load(src + i));
    for (; i < n; ++i)
        dst[i] |= src[i];
}

} // namespace qv
