// The sound device and its wave list: effects decoded from RIFF WAVE images, played by voices that
// share each effect's master samples, mixed with the music in the shared audio output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/toolkit/Clock.h"
#include "platform/toolkit/Controls.h"

namespace qv {

class TDXWaveList;

// The sound device. It opens the shared output when the form data has loaded (AutoInitialize); a
// failure to open is absorbed: Initialized() stays false and every play returns at once.
class TDXSound : public TComponent {
  public:
    explicit TDXSound(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TDXSound() override;

    bool AutoInitialize = true;

    // End of the form data: opens the device when AutoInitialize is set.
    void Loaded() override;
    // Opens the device and builds the master buffers of every linked wave list. Never throws.
    void Initialize();
    // Stops every voice and releases voices, masters and the output.
    void Finalize();
    // False also once the output's device has gone away: every play then returns at once.
    bool Initialized() const;

    // The window's focus: without it the effects are muted (they play on unheard; the music is
    // not affected). Focused at start.
    void SetFocused(bool focused);
    bool Focused() const { return FFocused; }

    // Output rate in Hz while initialised, 0 otherwise.
    int32_t Rate() const { return FOpen ? FRate : 0; }

  private:
    friend class TDXWaveList;
    friend class TWaveCollectionItem;
    void Link(TDXWaveList* list);
    void Unlink(TDXWaveList* list);

    bool FOpen = false;
    bool FFocused = true;
    int32_t FRate = 0;
    TVoiceBank FBank;
    std::vector<TDXWaveList*> FLists;
    std::vector<std::shared_ptr<const TWaveMaster>> FMasters; // every master made while open
};

// One effect of the wave list.
class TWaveCollectionItem {
  public:
    explicit TWaveCollectionItem(TDXWaveList& owner) : FOwner(owner) {}
    TWaveCollectionItem(const TWaveCollectionItem&) = delete;
    TWaveCollectionItem& operator=(const TWaveCollectionItem&) = delete;

    std::string Name;
    bool Looped = false;
    int32_t MaxPlayingCount = 0; // voices at once; 0 for no limit

    // The RIFF WAVE image, set before the device opens: its master buffer is built then (or by the
    // first play, for an item added later). RebuildMaster takes a changed image into use.
    std::vector<uint8_t> Wave;
    void RebuildMaster();

    // Plays the effect from its start on the first idle voice (a new one if all are busy). With
    // wait, returns once that voice has stopped, looking every 10 ms on the wave list's clock; the
    // wait gives up after the effect's length plus WaitMarginMs, so it cannot hang.
    void Play(bool wait);
    // Stops every voice of this effect.
    void Stop();

    static constexpr uint32_t PollMs = 10;
    static constexpr uint32_t WaitMarginMs = 500;

    // True when a master buffer is built (the device is open and the image is a readable wave).
    bool Ready() const { return Master() != nullptr; }
    // Length of one play in ms, 0 when not ready.
    uint32_t DurationMs() const {
        const TWaveMaster* master = Master();
        return master ? master->DurationMs() : 0;
    }
    size_t VoiceCount() const { return FVoices.size(); }
    size_t PlayingCount() const;

  private:
    friend class TDXSound;
    // The master buffer is decoded and resampled on a worker thread, so that opening the device
    // (before the window is created) does not wait for it; the first use waits for the result.
    void BuildMaster(TDXSound& sound);
    const TWaveMaster* Master() const;
    void DropMaster();
    void ReleaseVoices();

    TDXWaveList& FOwner;
    mutable std::shared_ptr<const TWaveMaster> FMaster;
    mutable std::future<std::shared_ptr<const TWaveMaster>> FBuilding;
    mutable TDXSound* FBuildingFor = nullptr; // the device whose masters the build joins
    std::vector<TVoice*> FVoices;             // owned by the sound device's bank, in the order they were made
};

// The effects of the sound device, addressed by index. Plays wait on the clock given by SetClock
// (the machine's steady clock when none is given).
class TDXWaveList : public TComponent {
  public:
    explicit TDXWaveList(TComponent* owner = nullptr) : TComponent(owner), Items(*this) {}
    ~TDXWaveList() override;

    void SetDXSound(TDXSound* sound);
    TDXSound* DXSound() const { return FSound; }
    void SetClock(IClock* clock) { FClock = clock; }
    IClock& Clock();

    // The items, addressed by index in the order they were added.
    class TItems {
      public:
        explicit TItems(TDXWaveList& owner) : FOwner(owner) {}
        TWaveCollectionItem& Add();
        TWaveCollectionItem& operator[](size_t index) { return *FList.at(index); }
        size_t Count() const { return FList.size(); }
        // The first item of that name, or nullptr.
        TWaveCollectionItem* Find(std::string_view name);

      private:
        friend class TDXSound;
        TDXWaveList& FOwner;
        std::vector<std::unique_ptr<TWaveCollectionItem>> FList;
    } Items;

  private:
    friend class TDXSound;
    TDXSound* FSound = nullptr;
    IClock* FClock = nullptr;
};

// Hears the name of every effect a play starts, right after its voice has started (tests, the
// sound report). One observer; an empty function removes it.
void SetWavePlayObserver(std::function<void(std::string_view name)> observer);

} // namespace qv
