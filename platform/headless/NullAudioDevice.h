// A sound card that plays nothing and never pulls: the output's owner renders the mix itself, at the
// card's fixed rate and in exactly the steps it wants (tests, the frame-exact capture, the
// browser's test mode on its virtual clock).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioDevice.h"

namespace qv {

class TNullAudioDevice final : public IAudioDevice {
  public:
    static constexpr int32_t DefaultRate = 44100;
    // The card grants rate (> 0) whatever rate is asked of it.
    explicit TNullAudioDevice(int32_t rate = DefaultRate);

    // Grants the card's rate and no buffer size (the owner pulls any count); never fails.
    uint32_t Open(int32_t requestedRate, int bufferFrames, TAudioPull pull, void* user, int32_t& grantedRate,
                  int& grantedFrames) override;
    void Start(uint32_t) override {}
    void Close(uint32_t) override {}
    int32_t OwnerPulledRate() const override { return FRate; }

  private:
    int32_t FRate;
};

// The null card at rate, for TPlatformConfig and TAudioOutput::SelectSoundCard.
std::unique_ptr<IAudioDevice> CreateNullAudioDevice(int32_t rate = TNullAudioDevice::DefaultRate);

} // namespace qv
