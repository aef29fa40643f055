// Converts a mono effect from its recording rate to the output rate, exact in length (windowed sinc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Frames that n frames at inRate last at outRate, rounded to the nearest frame.
size_t ResampledLength(size_t n, int32_t inRate, int32_t outRate);

// Band-limited conversion: each output frame is a Kaiser-windowed sinc over 32 neighbouring input
// frames (more when going down in rate), normalised so that a constant stays constant. Frames before
// the first and after the last input frame count as silence. Returns ResampledLength(n, ...) frames.
std::vector<float> ResampleMono(const float* in, size_t n, int32_t inRate, int32_t outRate);

} // namespace qv
