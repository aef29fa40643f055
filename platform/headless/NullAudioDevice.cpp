// The sound card that never pulls.
#include "platform/headless/NullAudioDevice.h"

namespace qv {

namespace {
// The id of the one device the card opens; any id but 0, which means failure.
constexpr uint32_t NullDevice = 1;
} // namespace

TNullAudioDevice::TNullAudioDevice(int32_t rate) : FRate(rate > 0 ? rate : DefaultRate) {}

uint32_t TNullAudioDevice::Open(int32_t, int, TAudioPull, void*, int32_t& grantedRate, int& grantedFrames) {
    grantedRate = FRate;
    grantedFrames = 0;
    return NullDevice;
}

std::unique_ptr<IAudioDevice> CreateNullAudioDevice(int32_t rate) {
    return std::make_unique<TNullAudioDevice>(rate);
}

} // namespace qv
