// The one mixer of the process: a music source plus effect voices, mixed in float, then one safety
// limiter that keeps the output's peaks below LimitCeiling.
//
// Threads: the GUI thread attaches and detaches sources and starts voices; the audio thread (or the
// owner of an output on a card that never pulls) calls Render. Everything the two share is an
// atomic; Render takes no lock, allocates nothing and never waits. Whatever the GUI thread unlinks
// it frees only after WaitUntilIdle, which returns once no Render can still be looking at it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

// A producer of stereo music, rendered on the audio thread.
class IMusicSource {
  public:
    virtual ~IMusicSource() = default;
    // Writes exactly frames interleaved stereo frames (-1 .. 1 nominal), silence where it has none.
    // Called on the audio thread: must not block, allocate or throw.
    virtual void RenderMusic(float* stereo, size_t frames, int32_t rate) noexcept = 0;
    // True once the source has nothing more to play; a retired source is rendered until then (a
    // stopped module plays its short fade-out). Called on either thread.
    virtual bool Silent() const noexcept { return true; }
};

// The samples of one effect at the output rate; shared by every voice that plays it.
struct TWaveMaster {
    std::vector<float> Samples; // mono, -1 .. 1, at the output rate
    int32_t Rate = 0;           // output rate the samples were made for, Hz
    uint32_t DurationMs() const {
        return Rate > 0 ? static_cast<uint32_t>((uint64_t{Samples.size()} * 1000 + Rate - 1) / Rate) : 0;
    }
};

// One playing copy of a master's samples. Started and stopped on the GUI thread; the audio thread
// advances it and marks it stopped when it has played out.
class TVoice {
  public:
    // Plays master from frame 0 (stopping whatever this voice played before), once or looping.
    // The master must stay alive until the voice's bank is detached.
    void Start(const TWaveMaster* master, bool looped);
    void Stop();
    // True from Start until the audio side has played the last frame (or Stop).
    bool IsPlaying() const { return (FToken.load(std::memory_order_acquire) & PlayingBit) != 0; }
    const TWaveMaster* Master() const { return FMaster.load(std::memory_order_relaxed); }

  private:
    friend class TMixer;
    friend class TVoiceBank;
    static constexpr uint32_t PlayingBit = 1u;
    static constexpr uint32_t LoopedBit = 2u;
    static constexpr uint32_t SeqShift = 2; // the rest of the token counts starts

    std::atomic<const TWaveMaster*> FMaster{nullptr};
    std::atomic<uint32_t> FToken{0}; // start sequence << 2 | looped | playing
    uint32_t FSeq = 0;               // GUI side: starts made
    uint32_t FSeenSeq = 0;           // audio side: start whose position FPos counts
    size_t FPos = 0;                 // audio side: next frame to play
    TVoice* FNext = nullptr;         // fixed before the voice is published
};

// The voices of one sound device. The voice list only grows while the bank is attached.
class TVoiceBank {
  public:
    TVoiceBank() = default;
    TVoiceBank(const TVoiceBank&) = delete;
    TVoiceBank& operator=(const TVoiceBank&) = delete;

    // GUI thread: a new idle voice, already visible to the mixer.
    TVoice* NewVoice();
    size_t VoiceCount() const { return FOwned.size(); }
    // Muted voices go on playing (and end on time) but are not heard.
    void SetMuted(bool muted) { FMuted.store(muted, std::memory_order_relaxed); }
    bool Muted() const { return FMuted.load(std::memory_order_relaxed); }
    // GUI thread, only while no mixer can render this bank (detached, or never attached).
    void Clear();

  private:
    friend class TMixer;
    std::atomic<TVoice*> FHead{nullptr};
    std::atomic<bool> FMuted{false};
    std::vector<std::unique_ptr<TVoice>> FOwned;
};

class TMixer {
  public:
    static constexpr size_t MaxBanks = 8;
    static constexpr size_t ChunkFrames = 1024; // music is rendered in pieces of at most this

    TMixer();
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    // Output rate in Hz; set while nothing is attached.
    void SetRate(int32_t rate) { FRate.store(rate, std::memory_order_relaxed); }
    int32_t Rate() const { return FRate.load(std::memory_order_relaxed); }

    // Installs the music source (nullptr for none) and returns the previous one, which may still be
    // in use by a running Render until WaitUntilIdle returns.
    IMusicSource* ExchangeMusic(IMusicSource* source);
    // Keeps a source that is about to be replaced rendering until it is Silent, alongside the next
    // one. Call it before the ExchangeMusic that removes the source; false when all MaxRetired
    // slots are taken. The mixer lets go of the source by itself (Retiring turns false); Reclaim
    // takes it back at once. Either way WaitUntilIdle comes before the source may be freed.
    static constexpr size_t MaxRetired = 4;
    bool RetireMusic(IMusicSource* source);
    bool Retiring(const IMusicSource* source) const;
    void Reclaim(IMusicSource* source);
    // Bank attachment; false when all slots are taken. Detach waits until the bank is unused.
    bool AttachBank(TVoiceBank* bank);
    void DetachBank(TVoiceBank* bank);
    // Returns once every Render that might have seen an unlinked object has finished.
    void WaitUntilIdle() const;

    // Renders completed so far.
    uint64_t RenderCount() const { return FRenderCount.load(); }

    // The limiter: below LimitKnee the mix passes bit for bit; above it a soft knee bends peaks
    // towards LimitCeiling (-1.5 dBFS, which keeps true peaks at or below -1 dBTP), its gain
    // following a peak envelope that rises at once and falls back over LimitReleaseSeconds.
    static constexpr float LimitKnee = 0.6309573f;    // -4 dBFS
    static constexpr float LimitCeiling = 0.8413951f; // -1.5 dBFS
    static constexpr double LimitReleaseSeconds = 0.08;

    // Audio thread: mixes frames interleaved stereo frames into out, limited below LimitCeiling.
    void Render(float* out, size_t frames) noexcept;

  private:
    void MixVoices(TVoiceBank& bank, float* out, size_t frames) noexcept;
    void MixMusic(IMusicSource& music, float* out, size_t frames, int32_t rate) noexcept;
    void Limit(float* out, size_t frames, int32_t rate) noexcept;

    std::atomic<int32_t> FRate{44100};
    std::atomic<IMusicSource*> FMusic{nullptr};
    std::array<std::atomic<IMusicSource*>, MaxRetired> FRetired{};
    std::array<std::atomic<TVoiceBank*>, MaxBanks> FBanks{};
    std::atomic<bool> FRendering{false};
    std::atomic<uint64_t> FRenderCount{0};
    std::vector<float> FScratch; // ChunkFrames stereo frames, made once
    // Audio side: the limiter's peak envelope and the rate its release was made for.
    float FEnvelope = 0.0f;
    float FReleasePerFrame = 0.0f;
    int32_t FReleaseRate = 0;
};

} // namespace qv
