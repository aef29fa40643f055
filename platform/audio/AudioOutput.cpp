// The shared output over SDL's audio device (or no device at all in manual mode).
#include "platform/audio/AudioOutput.h"

#include <SDL.h>
#include <algorithm>

namespace qv {

namespace {

void SDLCALL PullMixer(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<TMixer*>(user);
    mixer->Render(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / (2 * sizeof(float)));
}

} // namespace

TAudioOutput& TAudioOutput::Instance() {
    static TAudioOutput output;
    return output;
}

TAudioOutput::~TAudioOutput() {
    if (FDevice != 0) SDL_CloseAudioDevice(FDevice);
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = requestedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DeviceBufferFrames;
    want.callback = PullMixer;
    want.userdata = &FMixer;
    SDL_AudioSpec have{};
    // Only the rate and the buffer size may differ from the request; SDL converts format and
    // channel count for us. The mixer renders any buffer size the device grants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    FDevice = device;
    FDeviceRate = have.freq;
    FDeviceFrames = have.samples;
    FMixer.SetRate(have.freq);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void TAudioOutput::CloseDevice() {
    if (FDevice != 0) {
        SDL_CloseAudioDevice(FDevice); // returns after a running callback has ended
        FDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
