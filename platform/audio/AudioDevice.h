// The sound card under the shared audio output (AudioOutput.h): a device that pulls float stereo
// frames through a callback on a thread of its own. The program's entry chooses it and hands it to
// the output: the desktop's and the browser's is SDL's (platform/sdl); tests and the capture hand it
// the null card (platform/headless), which never pulls, and pull the output themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Runs on the device's thread for every buffer it plays: writes exactly frames interleaved stereo
// frames. It must not block, allocate or throw; the mixer's Render keeps to that (Mixer.h).
using TAudioPull = void (*)(void* user, float* interleavedStereo, size_t frames);

class IAudioDevice {
  public:
    virtual ~IAudioDevice() = default;
    // Opens the system's default output for float stereo at about requestedRate with about
    // bufferFrames frames per pull (only the rate and the buffer size may differ from the request),
    // paused. Returns the device's id, the rate it runs at in grantedRate and the frames of one pull
    // in grantedFrames, or 0 when no device can be had.
    virtual uint32_t Open(int32_t requestedRate, int bufferFrames, TAudioPull pull, void* user,
                          int32_t& grantedRate, int& grantedFrames) = 0;
    // Starts the pulls of an open device.
    virtual void Start(uint32_t device) = 0;
    // Closes the device. Returns after a running pull has ended; none runs after it.
    virtual void Close(uint32_t device) = 0;
    // 0 for a card that pulls on a thread of its own. A card without one gives the fixed rate it
    // grants at every opening: the output's owner pulls the mix at that rate with
    // TAudioOutput::Render, exactly the frames it wants.
    virtual int32_t OwnerPulledRate() const { return 0; }
};

} // namespace qv
