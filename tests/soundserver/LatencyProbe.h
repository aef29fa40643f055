// The real intro heard through a sound server: a virtual X server of its own, the intro on SDL's
// pulseaudio driver with its timing trace, a recording of the sink's monitor, and what the two
// say about the time from a present to its sound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/reliability/IntroProcess.h"
#include "tests/support/VirtualDisplay.h"

namespace qv::test {

// The intro's environment on that display and that server (SDL's pulseaudio driver, every present
// traced), plus extra ("NAME=value").
TIntroEnvironment ThroughServer(const TXvfb& x, const std::vector<std::string>& serverEnvironment,
                                const std::vector<std::string>& extra = {});

// The timing trace as the intro printed it, in milliseconds since its start.
struct TIntroTrace {
    double DecrunchPlayed = -1;     // PlayWave Decrunch
    std::vector<double> Presents;   // every present, in order
    std::vector<double> MusicPlays; // every BASSMOD_MusicPlay
    double FirstPresent() const { return Presents.empty() ? -1 : Presents.front(); }
    // The first present after ms, or -1.
    double PresentAfter(double ms) const;
};
TIntroTrace ParseTrace(const std::string& output);

// The best match of ref in the recording at a start from `from` to `to` (samples): the start and
// the normalised correlation there (1 for an exact copy, whatever its level).
struct TMatch {
    double Start = -1;
    double Score = 0;
};
TMatch FindCopy(const std::vector<float>& recording, const std::vector<float>& ref, double from, double to);

// The first sample from `from` on that is not silent (above -60 dB), or -1.
double FirstSound(const std::vector<float>& samples, double from);

// What the program's own mixer makes, mono, at the sink's rate: the decrunch effect from its
// start, and tune n (1 to 10) from its start as a key starts it.
const std::vector<float>& DecrunchReference();
const std::vector<float>& TuneReference(int n);

// The key pressed for the tune change, and its tune.
constexpr const char* ChangeKey = "5";
constexpr int ChangeTune = 5;

struct TLatencyRun {
    std::string Error; // empty on success
    // From the present of the frame (the decrunch's first, the first after the key) to the sound's
    // arrival at the sink's monitor; negative when the sound came first.
    double DecrunchMs = 0, TuneMs = 0;
    // From the call that started the sound (the effect's play, the tune's) to its arrival: the
    // output's own latency, the program's buffer and the server's together.
    double DecrunchCallMs = 0, TuneCallMs = 0;
    // How well the recording matches the sound as the mixer makes it, 1 for an exact copy: lower
    // where the sound broke up or, for the tune, where the decrunch sounds with it.
    double DecrunchScore = 0, TuneScore = 0;
    bool TuneFound = false; // the tune's match was good enough to place it (else no tune figures)
    double ClickMs = 0;     // the server's own: a click written to its arrival
    std::string Granted;    // the buffers the server granted the intro's stream, and its sink's latency
};

// One whole run in a scratch folder of its own under dir: a server, the recorder, the click, the
// intro with extra in its environment, the key, the analysis.
TLatencyRun MeasureIntroLatency(const std::filesystem::path& dir, const std::vector<std::string>& extra = {});

} // namespace qv::test
