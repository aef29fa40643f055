// The desktop's sound card over SDL's audio: the callback of SDL's audio thread hands each buffer
// to the output's pull.
#include <SDL.h>

#include "platform/audio/AudioDevice.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlQuiet.h"

namespace qv {
namespace {

class TSdlAudioDevice final : public IAudioDevice {
  public:
    uint32_t Open(int32_t requestedRate, int bufferFrames, TAudioPull pull, void* user, int32_t& grantedRate,
                  int& grantedFrames) override {
        // Starting the audio starts SDL's events too, which would take the quit signals over.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the application handles them itself
        TQuietStderr quiet; // the drivers' probing, such as the sound library's missing cards
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        FPull = pull;
        FUser = user;
        SDL_AudioSpec want{};
        want.freq = requestedRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(bufferFrames);
        want.callback = Pull;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Only the rate and the buffer size may differ from the request; SDL converts format and
        // channel count for us. The mixer renders any buffer size the device grants.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
            nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return 0;
        }
        QuietLoadedSoundLibrary();
        grantedRate = have.freq;
        grantedFrames = have.samples;
        return device;
    }

    void Start(uint32_t device) override { SDL_PauseAudioDevice(device, 0); }

    void Close(uint32_t device) override {
        SDL_CloseAudioDevice(device); // returns after a running callback has ended
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static void SDLCALL Pull(void* self, Uint8* stream, int length) {
        auto* device = static_cast<TSdlAudioDevice*>(self);
        device->FPull(device->FUser, reinterpret_cast<float*>(stream),
                      static_cast<size_t>(length) / (2 * sizeof(float)));
    }

    TAudioPull FPull = nullptr;
    void* FUser = nullptr;
};

} // namespace

std::unique_ptr<IAudioDevice> CreateSdlAudioDevice() {
    return std::make_unique<TSdlAudioDevice>();
}

} // namespace qv
