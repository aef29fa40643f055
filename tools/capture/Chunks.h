// How a video is cut into parts for the workers that encode it.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The shortest part of a video: three quarters of a second, against about 70 ms for starting
// its encoder and 25 ms for the join to open it.
inline constexpr uint64_t MinChunkFrames = 45;

// The first frame of every part of a video of about `frames` frames made by `workers` workers,
// in order, beginning with 0; the last part runs on to the end of the show, however long it turns
// out to be. Workers take the parts in this order as they come free, so the parts shrink towards
// the end: each is a share of what is left (1/workers of it, half for one worker), never under
// minFrames, and the last ones, the ones that decide when the video is done, are short. Every
// part costs an encoder's start and its first key frame (some 60 ms of processor time for
// ffmpeg's start alone), so there are few of them. None is over four times minFrames either: the
// costliest stretch of the show comes first (the decrunch's new bars every frame cost H.264 about
// twice what the rest does), and a part taken first must not outlast all the others.
std::vector<uint64_t> ChunkStarts(uint64_t frames, unsigned workers, uint64_t minFrames);

} // namespace qv
