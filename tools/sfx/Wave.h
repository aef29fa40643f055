// RIFF WAVE images of mono PCM sound: 8-bit unsigned or 16-bit signed little-endian samples.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct TWaveFormat {
    uint32_t Rate; // samples per second
    uint16_t Bits; // 8 (unsigned, silence 128) or 16 (signed, silence 0)
};

// One sample of x (nominally -1..1; clamped) as the integer stored for that sample width.
int32_t QuantiseSample(float x, uint16_t bits);
// "RIFF" chunk of type "WAVE" holding a 16-byte "fmt " chunk (PCM, 1 channel) and one "data" chunk,
// nothing else. An odd data chunk gets no pad byte: the image is exactly 44 bytes plus the samples.
std::vector<uint8_t> EncodeWave(const std::vector<float>& samples, const TWaveFormat& format);

} // namespace qv
