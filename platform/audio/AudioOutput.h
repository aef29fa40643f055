// The process's one audio output: float stereo at the rate the device grants, shared by the module
// player and the sound device, opened on first use and closed on last release.
//
// Device mode: the sound card (AudioDevice.h; SDL's on the desktop) pulls the mixer on its own
// thread. Manual mode: no device is opened and the owner pulls exactly the frames it wants with
// Render at a fixed rate (tests, frame-exact capture).
// All calls except the mixer's Render are for the GUI thread; what the GUI thread hands over to the
// audio thread goes through the mixer's atomics, without a lock (Mixer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/Mixer.h"

namespace qv {

class IAudioDevice;

enum class TAudioMode { Device, Manual };

class TAudioOutput {
  public:
    static constexpr int32_t DefaultRate = 44100; // Hz, asked of the device; granted rate may differ
    // Frames per device buffer asked for: 256 at 44100 Hz is 5.8 ms, so a present reaches the
    // speaker within one or two buffers, under one frame of the show (16.7 ms). The device may
    // grant another size, which is then used (GrantedBufferFrames). In a browser the buffers are
    // pulled by Web Audio on the page's own thread, between the program's frames: there a buffer
    // must outlast a frame, or the sound breaks up whenever a frame runs late.
#ifdef __EMSCRIPTEN__
    static constexpr int DeviceBufferFrames = 2048;
#else
    static constexpr int DeviceBufferFrames = 256;
#endif

    static TAudioOutput& Instance();

    // Chooses the mode for the next opening; refused (false) while the output is open.
    bool SelectMode(TAudioMode mode, int32_t manualRate = DefaultRate);
    TAudioMode Mode() const {
        return FMode;
    }

    // Takes a reference, opening the output if it is the first. False when no output can be had
    // (no sound card, no audio driver); then no reference is held.
    bool Acquire(int32_t requestedRate = DefaultRate);
    // Gives a reference back; the last one closes the output (after the callback has finished).
    void Release();
    bool IsOpen() const {
        return FUsers > 0;
    }

    // The window system's report that an output device went away (unplugged). If it is this
    // output's device, the device is closed and the output is lost: it stays silent, with its
    // users' references held, until the last of them releases it. Other ids are ignored.
    void DeviceRemoved(uint32_t device);
    bool Lost() const {
        return FLost;
    }
    // The sound card's id of the open device; 0 in manual mode, while closed and once lost.
    uint32_t DeviceId() const {
        return FDevice;
    }
    int Users() const {
        return FUsers;
    }
    // Frames per buffer the open device granted; 0 in manual mode and while closed.
    int GrantedBufferFrames() const {
        return FDevice != 0 ? FDeviceFrames : 0;
    }

    // Frames per second of the mix: the granted device rate while open in device mode, the fixed
    // rate in manual mode, 0 otherwise.
    int32_t Rate() const;

    TMixer& Mixer() {
        return FMixer;
    }

    // Manual mode: mixes exactly frames interleaved stereo frames into out and returns frames
    // (silence while nothing is attached). Device mode: writes silence and returns 0, since the
    // device pulls by itself.
    size_t Render(float* interleavedStereo, size_t frames);

    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

  private:
    TAudioOutput() = default;
    // At process exit a device still open (its users never released it) is closed before the
    // mixer it pulls goes away.
    ~TAudioOutput();
    bool OpenDevice(int32_t requestedRate);
    void CloseDevice();

    TAudioMode FMode = TAudioMode::Device;
    int32_t FManualRate = DefaultRate;
    int32_t FDeviceRate = 0;
    std::unique_ptr<IAudioDevice> FSoundCard; // made on the first opening in device mode
    uint32_t FDevice = 0;                     // the sound card's device id, 0 when none
    int FDeviceFrames = 0;                    // frames of one pull, as the card granted
    int FUsers = 0;
    bool FLost = false;
    TMixer FMixer;
};

} // namespace qv
