// The capture's sound brought to a chosen integrated loudness, its true peak held under a ceiling
// by a look-ahead limiter, in memory or in a wave file of the capture's in place.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The true peak the levelled sound is held under, dBTP.
inline constexpr double SoundCeilingDbtp = -1.0;

struct TSoundLevel {
    double InputLufs = 0, InputPeakDbtp = 0; // measured before
    double GainDb = 0;                       // the gain applied before the limiter
    double Lufs = 0, PeakDbtp = 0;           // measured after
    bool Limited = false;                    // the limiter lowered some peaks
};

// Brings interleaved stereo float sound (44.1 kHz) to targetLufs integrated with its true peak at
// most ceilingDbtp. Sound too quiet for the meter's gates (silence) is left as it is.
TSoundLevel LevelSound(std::vector<float>& stereo, double targetLufs, double ceilingDbtp = SoundCeilingDbtp);

// The same for the 16-bit stereo samples of a wave file the capture wrote, rewritten in place.
// Returns one line on failure, else empty.
std::string LevelWaveFile(const std::string& path, double targetLufs, TSoundLevel* level = nullptr);

} // namespace qv
