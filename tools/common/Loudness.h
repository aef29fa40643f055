// Loudness and peak measures of interleaved stereo float audio: K-weighted loudness (momentary,
// short-term, gated integrated), loudness range and true peak by 4x oversampling, as broadcast
// meters report them, plus the sample-step and silence measures of switch and gap checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Minus infinity in LUFS or dB: what a silent stretch measures.
inline constexpr double SilentDb = -200.0;

enum class TChannels { Both, Left, Right };

// Loudness in LUFS of each block of blockSeconds, starting every hopSeconds.
std::vector<double> BlockLoudness(const float* stereo, size_t frames, int32_t rate, double blockSeconds,
                                  double hopSeconds, TChannels channels = TChannels::Both);

// Gated integrated loudness (400 ms blocks, 75 % overlap, -70 LUFS absolute and -10 LU relative
// gates); SilentDb when no block passes the gates.
double IntegratedLoudness(const float* stereo, size_t frames, int32_t rate,
                          TChannels channels = TChannels::Both);

// Loudness range in LU: 3 s blocks every 100 ms, -70 LUFS absolute and -20 LU relative gates, the
// spread from the 10th to the 95th percentile.
double LoudnessRange(const float* stereo, size_t frames, int32_t rate);

// Loudest momentary (400 ms) and short-term (3 s) loudness of the stretch, LUFS.
double MaxMomentary(const float* stereo, size_t frames, int32_t rate);
double MaxShortTerm(const float* stereo, size_t frames, int32_t rate);

// True peak in dBTP: the largest magnitude of either channel upsampled 4 times.
double TruePeakDb(const float* stereo, size_t frames);

// Largest absolute difference between neighbouring samples of one channel, over both channels.
float LargestStep(const float* stereo, size_t frames);
// The q-quantile (0..1) of the absolute sample steps of both channels.
float StepQuantile(const float* stereo, size_t frames, double q);

// The longest run of frames in which both channels stay within threshold of 0.
struct TSilentRun {
    size_t Start = 0;
    size_t Frames = 0;
};
TSilentRun LongestSilence(const float* stereo, size_t frames, float threshold);

} // namespace qv
