// A minimal, independent RIFF WAVE reader for the effect tests: chunk list, format and samples.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv::test {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

struct TChunk {
    std::string Id;
    size_t Offset; // of the chunk's payload in the image
    uint32_t Size; // payload bytes
};

// The chunks inside the RIFF chunk, in order; stops at the first chunk that does not fit.
inline std::vector<TChunk> ListChunks(const std::vector<uint8_t>& b) {
    std::vector<TChunk> chunks;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const TChunk c{std::string(b.begin() + at, b.begin() + at + 4), at + 8, Le32(b, at + 4)};
        if (c.Offset + c.Size > b.size()) break;
        chunks.push_back(c);
        at = c.Offset + c.Size + (c.Size & 1);
    }
    return chunks;
}

// Samples of the data chunk of a mono 8-bit unsigned or 16-bit signed image, scaled to -1..1.
inline std::vector<double> DecodeSamples(const std::vector<uint8_t>& b, uint16_t bits) {
    std::vector<double> x;
    for (const TChunk& c : ListChunks(b)) {
        if (c.Id != "data") continue;
        if (bits == 8) {
            for (size_t i = 0; i < c.Size; ++i)
                x.push_back((b[c.Offset + i] - 128) / 128.0);
        } else {
            for (size_t i = 0; i + 1 < c.Size; i += 2)
                x.push_back(static_cast<int16_t>(Le16(b, c.Offset + i)) / 32768.0);
        }
    }
    return x;
}

} // namespace qv::test
