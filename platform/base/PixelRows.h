// Row operations on 16-bit pixels, many at a time: the colour-keyed copy of a transparent image and
// the OR copy of a rectangle. Each gives the same pixels as its one-pixel-at-a-time loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// dst[i] = src[i] wherever src[i] is not the key; the key's pixels leave dst as it was.
void CopyKeyedRow(uint16_t* dst, const uint16_t* src, size_t n, uint16_t key);

// dst[i] |= src[i].
void OrRow(uint16_t* dst, const uint16_t* src, size_t n);

} // namespace qv
