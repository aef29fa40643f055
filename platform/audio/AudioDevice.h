// The sound card under the shared audio output (AudioOutput.h): a device that pulls float stereo
// frames through a callback on a thread of its own. The desktop's is SDL's (platform/sdl); tests and
// the capture need none, as they run the output in manual mode and pull it themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
};

// The desktop's sound card, over SDL's audio.
std::unique_ptr<IAudioDevice> CreateSdlAudioDevice();

} // namespace qv
