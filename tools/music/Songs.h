// The ten tunes of the jukebox and the helpers their composers share.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tools/music/Compose.h"
#include "tools/music/Kits.h"
#include "tools/music/Module.h"
#include "tools/music/Synth.h"

namespace qv::music {

// All ten, index 0 being tune 1 (the XM), each with its name, exact file size and mastering.
std::vector<TModule> BuildSongs();
// The file names of the ten modules in the same order: MOD01.xm, MOD02.mod, ...
std::string ModuleFileName(int index);

TModule BuildNeonHarbour();     // tune 1
TModule BuildPolarDrift();      // tune 2
TModule BuildIronwood();        // tune 3
TModule BuildSaturdayCircuit(); // tune 4
TModule BuildGlassCathedral();  // tune 5
TModule BuildRustFunk();        // tune 6
TModule BuildLastLighthouse();  // tune 7
TModule BuildTundraLullaby();   // tune 8
TModule BuildUnderChromeMoon(); // tune 9
TModule BuildDustlight();       // tune 10

// ProTracker's C-2 rate and the sample rate n semitones above it.
inline constexpr double ModC2Rate = 7093789.2 / (2.0 * 428.0);
inline double ModRate(int semitones) {
    return ModC2Rate * std::pow(2.0, semitones / 12.0);
}
// Concert A of the MOD tunes: a period-32 sample at C-2 sounds exactly MIDI 60.
inline const double ModA4 = 440.0 * (ModC2Rate / 32.0) / MidiHz(60.0);

// Appends a sample as the next instrument and returns its 1-based number.
inline uint8_t AddInstrument(TModule& module, TSample sample, const std::string& name, int rootMidi,
                             int volume) {
    sample.Name = name;
    sample.RootMidi = rootMidi;
    sample.Volume = static_cast<uint8_t>(volume);
    module.Samples.push_back(std::move(sample));
    return static_cast<uint8_t>(module.Samples.size());
}

// A one-bar line repeated for a whole pattern, tokens kept apart.
inline std::string Bars(const std::string& bar, int count = 4) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i == 0 ? "" : " ") + bar;
    return out;
}

// Appends a pattern to the song (reusing an identical one) `times` times in the order list.
inline void Play(TModule& module, const TPattern& pattern, int times = 1) {
    const int index = module.AddPattern(pattern);
    for (int i = 0; i < times; ++i)
        module.Order.push_back(index);
}

} // namespace qv::music
