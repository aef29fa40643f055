// Virtual-clock audio pump: frame counts from absolute time, rendered in bounded pieces.
#include "platform/audio/AudioClockPump.h"

#include <algorithm>

namespace qv {

namespace {
constexpr size_t PieceFrames = 4096; // upper bound of one Render call
}

TAudioClockPump::TAudioClockPump(TAudioOutput& output, TSink sink)
    : FSelf(std::make_shared<TAudioClockPump*>(this)), FOutput(output), FSink(std::move(sink)),
      FBuffer(PieceFrames * 2) {}

TAudioClockPump::~TAudioClockPump() {
    *FSelf = nullptr;
}

TAudioClockPump::TListener TAudioClockPump::Listener() const {
    return [self = FSelf](uint64_t fromUs, uint64_t toUs) {
        if (*self) (*self)->Advance(fromUs, toUs);
    };
}

void TAudioClockPump::Advance(uint64_t fromUs, uint64_t toUs) {
    if (!FStarted) {
        FStarted = true;
        FStartUs = fromUs;
    }
    const int32_t rate = FOutput.Rate();
    if (rate <= 0 || toUs <= FStartUs) return;
    // The nearest sample: frame boundaries (whole microseconds, rounded down from n/60 s) then land
    // on exact sample counts, 735 per frame at 44100 Hz.
    const uint64_t target = ((toUs - FStartUs) * static_cast<uint64_t>(rate) + 500000u) / 1000000u;
    while (FFrames < target) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(PieceFrames, target - FFrames));
        FOutput.Render(FBuffer.data(), n);
        if (FSink) FSink(FBuffer.data(), n);
        FFrames += n;
    }
}

} // namespace qv
