// What the sound report holds the music and the effects to, and the measures behind it: a replay
// of a tune's opening at its change, the step at a change against the music's own, each tune's
// loudness range, the true peak, and how far each plop stands out of the music around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// At a change the last ReplaySeconds of the old tune must not sound like its first ReplaySeconds.
inline constexpr double ReplaySeconds = 0.3;
inline constexpr double MaxReplayLikeness = 0.5;
// The shortest replay looked for: below it a held note could pass for one.
inline constexpr double ShortestReplaySeconds = 0.05;
// Loudness range of a tune played in full, and of its first minute, LU.
inline constexpr double MinTuneRange = 4.0;
inline constexpr double MinFirstMinuteRange = 3.0;
inline constexpr double MaxTruePeakDb = -1.0;
// A plop over its own length against the music over the half second around it, dB; and the share
// of the plops that must keep to that.
inline constexpr double PlopSeconds = 0.054;
inline constexpr double PlopAroundSeconds = 0.5;
inline constexpr double MaxPlopOverMusicDb = 6.0;
inline constexpr double MinPlopShare = 0.95;

// How much the end of `tail` repeats the start of `opening` (both interleaved stereo): the largest
// normalised correlation of the last k frames of the tail with the first k frames of the opening,
// over every k from minOverlap to the shorter of the two. A replay runs up to the change, so it
// always sits at the tail's end. 0 when either side is too quiet to hear (below -60 dBFS RMS over
// the frames compared).
double ReplayLikeness(const float* tail, size_t tailFrames, const float* opening, size_t openingFrames,
                      size_t minOverlap);

// A plop against the music around it: `around` holds the frames around the plop (interleaved
// stereo), the plop's frames [plopFirst, plopFirst + plopFrames) among them. The music's RMS is
// taken over the other frames; the plop's own energy is its frames' energy less the music's (the
// two do not correlate). dB of the plop's RMS over the music's; SilentDb when the plop adds
// nothing measurable, PlopAloneDb when there is no music.
inline constexpr double PlopAloneDb = 100.0;
double PlopOverMusicDb(const float* around, size_t frames, size_t plopFirst, size_t plopFrames);

// Share (0..1) of the values at most limit; 1 for none.
double ShareAtMost(const std::vector<double>& values, double limit);

// One line of the rules table.
struct TRule {
    std::string Name;
    std::string Figure; // what was measured
    std::string Limit;  // what it must keep to
    bool Holds = true;
};

} // namespace qv
