// Quantisation and RIFF WAVE layout of the effect images.
#include "tools/sfx/Wave.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Builds a WAVE image in memory: samples are clamped and rounded to integers, and the Put helpers
// append header fields and samples low byte first, whatever the byte order of the host.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

void PutTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

int32_t QuantiseSample(float x, uint16_t bits) {
    const double v = std::clamp(static_cast<double>(x), -1.0, 1.0);
    // Scaling by 127 keeps the range symmetric about silence: -1 gives 1, 0 gives 128 and 1 gives
    // 255.
    if (bits == 8) return 128 + static_cast<int32_t>(std::lround(v * 127.0));
    return static_cast<int32_t>(std::lround(v * 32767.0));
}

std::vector<uint8_t> EncodeWave(const std::vector<float>& samples, const TWaveFormat& format) {
    const uint32_t bytesPerSample = format.Bits / 8;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * bytesPerSample;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // channels
    Put32(out, format.Rate);
    Put32(out, format.Rate * bytesPerSample); // bytes per second
    Put16(out, bytesPerSample);               // block align
    Put16(out, format.Bits);
    PutTag(out, "data");
    Put32(out, dataBytes);
    // Eight-bit values already carry their offset of 128; a negative 16-bit value is stored as its
    // two's complement.
    for (float s : samples) {
        const int32_t q = QuantiseSample(s, format.Bits);
        if (format.Bits == 8)
            out.push_back(static_cast<uint8_t>(q));
        else
            Put16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    return out;
}

} // namespace qv
