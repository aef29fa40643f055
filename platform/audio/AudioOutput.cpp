// The shared output over the sound card (or no device at all in manual mode).
#include "platform/audio/AudioOutput.h"

#include <algorithm>

#include "platform/audio/AudioDevice.h"

namespace qv {

namespace {

void PullMixer(void* user, float* interleavedStereo, size_t frames) {
    static_cast<TMixer*>(user)->Render(interleavedStereo, frames);
}

} // namespace

// Never destroyed: the device is closed when its last user lets it go, and an exit() elsewhere,
// such as in a forked child, must find no destructor that calls the sound card.
TAudioOutput& TAudioOutput::Instance() {
    static TAudioOutput& output = *new TAudioOutput;
    return output;
}

TAudioOutput::~TAudioOutput() {
    if (FDevice != 0) FSoundCard->Close(FDevice);
}

bool TAudioOutput::SelectMode(TAudioMode mode, int32_t manualRate) {
    if (IsOpen() || manualRate <= 0) return false;
    FMode = mode;
    FManualRate = manualRate;
    return true;
}

int32_t TAudioOutput::Rate() const {
    if (FMode == TAudioMode::Manual) return FManualRate;
    return IsOpen() ? FDeviceRate : 0;
}

bool TAudioOutput::Acquire(int32_t requestedRate) {
    if (FUsers == 0) {
        if (FMode == TAudioMode::Manual) {
            FMixer.SetRate(FManualRate);
        } else if (!OpenDevice(requestedRate > 0 ? requestedRate : DefaultRate)) {
            return false;
        }
    }
    ++FUsers;
    return true;
}

void TAudioOutput::Release() {
    if (FUsers == 0) return;
    if (--FUsers > 0) return;
    if (FMode == TAudioMode::Device) CloseDevice();
    FLost = false; // the next opening starts afresh
}

void TAudioOutput::DeviceRemoved(uint32_t device) {
    if (FMode != TAudioMode::Device || device == 0 || device != FDevice) return;
    CloseDevice(); // no callback runs after this, so nothing renders the mixer any more
    FLost = true;
}

bool TAudioOutput::OpenDevice(int32_t requestedRate) {
    if (!FSoundCard) FSoundCard = CreateSdlAudioDevice();
    int32_t grantedRate = 0;
    int grantedFrames = 0;
    const uint32_t device =
        FSoundCard->Open(requestedRate, DeviceBufferFrames, PullMixer, &FMixer, grantedRate, grantedFrames);
    if (device == 0) return false;
    FDevice = device;
    FDeviceRate = grantedRate;
    FDeviceFrames = grantedFrames;
    FMixer.SetRate(grantedRate); // before the first pull
    FSoundCard->Start(device);
    return true;
}

void TAudioOutput::CloseDevice() {
    if (FDevice != 0) {
        FSoundCard->Close(FDevice); // returns after a running pull has ended
        FDevice = 0;
    }
    FDeviceRate = 0;
    FDeviceFrames = 0;
}

size_t TAudioOutput::Render(float* interleavedStereo, size_t frames) {
    if (FMode != TAudioMode::Manual) {
        std::fill(interleavedStereo, interleavedStereo + 2 * frames, 0.0f);
        return 0;
    }
    FMixer.Render(interleavedStereo, frames);
    return frames;
}

} // namespace qv
