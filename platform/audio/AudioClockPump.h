// Pulls an output on a sound card that never pulls by itself in step with a virtual clock: every
// advance of the clock renders exactly the frames of the elapsed time, so sound plays (and effects
// end) while the program sleeps on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace qv {

class TAudioClockPump {
  public:
    // Receives each rendered piece, interleaved stereo; may be empty (the audio is then dropped).
    using TSink = std::function<void(const float* stereo, size_t frames)>;

    explicit TAudioClockPump(TAudioOutput& output, TSink sink = {});
    ~TAudioClockPump();
    TAudioClockPump(const TAudioClockPump&) = delete;
    TAudioClockPump& operator=(const TAudioClockPump&) = delete;

    // What a clock calls on each of its advances: Advance while this pump exists, nothing after.
    using TListener = std::function<void(uint64_t fromUs, uint64_t toUs)>;
    TListener Listener() const;

    // Registers this pump as a listener of clock: the toolkit's virtual clock, or anything else
    // that tells listeners added with AddListener of its advances (the audio layer knows no clock).
    // A clock cannot forget a listener, so the one it keeps only forwards to the pump while the pump
    // exists: a pump may go before its clock.
    template <typename TClock> void Attach(TClock& clock) { clock.AddListener(Listener()); }

    // Renders the frames between the two instants. Frame counts come from absolute time, so pieces
    // add up exactly: at 44100 Hz each 1/60 s of a 60 Hz frame is 735 frames.
    void Advance(uint64_t fromUs, uint64_t toUs);

    uint64_t FramesRendered() const { return FFrames; }

  private:
    std::shared_ptr<TAudioClockPump*> FSelf; // what the clock's listener reaches; null once gone
    TAudioOutput& FOutput;
    TSink FSink;
    std::vector<float> FBuffer;
    uint64_t FFrames = 0;  // frames rendered since the first advance
    uint64_t FStartUs = 0; // clock time of the first advance
    bool FStarted = false;
};

} // namespace qv
