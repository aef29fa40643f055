// RIFF WAVE reader: walks the chunks of the "WAVE" form, checks every size against the bytes at hand.
#include "platform/audio/RiffWave.h"

#include <cstring>

namespace qv {

namespace {

constexpr int32_t MinRate = 1000;   // Hz; below this a "wave" is more likely garbage than sound
constexpr int32_t MaxRate = 192000; // Hz

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

} // namespace

bool ReadRiffWave(const uint8_t* data, size_t size, TWaveData& wave, std::string* error) {
    wave = TWaveData{};
    if (data == nullptr || size < 12) return Fail(error, "too short for a RIFF header");
    if (std::memcmp(data, "RIFF", 4) != 0) return Fail(error, "no RIFF signature");
    if (std::memcmp(data + 8, "WAVE", 4) != 0) return Fail(error, "RIFF form is not WAVE");
    const uint64_t riffSize = ReadU32(data + 4);
    if (riffSize < 4) return Fail(error, "RIFF size too small");
    if (riffSize + 8 > size) return Fail(error, "RIFF size runs past the image");
    // Bytes after the RIFF chunk are not part of the wave and are ignored.
    const uint8_t* const end = data + 8 + riffSize;

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    const uint8_t* p = data + 12;
    while (end - p >= 8) {
        const uint32_t chunkSize = ReadU32(p + 4);
        const uint8_t* chunk = p + 8;
        if (chunkSize > static_cast<uint64_t>(end - chunk)) return Fail(error, "chunk runs past the image");
        if (std::memcmp(p, "fmt ", 4) == 0 && fmt == nullptr) {
            fmt = chunk;
            fmtSize = chunkSize;
        } else if (std::memcmp(p, "data", 4) == 0 && body == nullptr) {
            body = chunk;
            bodySize = chunkSize;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        const uint64_t step = uint64_t{chunkSize} + (chunkSize & 1u);
        if (step >= static_cast<uint64_t>(end - chunk)) break;
        p = chunk + step;
    }
    if (fmt == nullptr) return Fail(error, "no fmt chunk");
    if (body == nullptr) return Fail(error, "no data chunk");
    if (fmtSize < 16) return Fail(error, "fmt chunk too short");

    const uint16_t formatTag = ReadU16(fmt + 0);
    const uint16_t channels = ReadU16(fmt + 2);
    const uint32_t rate = ReadU32(fmt + 4);
    const uint16_t blockAlign = ReadU16(fmt + 12);
    const uint16_t bits = ReadU16(fmt + 14);
    if (formatTag != 1) return Fail(error, "not PCM");
    if (channels != 1) return Fail(error, "not mono");
    if (bits != 8 && bits != 16) return Fail(error, "not 8 or 16 bits per sample");
    if (blockAlign != bits / 8) return Fail(error, "block alignment does not match the sample size");
    if (rate < MinRate || rate > MaxRate) return Fail(error, "sample rate out of range");

    const size_t count = bodySize / blockAlign; // a trailing partial sample is dropped
    wave.Rate = static_cast<int32_t>(rate);
    wave.BitsPerSample = bits;
    wave.Samples.resize(count);
    if (bits == 8) {
        for (size_t i = 0; i < count; ++i)
            wave.Samples[i] = (static_cast<float>(body[i]) - 128.0f) / 128.0f;
    } else {
        for (size_t i = 0; i < count; ++i)
            wave.Samples[i] = static_cast<float>(static_cast<int16_t>(ReadU16(body + 2 * i))) / 32768.0f;
    }
    return true;
}

} // namespace qv
