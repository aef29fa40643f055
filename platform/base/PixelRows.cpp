// The row operations with the compilers' vector types, sixteen pixels a step: SSE2 on any x86-64,
// AVX2 where the processor has it (a second version the loader picks on ELF systems), SIMD128 in a
// browser build that enables it, plain scalar code elsewhere.
#include "platform/base/PixelRows.h"

#include <cstring>

#if defined(__x86_64__) && defined(__ELF__) && !defined(__EMSCRIPTEN__)
#define QV_PIXEL_ROWS_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define QV_PIXEL_ROWS_VERSIONS
#endif

namespace qv {

namespace {
typedef uint16_t TLanes __attribute__((vector_size(32)));
constexpr size_t Lanes = sizeof(TLanes) / sizeof(uint16_t);
} // namespace

QV_PIXEL_ROWS_VERSIONS void CopyKeyedRow(uint16_t* dst, const uint16_t* src, size_t n, uint16_t key) {
    size_t i = 0;
    const TLanes keys = TLanes{} + key;
    for (; i + Lanes <= n; i += Lanes) {
        TLanes s, d;
        std::memcpy(&s, src + i, sizeof s);
        std::memcpy(&d, dst + i, sizeof d);
        const TLanes keep = reinterpret_cast<TLanes>(s == keys); // all ones where dst shows through
        d = (d & keep) | (s & ~keep);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < n; ++i)
        if (src[i] != key) dst[i] = src[i];
}

QV_PIXEL_ROWS_VERSIONS void OrRow(uint16_t* dst, const uint16_t* src, size_t n) {
    size_t i = 0;
    for (; i + Lanes <= n; i += Lanes) {
        TLanes s, d;
        std::memcpy(&s, src + i, sizeof s);
        std::memcpy(&d, dst + i, sizeof d);
        d |= s;
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < n; ++i)
        dst[i] |= src[i];
}

} // namespace qv
