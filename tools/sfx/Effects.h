// The four sound effects of the show: their formats and their synthesis.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfx/Wave.h"

namespace qv {

struct TEffect {
    const char* Name;   // file name without ".wav"
    TWaveFormat Format; // rate and sample width
    uint32_t Samples;   // exact length; the show's timers are built on these lengths
};

inline constexpr std::array<TEffect, 4> Effects{{
    {"Commodore", {22050, 16}, 133076},
    {"Woosh", {11025, 8}, 51954},
    {"Plop", {11025, 8}, 595},
    {"Decrunch", {11025, 8}, 39552},
}};

// Each returns exactly effect.Samples finished samples (-1..1), at its level against the music.
std::vector<float> SynthCommodore(const TEffect& effect);
std::vector<float> SynthWoosh(const TEffect& effect);
std::vector<float> SynthPlop(const TEffect& effect);
std::vector<float> SynthDecrunch(const TEffect& effect);

// The dry voice of the spoken effect, before the vault's reverberation: n samples at rate.
std::vector<float> SpeakPhrase(size_t n, double rate);

struct TWaveImage {
    std::string Name;           // file name without ".wav"
    std::vector<uint8_t> Bytes; // the whole RIFF image
};

// All four images, in the order of Effects; the same bytes on every run.
std::vector<TWaveImage> BuildWaveImages();

} // namespace qv
