// Module player over libopenmpt: loading on the GUI thread, playback as the mixer's music source.
#include "platform/audio/Bassmod.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/base/ReadBack.h"

namespace qv {

namespace {

constexpr uint64_t MaxModuleBytes = 64u << 20; // larger "modules" are refused unread
constexpr float SurroundMidGain = 0.8f;
// A stopped or freed module fades out over this instead of being cut, so no switch of tunes clicks.
// (A play's first notes rise from silence by the player's own ramping, which the program asks for.)
constexpr double FadeOutSeconds = 0.008;
// At shut-down the last fade-out is waited for this long at most (device mode only).
constexpr int ShutdownFadeWaitMs = 100;

// libopenmpt's warnings have no reader here.
std::ostream& SilentLog() {
    static std::ostream log(nullptr);
    return log;
}

class TModuleSource final : public IMusicSource {
  public:
    TModuleSource(std::unique_ptr<openmpt::module> module, DWORD flags)
        : FModule(std::move(module)), FLoop((flags & BassmodLoop) != 0),
          FSurround((flags & BassmodSurround) != 0) {}

    // GUI thread.
    void Play() {
        FPlaySeq.fetch_add(1, std::memory_order_release);
        FPlaying.store(true, std::memory_order_release);
    }
    void Stop() { FPlaying.store(false, std::memory_order_release); }
    // Not playing and, if it was heard, its fade-out played.
    bool Silent() const noexcept override {
        return !FPlaying.load(std::memory_order_acquire) && FQuiet.load(std::memory_order_acquire);
    }

    void RenderMusic(float* stereo, size_t frames, int32_t rate) noexcept override {
        size_t done = 0;
        const size_t fadeOut = std::max<size_t>(1, static_cast<size_t>(FadeOutSeconds * rate));
        try {
            if (FPlaying.load(std::memory_order_acquire)) {
                done = Read(stereo, frames, rate);
                FAudible = done > 0;
                FFadeLeft = fadeOut;
            } else if (FAudible) {
                // Stopped while heard: what would have come next, faded to nothing.
                done = FModule->read_interleaved_stereo(rate, std::min(frames, FFadeLeft), stereo);
                for (size_t i = 0; i < done; ++i) {
                    const float gain = static_cast<float>(FFadeLeft - i - 1) / static_cast<float>(fadeOut);
                    stereo[2 * i] *= gain;
                    stereo[2 * i + 1] *= gain;
                }
                FFadeLeft -= std::min(FFadeLeft, std::max<size_t>(done, 1));
                if (FFadeLeft == 0 || done == 0) FAudible = false;
            }
        } catch (...) {
            FEnded = true; // a module that fails once stays silent
            FAudible = false;
            done = 0;
        }
        FQuiet.store(!FAudible, std::memory_order_release);
        std::fill(stereo + 2 * done, stereo + 2 * frames, 0.0f);
        if (FSurround) {
            for (size_t i = 0; i < done; ++i) {
                const float mid = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]) * SurroundMidGain;
                const float side = 0.5f * (stereo[2 * i] - stereo[2 * i + 1]);
                stereo[2 * i] = mid + side;
                stereo[2 * i + 1] = mid - side;
            }
        }
    }

  private:
    size_t Read(float* stereo, size_t frames, int32_t rate) {
        const uint32_t seq = FPlaySeq.load(std::memory_order_acquire);
        if (seq != FSeenSeq) {
            FSeenSeq = seq;
            // A play starts at the beginning; a fresh module is there already.
            if (FStarted) FModule->set_position_order_row(0, 0);
            FEnded = false;
        }
        FStarted = true;
        size_t done = 0;
        bool restarted = false;
        while (!FEnded && done < frames) {
            const size_t n = FModule->read_interleaved_stereo(rate, frames - done, stereo + 2 * done);
            done += n;
            if (done == frames) break;
            // The song has reached its end (without repeat count, see Load). Looping goes back to the
            // start, which cuts the ringing notes; a module that yields nothing even then ends.
            if (!FLoop || (n == 0 && restarted)) {
                FEnded = true;
                break;
            }
            FModule->set_position_order_row(0, 0);
            restarted = true;
        }
        return done;
    }

    std::unique_ptr<openmpt::module> FModule;
    const bool FLoop;
    const bool FSurround;
    std::atomic<uint32_t> FPlaySeq{0};
    std::atomic<bool> FPlaying{false};
    std::atomic<bool> FQuiet{true}; // set by the audio side: nothing of this module is sounding
    // Audio side.
    uint32_t FSeenSeq = 0;
    bool FStarted = false;
    bool FEnded = false;
    bool FAudible = false; // the last frames rendered were sound, not the silence after a stop
    size_t FFadeLeft = 0;  // frames of fade-out still to play once stopped
};

struct TPlayer {
    bool Initialized = false;
    TModuleSource* Module = nullptr;    // owned; also installed in the mixer
    std::vector<TModuleSource*> Fading; // owned; freed modules the mixer still plays out
    std::function<void(std::string_view)> Observer;
};

TPlayer& Player() {
    static TPlayer player;
    return player;
}

void Notify(std::string_view call) {
    if (Player().Observer) Player().Observer(call);
}

// Frees the fading modules the mixer has let go of; with force, all of them.
void ReapFading(bool force) {
    TPlayer& p = Player();
    TMixer& mixer = TAudioOutput::Instance().Mixer();
    std::erase_if(p.Fading, [&](TModuleSource* module) {
        if (mixer.Retiring(module)) {
            if (!force) return false;
            mixer.Reclaim(module);
        }
        mixer.WaitUntilIdle(); // the callback is done with it: free it here, on the GUI thread
        delete module;
        return true;
    });
}

void FreeModule() {
    TPlayer& p = Player();
    ReapFading(false);
    if (p.Module == nullptr) return;
    TMixer& mixer = TAudioOutput::Instance().Mixer();
    // A module that is heard fades out in the mixer while the next one starts.
    p.Module->Stop();
    const bool fading = !p.Module->Silent() && mixer.RetireMusic(p.Module);
    mixer.ExchangeMusic(nullptr);
    if (fading) {
        p.Fading.push_back(p.Module);
    } else {
        mixer.WaitUntilIdle();
        delete p.Module;
    }
    p.Module = nullptr;
}

// The module's bytes from a file: read whole, once (ReadBackFile refuses and reports anything but a
// regular file of a module's size), then cut to offset and length.
bool ReadFileBytes(const char* name, DWORD offset, DWORD length, std::vector<uint8_t>& bytes) {
    std::optional<std::vector<uint8_t>> file = ReadBackFile(name, MaxModuleBytes);
    if (!file) return false;
    const uint64_t size = file->size();
    if (size < offset) return false;
    const uint64_t rest = size - offset;
    const uint64_t count = length == 0 ? rest : length;
    if (count == 0 || count > rest) return false;
    if (offset == 0 && count == size) {
        bytes = std::move(*file);
    } else {
        bytes.assign(file->begin() + static_cast<std::ptrdiff_t>(offset),
                     file->begin() + static_cast<std::ptrdiff_t>(offset + count));
    }
    return true;
}

std::unique_ptr<openmpt::module> MakeModule(const uint8_t* data, size_t size, DWORD flags) {
    std::map<std::string, std::string> ctls;
    const bool seamless = (flags & BassmodLoop) != 0 && (flags & BassmodStopNotesOnPosition) == 0;
    // Without libopenmpt's own repeat the end must come exactly at the song's end, not after a fade.
    if (!seamless) ctls["play.at_end"] = "stop";
    auto module = std::make_unique<openmpt::module>(data, size, SilentLog(), ctls);
    module->set_repeat_count(seamless ? -1 : 0);
    module->set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH,
                             (flags & BassmodRampSensitive) != 0 ? -1 : 0);
    return module;
}

} // namespace

void SetBassmodObserver(std::function<void(std::string_view call)> observer) {
    Player().Observer = std::move(observer);
}

BOOL BASSMOD_Init(int device, DWORD freq, DWORD flags) {
    Notify("BASSMOD_Init");
    (void)device;
    (void)flags;
    TPlayer& p = Player();
    if (p.Initialized) return 0;
    if (!TAudioOutput::Instance().Acquire(freq != 0 ? static_cast<int32_t>(freq) : TAudioOutput::DefaultRate))
        return 0;
    p.Initialized = true;
    return 1;
}

BOOL BASSMOD_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
    Notify("BASSMOD_MusicLoad");
    TPlayer& p = Player();
    if (!p.Initialized) return 0;
    FreeModule();
    if (file == nullptr) return 0;

    std::vector<uint8_t> bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (mem) {
        if (length == 0) return 0; // memory has no end to find
        data = static_cast<const uint8_t*>(file) + offset;
        size = length;
    } else {
        if (!ReadFileBytes(static_cast<const char*>(file), offset, length, bytes)) return 0;
        data = bytes.data();
        size = bytes.size();
    }
    try {
        p.Module = new TModuleSource(MakeModule(data, size, flags), flags);
    } catch (...) {
        return 0;
    }
    // Hand the ready module to the audio side; it stays silent until MusicPlay.
    TAudioOutput::Instance().Mixer().ExchangeMusic(p.Module);
    return 1;
}

BOOL BASSMOD_MusicPlay() {
    Notify("BASSMOD_MusicPlay");
    TPlayer& p = Player();
    if (!p.Initialized || p.Module == nullptr) return 0;
    p.Module->Play();
    return 1;
}

BOOL BASSMOD_MusicStop() {
    Notify("BASSMOD_MusicStop");
    TPlayer& p = Player();
    if (!p.Initialized || p.Module == nullptr) return 0;
    p.Module->Stop();
    return 1;
}

void BASSMOD_MusicFree() {
    Notify("BASSMOD_MusicFree");
    FreeModule();
}

void BASSMOD_Free() {
    Notify("BASSMOD_Free");
    TPlayer& p = Player();
    if (!p.Initialized) return;
    FreeModule();
    // A device still playing the last fade-out gets the few milliseconds it needs.
    TAudioOutput& output = TAudioOutput::Instance();
    if (!output.PulledByOwner() && output.DeviceId() != 0)
        for (int waited = 0; waited < ShutdownFadeWaitMs && !p.Fading.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ReapFading(false);
        }
    ReapFading(true);
    p.Initialized = false;
    TAudioOutput::Instance().Release();
}

} // namespace qv
