// Reads a RIFF WAVE image (untrusted bytes) into mono float samples: PCM, 8-bit unsigned or 16-bit signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TWaveData {
    int32_t Rate = 0;           // samples per second, 1000 .. 192000
    int32_t BitsPerSample = 0;  // 8 or 16
    std::vector<float> Samples; // mono, -1 .. 1 (8-bit: (b - 128) / 128; 16-bit: s / 32768)
};

// Parses the image. On success fills wave and returns true; otherwise returns false with a short
// reason in error and leaves wave empty. Never reads outside [data, data + size).
bool ReadRiffWave(const uint8_t* data, size_t size, TWaveData& wave, std::string* error = nullptr);

} // namespace qv
