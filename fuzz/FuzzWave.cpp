// Fuzz target: the RIFF WAVE reader that decodes the four effects, and the resampler that takes
// the decoded samples to the output rate when the sound device builds its master buffers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/Resampler.h"
#include "platform/audio/RiffWave.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// Keeps one input fast: resampling costs a few dozen taps per output frame.
constexpr size_t MaxResampledInput = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TWaveData wave;
    std::string error;
    if (!qv::ReadRiffWave(data, size, wave, &error)) {
        Require(!error.empty() && wave.Samples.empty() && wave.Rate == 0);
        return 0;
    }
    Require(wave.Rate >= 1000 && wave.Rate <= 192000);
    Require(wave.BitsPerSample == 8 || wave.BitsPerSample == 16);
    // Every sample came from the image: at least one (8-bit) or two (16-bit) bytes each.
    Require(wave.Samples.size() * (wave.BitsPerSample / 8) <= size);
    for (float s : wave.Samples)
        Require(s >= -1.0f && s < 1.0f);

    if (wave.Samples.size() <= MaxResampledInput) {
        // The rates a device grants most often, and one far below every recording.
        const int32_t outRates[] = {44100, 48000, 8000};
        const int32_t outRate = outRates[size % 3];
        const std::vector<float> out =
            qv::ResampleMono(wave.Samples.data(), wave.Samples.size(), wave.Rate, outRate);
        Require(out.size() == qv::ResampledLength(wave.Samples.size(), wave.Rate, outRate));
        for (float s : out)
            Require(std::isfinite(s) && std::fabs(s) < 4.0f);
    }
    return 0;
}
