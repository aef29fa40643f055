// Packed media: a medium's sound samples and 8-bit pictures coded by models of their own and an
// adaptive range coder, the rest of its bytes kept as they are. The browser build carries its
// media this way: its transfer compresses the kept bytes (headers, patterns, texts) as well as
// anything would, but not sampled sound and dithered pictures, which these models code about a
// third smaller than gzip does.
//
// A packed medium is its unpacked size (4 bytes, little-endian) and a list of segments, each a
// kind (1 byte), its unpacked length in bytes (4 bytes) and the kind's data:
//   Raw     the bytes themselves;
//   Pcm8    8-bit samples: the predictor's order (0..3, 1 byte), the coded size (4 bytes), the code;
//   Pcm16   16-bit little-endian samples, likewise;
//   Delta8, Delta16  samples stored as the differences of successive samples (as in XM files):
//           coded as the samples they sum to, stored again as differences when unpacked;
//   Pixels8 rows of 8-bit pixels: the row's length (4 bytes), the coded size (4 bytes), the code.
// The samples' offset does not matter (signed or unsigned): the predictors' weights sum to one,
// and everything is computed modulo the sample's width.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qv {

enum class TPackKind : uint8_t { Raw = 0, Pcm8 = 1, Pcm16 = 2, Delta8 = 3, Delta16 = 4, Pixels8 = 5 };

struct TPackSegment {
    TPackKind Kind;
    size_t Offset;     // bytes into the medium
    size_t Length;     // bytes; a whole number of samples, or of rows
    size_t Stride = 0; // Pixels8: bytes a row
};

// The segments of a medium by its contents: the sample data of a MOD (31 samples, 4 to 32
// channels), an XM or a RIFF WAVE (8 or 16-bit PCM), the pixels of an uncompressed 8-bit BMP, and
// raw bytes around them; anything else, or a file whose structure does not add up, is one raw
// segment. Covers the whole medium, in order.
std::vector<TPackSegment> FindSampleSegments(std::span<const uint8_t> medium);

// What keeping some bytes raw costs in the end (their size once the transfer compresses them).
using TRawCost = std::function<size_t(std::span<const uint8_t>)>;

// The packed form of a medium cut into the given segments (which must cover it in order). A
// sample segment is coded unless rawCost says keeping it raw costs no more.
std::vector<uint8_t> PackMedium(std::span<const uint8_t> medium, const std::vector<TPackSegment>& segments,
                                const TRawCost& rawCost = {});
inline std::vector<uint8_t> PackMedium(std::span<const uint8_t> medium, const TRawCost& rawCost = {}) {
    return PackMedium(medium, FindSampleSegments(medium), rawCost);
}

// The medium back, byte for byte; nothing when the packed data is malformed or cut short.
std::optional<std::vector<uint8_t>> UnpackMedium(std::span<const uint8_t> packed);

// Where the embedded catalogue is packed (QV_PACK_MEDIA): unpacks its next resource, so that a
// caller can spread the work; true once all are. The catalogue's first use unpacks what is left.
bool UnpackEmbeddedStep();

} // namespace qv
