// Module player over libopenmpt: loading on the GUI thread, playback as the mixer's music source.
#include "platform/audio/Bassmod.h"

#include <atomic>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace qv {

namespace {

constexpr uint64_t MaxModuleBytes = 64u << 20; // larger "modules" are refused unread
constexpr float SurroundMidGain = 0.8f;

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

    void RenderMusic(float* stereo, size_t frames, int32_t rate) noexcept override {
        size_t done = 0;
        if (FPlaying.load(std::memory_order_acquire)) {
            try {
                done = Read(stereo, frames, rate);
            } catch (...) {
                FEnded = true; // a module that fails once stays silent
            }
        }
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
    // Audio side.
    uint32_t FSeenSeq = 0;
    bool FStarted = false;
    bool FEnded = false;
};

struct TPlayer {
    bool Initialized = false;
    TModuleSource* Module = nullptr; // owned; also installed in the mixer
    std::function<void(std::string_view)> Observer;
};

TPlayer& Player() {
    static TPlayer player;
    return player;
}

void Notify(std::string_view call) {
    if (Player().Observer) Player().Observer(call);
}

void FreeModule() {
    TPlayer& p = Player();
    if (p.Module == nullptr) return;
    TMixer& mixer = TAudioOutput::Instance().Mixer();
    mixer.ExchangeMusic(nullptr);
    mixer.WaitUntilIdle(); // the callback is done with it: free it here, on the GUI thread
    delete p.Module;
    p.Module = nullptr;
}

bool ReadFileBytes(const char* name, DWORD offset, DWORD length, std::vector<uint8_t>& bytes) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) < offset) return false;
    const uint64_t rest = static_cast<uint64_t>(size) - offset;
    const uint64_t count = length == 0 ? rest : length;
    if (count == 0 || count > rest || count > MaxModuleBytes) return false;
    bytes.resize(static_cast<size_t>(count));
    in.seekg(offset);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)));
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
    p.Initialized = false;
    TAudioOutput::Instance().Release();
}

} // namespace qv
