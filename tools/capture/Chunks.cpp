// Guided self-scheduling: parts of a share of the frames left.
#include "tools/capture/Chunks.h"

#include <algorithm>

namespace qv {

std::vector<uint64_t> ChunkStarts(uint64_t frames, unsigned workers, uint64_t minFrames) {
    std::vector<uint64_t> starts{0};
    const uint64_t share = uint64_t{std::max(2u, workers)};
    minFrames = std::max<uint64_t>(1, minFrames);
    uint64_t at = 0;
    while (frames - at >= 2 * minFrames) {
        at += std::clamp((frames - at) / share, minFrames, 4 * minFrames);
        if (frames - at < minFrames) break;
        starts.push_back(at);
    }
    return starts;
}

} // namespace qv
