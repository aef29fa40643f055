// The shared output over the sound card the entry handed it.
#include "platform/audio/AudioOutput.h"

#include <algorithm>
#include <utility>

#include "platform/audio/AudioDevice.h"

namespace qv {

namespace {

// Matches TAudioPull; user is the &FMixer that OpenDevice passes to Open, hence the cast back.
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
    // Members go in reverse order, FMixer before FSoundCard, so the pulls must end here, while the
    // mixer still exists.
    if (FDevice != 0) FSoundCard->Close(FDevice);
}

bool TAudioOutput::SelectSoundCard(std::unique_ptr<IAudioDevice> card) {
    if (IsOpen()) return false;
    FSoundCard = std::move(card);
    return true;
}

bool TAudioOutput::PulledByOwner() const {
    return FSoundCard && FSoundCard->OwnerPulledRate() > 0;
}

int32_t TAudioOutput::Rate() const {
    if (PulledByOwner()) return FSoundCard->OwnerPulledRate();
    return IsOpen() ? FDeviceRate : 0;
}

bool TAudioOutput::Acquire(int32_t requestedRate) {
    if (FUsers == 0 && !OpenDevice(requestedRate > 0 ? requestedRate : DefaultRate)) return false;
    ++FUsers;
    return true;
}

void TAudioOutput::Release() {
    if (FUsers == 0) return;
    if (--FUsers > 0) return;
    CloseDevice();
    FLost = false; // the next opening starts afresh
}

void TAudioOutput::DeviceRemoved(uint32_t device) {
    // A card pulled by the owner belongs to no window system, which could not report it gone.
    if (PulledByOwner() || device == 0 || device != FDevice) return;
    CloseDevice(); // no callback runs after this, so nothing renders the mixer any more
    FLost = true;
}

bool TAudioOutput::OpenDevice(int32_t requestedRate) {
    if (!FSoundCard) return false; // no sound card was handed over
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
        // After a loss the last Release comes through here again; the zero keeps the device from
        // being closed twice.
        FDevice = 0;
    }
    FDeviceRate = 0;
    FDeviceFrames = 0;
}

size_t TAudioOutput::Render(float* interleavedStereo, size_t frames) {
    if (!PulledByOwner()) {
        std::fill(interleavedStereo, interleavedStereo + 2 * frames, 0.0f);
        return 0;
    }
    FMixer.Render(interleavedStereo, frames);
    return frames;
}

} // namespace qv
