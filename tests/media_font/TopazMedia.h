// The generated Topaz font file as the media tests read it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv::test {

// Returns an empty vector when the file cannot be opened, so callers notice through a size check
// or a throwing read.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string TopazPath() {
    return std::string(QV_MEDIA_DIR) + "/topaz.fon";
}

// Little-endian: bytes 4D 5A give 0x5A4D. Reading past the end throws std::out_of_range.
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Widened before the shift, since a uint16_t would be promoted to signed int.
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

} // namespace qv::test
