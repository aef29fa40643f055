// The process's one audio output: float stereo at the rate the device grants, shared by the module
// player and the sound device, opened on first use and closed on last release.
//
// The sound card (AudioDevice.h) is the entry's choice, handed over with SelectSoundCard. A card
// with a thread of its own (SDL's) pulls the mixer there; with one that never pulls (the null card
// of tests and the frame-exact capture) the owner pulls exactly the frames it wants with Render.
// All calls except the mixer's Render are for the GUI thread; what the GUI thread hands over to the
// audio thread goes through the mixer's atomics, without a lock (Mixer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/Mixer.h"

namespace qv {

class IAudioDevice;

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

    // Hands the output the sound card for the next opening; refused (false) while the output is
    // open. Without a card (or with null) no opening succeeds.
    bool SelectSoundCard(std::unique_ptr<IAudioDevice> card);
    // True when the card never pulls by itself: the owner renders the mix with Render.
    bool PulledByOwner() const;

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
    // The sound card's id of the open device; 0 while closed and once lost.
    uint32_t DeviceId() const {
        return FDevice;
    }
    int Users() const {
        return FUsers;
    }
    // Frames per buffer the open device granted (0 for a card pulled by the owner); 0 while closed.
    int GrantedBufferFrames() const {
        return FDevice != 0 ? FDeviceFrames : 0;
    }

    // Frames per second of the mix: a card pulled by the owner's fixed rate; the rate any other
    // card granted while open, 0 otherwise.
    int32_t Rate() const;

    TMixer& Mixer() {
        return FMixer;
    }

    // With a card pulled by the owner: mixes exactly frames interleaved stereo frames into out and
    // returns frames (silence while nothing is attached). Otherwise writes silence and returns 0,
    // since the card pulls by itself.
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

    int32_t FDeviceRate = 0;
    std::unique_ptr<IAudioDevice> FSoundCard; // the entry's choice; none until handed over
    uint32_t FDevice = 0;                     // the sound card's device id, 0 when none
    int FDeviceFrames = 0;                    // frames of one pull, as the card granted
    int FUsers = 0;
    bool FLost = false;
    TMixer FMixer;
};

} // namespace qv
