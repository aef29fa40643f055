// The 565 to 32-bit conversion and the nearest-neighbour and sharp-bilinear scaling of the
// presentation.
#include "platform/sdl/PixelPath.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Where this stays undefined the vector blocks drop out and the plain loops after them start at
// index 0, giving the same pixels.
#define QV_PIXEL_SSE2 1
#endif

namespace qv {

namespace {

// Repeats the top bits in the low ones, so full intensity stays full: 31 of 5 bits gives 248 | 7 =
// 255, 63 of 6 bits gives 252 | 3 = 255, and 0 stays 0. The second shift needs bits to be at least
// 4.
uint32_t Widen(uint32_t value, uint32_t bits) {
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

} // namespace

// Leaves the converter in one of two states that the other methods tell apart by whether FTable is
// empty: a layout for the vector path has no table, every other layout has one. Without SSE2 every
// layout gets the table.
TPixelConverter::TPixelConverter(TPixelLayout layout) : FLayout(layout) {
    // The constant is limited to these two values because the vector path uses only its upper 16
    // bits, and the shifts because that path places the channels at fixed positions.
    FVector = layout.RedShift == 16 && layout.GreenShift == 8 && layout.BlueShift == 0 &&
              (layout.Constant == 0 || layout.Constant == 0xFF000000u);
#ifndef QV_PIXEL_SSE2
    FVector = false;
#endif
    if (!FVector) {
        FTable.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p)
            FTable[p] = (Widen(p >> 11, 5) << layout.RedShift) |
                        (Widen((p >> 5) & 0x3F, 6) << layout.GreenShift) |
                        (Widen(p & 0x1F, 5) << layout.BlueShift) | layout.Constant;
    }
}

// The fixed shifts 16, 8 and 0 are right only because the constructor leaves the table empty for
// no other channel order.
uint32_t TPixelConverter::Convert(uint16_t p) const {
    if (!FTable.empty()) return FTable[p];
    return (Widen(p >> 11u, 5) << 16) | (Widen((p >> 5u) & 0x3Fu, 6) << 8) | Widen(p & 0x1Fu, 5) |
           FLayout.Constant;
}

// The vector loop takes eight pixels a step and leaves i at the first pixel not done, so the loops
// below finish up to seven more, or the whole row when it did not run.
void TPixelConverter::ConvertRow(const uint16_t* src, uint32_t* dst, int32_t count) const {
    int32_t i = 0;
#ifdef QV_PIXEL_SSE2
    if (FVector) {
        const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
        const __m128i alpha = _mm_set1_epi16(static_cast<short>(FLayout.Constant >> 16));
        for (; i + 8 <= count; i += 8) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i r5 = _mm_srli_epi16(p, 11);
            const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), low6);
            const __m128i b5 = _mm_and_si128(p, low5);
            // The same widening as Widen, done in 16-bit lanes: 5-bit channels shift by 3 and 2,
            // the 6-bit green by 2 and 4.
            const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
            const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
            const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
            const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8); // low half of each pixel
            const __m128i ar = _mm_or_si128(r8, alpha);                 // high half
            // Interleaving puts each gb lane below its ar lane, which in little-endian memory
            // makes one 32-bit pixel with alpha or zero on top, then red, green and blue.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi16(gb, ar));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_unpackhi_epi16(gb, ar));
        }
    }
#endif
    if (!FTable.empty()) {
        for (; i < count; ++i)
            dst[i] = FTable[src[i]];
    } else {
        for (; i < count; ++i)
            dst[i] = Convert(src[i]);
    }
}

// Stretches one converted row by nearest neighbour. For a width that is no whole multiple, which
// includes any smaller one, FColumns must already hold the source column of each destination
// pixel; Scale fills it.
void TPixelConverter::ScaleRow(const uint32_t* row, int32_t srcWidth, uint32_t* dst, int32_t dstWidth) const {
    if (dstWidth == srcWidth) {
        std::memcpy(dst, row, static_cast<size_t>(srcWidth) * 4);
        return;
    }
    if (dstWidth % srcWidth == 0) {
        const int32_t k = dstWidth / srcWidth;
        int32_t x = 0;
#ifdef QV_PIXEL_SSE2
        // Doubling pairs each pixel with itself: A B C D is stored as A A B B and then C C D D.
        // The fill loop below takes over at x for the remaining pixels.
        if (k == 2) {
            for (; x + 4 <= srcWidth; x += 4) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_unpacklo_epi32(p, p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x + 4), _mm_unpackhi_epi32(p, p));
            }
        }
#endif
        for (; x < srcWidth; ++x)
            std::fill_n(dst + static_cast<size_t>(x) * k, k, row[x]);
        return;
    }
    for (int32_t x = 0; x < dstWidth; ++x)
        dst[x] = row[FColumns[static_cast<size_t>(x)]];
}

// For 2 pixels to 3, k is 2, grown 4 and unit 6. The positions 1, 9 and 17 give left 0, 1 and 2,
// so the taps are source 0 alone, source 0 with weight 128 (half of source 1), and source 1 alone.
std::vector<TStretchTap> SharpBilinearTaps(int32_t srcSize, int32_t dstSize) {
    std::vector<TStretchTap> taps;
    if (srcSize <= 0 || dstSize <= 0) return taps;
    taps.resize(static_cast<size_t>(dstSize));
    const int64_t k = std::max<int64_t>(1, (int64_t{dstSize} + srcSize - 1) / srcSize);
    const int64_t grown = k * srcSize;
    // Destination pixel x's centre lies at (2x + 1) * grown / (2 * dstSize) - 1/2 in the grown
    // picture's pixels: in units of 1 / (2 * dstSize), (2x + 1) * grown - dstSize, never negative
    // as the grown picture is at least as large as the destination.
    const int64_t unit = 2 * int64_t{dstSize};
    for (int32_t x = 0; x < dstSize; ++x) {
        const int64_t at = (2 * int64_t{x} + 1) * grown - dstSize;
        const int64_t left = at / unit, frac = at % unit;
        // The clamp keeps the right neighbour inside the grown picture, so a tap with a weight
        // always has a real source pixel at Source + 1.
        const int64_t right = std::min(left + 1, grown - 1);
        const auto first = static_cast<int32_t>(left / k), second = static_cast<int32_t>(right / k);
        TStretchTap& tap = taps[static_cast<size_t>(x)];
        tap.Source = first;
        // Neighbours grown from the same source pixel have the same colour, so the weight stays 0
        // and readers can copy instead of blending.
        if (second != first) {
            // Adding dstSize, half of unit, rounds to the nearest 256th. This can reach 256, as
            // with dstSize 1000 and frac 1998; that is stored as the second pixel alone, which
            // keeps weights within 0 to 255.
            const auto weight = static_cast<uint32_t>((frac * 256 + dstSize) / unit);
            if (weight >= 256) {
                tap.Source = second;
            } else {
                tap.Weight = weight;
            }
        }
    }
    return taps;
}

namespace {

// out[x] = the blend of a[x] and b[x] by weight / 256 of b, for a whole row at one weight.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t count) {
    size_t x = 0;
#ifdef QV_PIXEL_SSE2
    // Each channel widened to 16 bits: a * (256 - w) + b * w stays below 65536.
    const __m128i zero = _mm_setzero_si128();
    // The largest sum, 255 * 256 = 65280, fits an unsigned lane, and the logical shift reads it as
    // unsigned, so the signed casts do no harm. After the shift the lanes are at most 255 and the
    // saturating pack changes nothing.
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    for (; x + 4 <= count; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), keep),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), take)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), keep),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), take)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < count; ++x)
        out[x] = BlendPixels(a[x], b[x], weight);
}

} // namespace

// Returns a pointer into one of two kept rows, so neighbouring destination rows that share source
// rows don't stretch them again. The pointer holds its row only until a later call reuses that
// slot: with rows 4 and 5 kept, asking for 6 overwrites 4. An empty slot, at -1, is lower than any
// row and is filled first.
const uint32_t* TPixelConverter::StretchedRow(const uint16_t* src, int32_t srcWidth, int32_t row) const {
    for (int i = 0; i < 2; ++i)
        if (FStretchedRow[i] == row) return FStretched[i].data();
    // Rows are asked for in order: the one kept with the lower number is done with.
    const int slot = FStretchedRow[0] <= FStretchedRow[1] ? 0 : 1;
    // FRow must already be srcWidth long; Scale sizes it before it hands over to ScaleSharp.
    // Source rows lie one after another with no padding.
    ConvertRow(src + static_cast<size_t>(row) * srcWidth, FRow.data(), srcWidth);
    uint32_t* out = FStretched[slot].data();
    const uint32_t* in = FRow.data();
    const size_t width = FColumnTaps.size();
    size_t x = 0;
#ifdef QV_PIXEL_SSE2
    // Four pixels a step: both taps gathered, then blended as BlendRows does, each pixel at its own
    // weight (a weight of 0 gives the first tap exactly).
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const int32_t* first = FColumnFirst.data();
    const int32_t* second = FColumnSecond.data();
    const uint64_t* weights = FColumnWeights.data();
    for (; x + 4 <= width; x += 4) {
        // Both source pixels are loaded whatever the weight, which is why the second column index
        // is clamped to the row.
        const __m128i pa =
            _mm_set_epi32(static_cast<int>(in[first[x + 3]]), static_cast<int>(in[first[x + 2]]),
                          static_cast<int>(in[first[x + 1]]), static_cast<int>(in[first[x]]));
        const __m128i pb =
            _mm_set_epi32(static_cast<int>(in[second[x + 3]]), static_cast<int>(in[second[x + 2]]),
                          static_cast<int>(in[second[x + 1]]), static_cast<int>(in[second[x]]));
        // Each weight fills 64 bits, four lanes of one pixel, so one load covers the two pixels of
        // the low half and the next those of the high half.
        const __m128i takeLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x));
        const __m128i takeHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x + 2));
        const __m128i keepLo = _mm_sub_epi16(full, takeLo), keepHi = _mm_sub_epi16(full, takeHi);
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), keepLo),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), takeLo)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), keepHi),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), takeHi)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < width; ++x) {
        const TStretchTap tap = FColumnTaps[x];
        const uint32_t a = in[tap.Source];
        // The weight is tested before the neighbour is read, as Source + 1 can lie past the row's
        // end when the weight is 0.
        out[x] = tap.Weight == 0 ? a : BlendPixels(a, in[tap.Source + 1], tap.Weight);
    }
    FStretchedRow[slot] = row;
    return out;
}

void TPixelConverter::ScaleSharp(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, void* dst,
                                 int32_t dstPitch, int32_t dstWidth, int32_t dstHeight,
                                 const uint8_t* changedRows, std::vector<int32_t>* drawnRows) const {
    const int32_t sizes[4] = {srcWidth, srcHeight, dstWidth, dstHeight};
    // The taps depend on the four sizes alone and are kept from frame to frame. Scale lets only
    // positive sizes through, so the initial zeros never match and the first call builds them.
    if (!std::equal(sizes, sizes + 4, FTapsFor)) {
        FColumnTaps = SharpBilinearTaps(srcWidth, dstWidth);
        FRowTaps = SharpBilinearTaps(srcHeight, dstHeight);
        std::copy(sizes, sizes + 4, FTapsFor);
        FColumnFirst.resize(FColumnTaps.size());
        FColumnSecond.resize(FColumnTaps.size());
        FColumnWeights.resize(FColumnTaps.size());
        for (size_t x = 0; x < FColumnTaps.size(); ++x) {
            const TStretchTap tap = FColumnTaps[x];
            FColumnFirst[x] = tap.Source;
            FColumnSecond[x] = std::min(tap.Source + 1, srcWidth - 1);
            // The multiplication copies the weight into four 16-bit lanes: 128 becomes
            // 0x0080008000800080.
            FColumnWeights[x] = uint64_t{tap.Weight} * 0x0001000100010001ull;
        }
        for (auto& row : FStretched)
            row.resize(static_cast<size_t>(dstWidth));
    }
    // The kept rows are known by number only, and the pixels behind a number may have changed
    // since the last call.
    FStretchedRow[0] = FStretchedRow[1] = -1; // a new frame
    auto* out = static_cast<uint8_t*>(dst);
    for (int32_t y = 0; y < dstHeight; ++y) {
        const TStretchTap tap = FRowTaps[static_cast<size_t>(y)];
        // A destination row is skipped when no source row it blends has changed. The flag at
        // Source + 1 is read only for a nonzero weight, since for the last source row it would lie
        // past the flags.
        if (changedRows && !changedRows[tap.Source] && !(tap.Weight != 0 && changedRows[tap.Source + 1]))
            continue;
        if (drawnRows) drawnRows->push_back(y);
        auto* line = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * dstPitch);
        const uint32_t* upper = StretchedRow(src, srcWidth, tap.Source);
        if (tap.Weight == 0) {
            std::memcpy(line, upper, static_cast<size_t>(dstWidth) * 4);
            continue;
        }
        // Fetching the next row evicts an older one than `upper`: both stay kept.
        const uint32_t* lower = StretchedRow(src, srcWidth, tap.Source + 1);
        BlendRows(upper, lower, tap.Weight, line, static_cast<size_t>(dstWidth));
    }
}

// Though const, this writes the mutable scratch rows and taps, so two threads must not scale with
// one converter at the same time.
void TPixelConverter::Scale(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, void* dst,
                            int32_t dstPitch, int32_t dstWidth, int32_t dstHeight, TScaleFilter filter,
                            const uint8_t* changedRows, std::vector<int32_t>* drawnRows) const {
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    FRow.resize(static_cast<size_t>(srcWidth));
    // Whole multiples in both directions need no blending and take the replicating path under
    // either filter; 640 by 480 to 1280 by 720 does not count, as 720 is no multiple of 480.
    const bool whole = dstWidth % srcWidth == 0 && dstHeight % srcHeight == 0;
    if (filter == TScaleFilter::SharpBilinear && !whole) {
        ScaleSharp(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, changedRows, drawnRows);
        return;
    }
    FRow.resize(static_cast<size_t>(srcWidth));
    if (dstWidth % srcWidth != 0) {
        FColumns.resize(static_cast<size_t>(dstWidth));
        // Rounding down aligns the left edges: 4 columns to 6 gives 0, 0, 1, 2, 2, 3. The 64-bit
        // product cannot overflow.
        for (int32_t x = 0; x < dstWidth; ++x)
            FColumns[static_cast<size_t>(x)] = static_cast<int32_t>(int64_t{x} * srcWidth / dstWidth);
    }
    auto* out = static_cast<uint8_t*>(dst);
    const size_t rowBytes = static_cast<size_t>(dstWidth) * 4;
    int32_t converted = -1;
    uint8_t* last = nullptr; // the destination row that holds source row `converted`
    for (int32_t y = 0; y < dstHeight; ++y) {
        // The source row never decreases as y grows, so the destination rows of one source row
        // follow each other, and remembering the last converted row is enough to copy the repeats.
        const auto sy = static_cast<int32_t>(int64_t{y} * srcHeight / dstHeight);
        if (changedRows && !changedRows[sy]) continue;
        if (drawnRows) drawnRows->push_back(y);
        uint8_t* line = out + static_cast<ptrdiff_t>(y) * dstPitch;
        if (sy == converted) {
            std::memcpy(line, last, rowBytes);
            continue;
        }
        const uint16_t* in = src + static_cast<size_t>(sy) * srcWidth;
        auto* line32 = reinterpret_cast<uint32_t*>(line);
        // At equal width the row is converted straight into the destination, without the pass
        // through FRow.
        if (dstWidth == srcWidth) {
            ConvertRow(in, line32, srcWidth);
        } else {
            ConvertRow(in, FRow.data(), srcWidth);
            ScaleRow(FRow.data(), srcWidth, line32, dstWidth);
        }
        converted = sy;
        last = line;
    }
}

// The tighter direction decides: 1920 by 1080 for a 640 by 480 frame gives the smaller of 3 and 2,
// so 2. An empty frame gives 0, which also avoids dividing by zero.
int32_t WholeScale(int32_t outWidth, int32_t outHeight, int32_t frameWidth, int32_t frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return 0;
    return std::max(0, std::min(outWidth / frameWidth, outHeight / frameHeight));
}

} // namespace qv
