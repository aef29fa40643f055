// Sound device, wave list and the play operation with its voice reuse and its bounded wait.
#include "platform/toolkit/DXSounds.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Resampler.h"
#include "platform/audio/RiffWave.h"
#include "platform/base/Signals.h"

namespace qv {

namespace {

std::function<void(std::string_view)>& WavePlayObserver() {
    static std::function<void(std::string_view)> observer;
    return observer;
}

// The wait's clock when the program gives none: the machine's monotonic time.
class TSteadyClock final : public IClock {
  public:
    uint64_t NowMs() override { return NowUs() / 1000; }
    uint64_t NowUs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void SleepUs(uint64_t us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
    bool IsVirtual() const override { return false; }
};

} // namespace

// ---- TDXSound ----

TDXSound::~TDXSound() {
    Finalize();
    for (TDXWaveList* list : FLists)
        list->FSound = nullptr;
}

void TDXSound::Loaded() {
    if (AutoInitialize) Initialize();
}

void TDXSound::Initialize() {
    if (FOpen) return;
    TAudioOutput& output = TAudioOutput::Instance();
    if (!output.Acquire()) return; // no sound card: the effects stay silent
    if (!output.Mixer().AttachBank(&FBank)) {
        output.Release();
        return;
    }
    FRate = output.Rate();
    FBank.SetMuted(!FFocused);
    FOpen = true;
    for (TDXWaveList* list : FLists)
        for (auto& item : list->Items.FList)
            item->BuildMaster(*this);
}

void TDXSound::Finalize() {
    if (!FOpen) return;
    TAudioOutput& output = TAudioOutput::Instance();
    output.Mixer().DetachBank(&FBank); // returns once the mixer no longer reads the voices
    for (TDXWaveList* list : FLists)
        for (auto& item : list->Items.FList)
            item->ReleaseVoices();
    FBank.Clear();
    FMasters.clear();
    FOpen = false;
    FRate = 0;
    output.Release();
}

bool TDXSound::Initialized() const {
    return FOpen && !TAudioOutput::Instance().Lost();
}

void TDXSound::SetFocused(bool focused) {
    FFocused = focused;
    FBank.SetMuted(!focused);
}

void TDXSound::Link(TDXWaveList* list) {
    if (std::find(FLists.begin(), FLists.end(), list) != FLists.end()) return;
    FLists.push_back(list);
    if (FOpen)
        for (auto& item : list->Items.FList)
            item->BuildMaster(*this);
}

void TDXSound::Unlink(TDXWaveList* list) {
    // The list's voices stay in the bank (they may still be playing) until the device closes.
    for (auto& item : list->Items.FList) {
        item->FVoices.clear();
        item->DropMaster();
    }
    FLists.erase(std::remove(FLists.begin(), FLists.end(), list), FLists.end());
}

// ---- TWaveCollectionItem ----

void TWaveCollectionItem::RebuildMaster() {
    DropMaster(); // playing voices go on with the old master, which the device keeps
    if (TDXSound* sound = FOwner.DXSound(); sound != nullptr && sound->Initialized()) BuildMaster(*sound);
}

void TWaveCollectionItem::BuildMaster(TDXSound& sound) {
    DropMaster();
    auto build = [wave = Wave, rate = sound.FRate]() -> std::shared_ptr<const TWaveMaster> {
        TWaveData data;
        if (!ReadRiffWave(wave.data(), wave.size(), data)) return nullptr; // an unreadable image stays silent
        auto master = std::make_shared<TWaveMaster>();
        master->Rate = rate;
        master->Samples = ResampleMono(data.Samples.data(), data.Samples.size(), data.Rate, rate);
        return master;
    };
    FBuildingFor = &sound;
    auto buildHere = [&] {
        std::promise<std::shared_ptr<const TWaveMaster>> done;
        done.set_value(build());
        FBuilding = done.get_future();
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // The browser build has no threads (an asynchronous task there would never run): built here.
    buildHere();
#else
    try {
        FBuilding = std::async(std::launch::async, build);
    } catch (const std::system_error&) {
        buildHere(); // no thread to be had
    }
#endif
}

const TWaveMaster* TWaveCollectionItem::Master() const {
    if (FBuilding.valid()) {
        FMaster = FBuilding.get();
        if (FMaster && FBuildingFor) FBuildingFor->FMasters.push_back(FMaster);
        FBuildingFor = nullptr;
    }
    return FMaster.get();
}

void TWaveCollectionItem::DropMaster() {
    if (FBuilding.valid()) FBuilding.wait(); // a build under way is let finish, its result dropped
    FBuilding = {};
    FBuildingFor = nullptr;
    FMaster.reset();
}

void TWaveCollectionItem::ReleaseVoices() {
    FVoices.clear();
    DropMaster();
}

size_t TWaveCollectionItem::PlayingCount() const {
    return static_cast<size_t>(
        std::count_if(FVoices.begin(), FVoices.end(), [](const TVoice* v) { return v->IsPlaying(); }));
}

void TWaveCollectionItem::Stop() {
    for (TVoice* v : FVoices)
        v->Stop();
}

void TWaveCollectionItem::Play(bool wait) {
    TDXSound* sound = FOwner.DXSound();
    if (sound == nullptr || !sound->Initialized()) return;
    if (!Master()) BuildMaster(*sound);
    const TWaveMaster* master = Master();
    if (!master) return;

    TVoice* voice = nullptr;
    for (TVoice* v : FVoices) {
        if (!v->IsPlaying()) {
            voice = v;
            break;
        }
    }
    if (voice == nullptr) {
        if (MaxPlayingCount > 0 && FVoices.size() >= static_cast<size_t>(MaxPlayingCount)) {
            // At the cap the oldest voice is taken over and moves to the end of the list.
            voice = FVoices.front();
            std::rotate(FVoices.begin(), FVoices.begin() + 1, FVoices.end());
        } else {
            voice = sound->FBank.NewVoice();
            FVoices.push_back(voice);
        }
    }
    voice->Start(master, Looped); // stop, rewind to frame 0, start
    if (WavePlayObserver()) WavePlayObserver()(Name);
    if (!wait) return;

    IClock& clock = FOwner.Clock();
    const uint64_t startMs = clock.NowMs();
    const uint64_t limitMs = uint64_t{master->DurationMs()} + WaitMarginMs;
    // A device closed during the wait has released the voice: look at the device first. Whatever
    // happens to the device or the audio thread, the wait ends on the clock. A quit signal ends it
    // too: the program is on its way out, and the message loop takes the signal next.
    while (sound->Initialized() && voice->IsPlaying()) {
        if (clock.NowMs() - startMs > limitMs || QuitSignalPending()) break;
        clock.SleepMs(PollMs);
    }
}

void SetWavePlayObserver(std::function<void(std::string_view name)> observer) {
    WavePlayObserver() = std::move(observer);
}

// ---- TDXWaveList ----

TDXWaveList::~TDXWaveList() {
    SetDXSound(nullptr);
}

void TDXWaveList::SetDXSound(TDXSound* sound) {
    if (sound == FSound) return;
    if (FSound) FSound->Unlink(this);
    FSound = sound;
    if (FSound) FSound->Link(this);
}

IClock& TDXWaveList::Clock() {
    static TSteadyClock steady;
    return FClock ? *FClock : steady;
}

TWaveCollectionItem& TDXWaveList::TItems::Add() {
    FList.push_back(std::make_unique<TWaveCollectionItem>(FOwner));
    TWaveCollectionItem& item = *FList.back();
    return item;
}

TWaveCollectionItem* TDXWaveList::TItems::Find(std::string_view name) {
    for (auto& item : FList)
        if (item->Name == name) return item.get();
    return nullptr;
}

} // namespace qv
