// Mixer: music in chunks through a scratch buffer, voices straight from their masters, one limiter.
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace qv {

namespace {
constexpr float MaxSum = 64.0f; // far above any real sum of music and voices
}

void TVoice::Start(const TWaveMaster* master, bool looped) {
    FMaster.store(master, std::memory_order_relaxed);
    ++FSeq;
    // The release publishes the master with the new start; the audio side rewinds on a new sequence.
    FToken.store((FSeq << SeqShift) | (looped ? LoopedBit : 0u) | PlayingBit, std::memory_order_release);
}

void TVoice::Stop() {
    ++FSeq;
    FToken.store(FSeq << SeqShift, std::memory_order_release);
}

TVoice* TVoiceBank::NewVoice() {
    FOwned.push_back(std::make_unique<TVoice>());
    TVoice* voice = FOwned.back().get();
    voice->FNext = FHead.load(std::memory_order_relaxed);
    FHead.store(voice, std::memory_order_release);
    return voice;
}

void TVoiceBank::Clear() {
    FHead.store(nullptr, std::memory_order_relaxed);
    FOwned.clear();
}

TMixer::TMixer() : FScratch(ChunkFrames * 2, 0.0f) {}

IMusicSource* TMixer::ExchangeMusic(IMusicSource* source) {
    return FMusic.exchange(source);
}

bool TMixer::RetireMusic(IMusicSource* source) {
    if (source == nullptr) return false;
    for (auto& slot : FRetired) {
        IMusicSource* expected = nullptr;
        if (slot.compare_exchange_strong(expected, source)) return true;
    }
    return false;
}

bool TMixer::Retiring(const IMusicSource* source) const {
    for (const auto& slot : FRetired)
        if (slot.load() == source) return true;
    return false;
}

void TMixer::Reclaim(IMusicSource* source) {
    for (auto& slot : FRetired) {
        IMusicSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

bool TMixer::AttachBank(TVoiceBank* bank) {
    for (auto& slot : FBanks) {
        TVoiceBank* expected = nullptr;
        if (slot.compare_exchange_strong(expected, bank)) return true;
    }
    return false;
}

void TMixer::DetachBank(TVoiceBank* bank) {
    for (auto& slot : FBanks) {
        TVoiceBank* expected = bank;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            WaitUntilIdle();
            return;
        }
    }
}

void TMixer::WaitUntilIdle() const {
    // Read the count before the flag: if a Render is under way, its end bumps the count past this.
    const uint64_t before = FRenderCount.load();
    if (!FRendering.load()) return;
    while (FRenderCount.load() == before)
        std::this_thread::yield();
}

void TMixer::MixVoices(TVoiceBank& bank, float* out, size_t frames) noexcept {
    const bool muted = bank.FMuted.load(std::memory_order_relaxed);
    for (TVoice* v = bank.FHead.load(std::memory_order_acquire); v != nullptr; v = v->FNext) {
        uint32_t token = v->FToken.load(std::memory_order_acquire);
        if ((token & TVoice::PlayingBit) == 0) continue;
        const TWaveMaster* master = v->FMaster.load(std::memory_order_relaxed);
        const uint32_t seq = token >> TVoice::SeqShift;
        if (seq != v->FSeenSeq) {
            v->FSeenSeq = seq;
            v->FPos = 0;
        }
        const bool looped = (token & TVoice::LoopedBit) != 0;
        const size_t length = master ? master->Samples.size() : 0;
        const float* samples = master ? master->Samples.data() : nullptr;
        size_t pos = v->FPos;
        size_t done = 0;
        while (done < frames && length > 0) {
            if (pos >= length) {
                if (!looped) break;
                pos = 0;
            }
            const size_t n = std::min(frames - done, length - pos);
            if (!muted) {
                float* o = out + 2 * done;
                const float* s = samples + pos;
                for (size_t i = 0; i < n; ++i) {
                    o[2 * i] += s[i];
                    o[2 * i + 1] += s[i];
                }
            }
            pos += n;
            done += n;
        }
        v->FPos = pos;
        // A voice has stopped once its last frame is mixed, also when that was this chunk's last frame.
        // If the GUI restarted it meanwhile the token differs and the exchange leaves it playing.
        if (!looped && pos >= length)
            v->FToken.compare_exchange_strong(token, token & ~TVoice::PlayingBit, std::memory_order_acq_rel);
    }
}

void TMixer::MixMusic(IMusicSource& music, float* out, size_t frames, int32_t rate) noexcept {
    float* scratch = FScratch.data();
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(ChunkFrames, frames - done);
        music.RenderMusic(scratch, n, rate);
        float* o = out + 2 * done;
        for (size_t i = 0; i < 2 * n; ++i)
            o[i] += scratch[i];
        done += n;
    }
}

void TMixer::Limit(float* out, size_t frames, int32_t rate) noexcept {
    if (rate != FReleaseRate && rate > 0) {
        FReleaseRate = rate;
        FReleasePerFrame = static_cast<float>(std::exp(-1.0 / (LimitReleaseSeconds * rate)));
    }
    constexpr float span = LimitCeiling - LimitKnee;
    float envelope = FEnvelope;
    for (size_t i = 0; i < frames; ++i) {
        float* frame = out + 2 * i;
        // Both channels share one gain, so the image does not move while a peak is held down.
        const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
        envelope = std::max(peak, envelope * FReleasePerFrame);
        if (envelope <= LimitKnee) continue;
        // The knee's curve meets the straight line with its slope and never reaches the ceiling;
        // the envelope is never below the frame's peak, so neither is any sample's magnitude.
        const float bent = LimitKnee + span * std::tanh((envelope - LimitKnee) / span);
        const float gain = bent / envelope;
        frame[0] *= gain;
        frame[1] *= gain;
    }
    // Denormal-free decay to silence.
    FEnvelope = envelope < 1e-6f ? 0.0f : envelope;
}

void TMixer::Render(float* out, size_t frames) noexcept {
    FRendering.store(true);
    std::fill(out, out + 2 * frames, 0.0f);
    const int32_t rate = FRate.load(std::memory_order_relaxed);

    // The current source is read before the retired ones: a source retired and then exchanged away
    // is found in one place or the other, and skipped among the retired while it is still current.
    IMusicSource* music = FMusic.load();
    if (music) MixMusic(*music, out, frames, rate);
    for (auto& slot : FRetired) {
        IMusicSource* retired = slot.load();
        if (retired == nullptr || retired == music) continue;
        MixMusic(*retired, out, frames, rate);
        if (retired->Silent()) slot.compare_exchange_strong(retired, nullptr);
    }
    for (auto& slot : FBanks)
        if (TVoiceBank* bank = slot.load()) MixVoices(*bank, out, frames);

    // The only non-linear stage: everything above is summed in float without limits.
    // A broken source's NaN becomes silence and its infinities a finite peak the limiter can hold.
    for (size_t i = 0; i < 2 * frames; ++i)
        out[i] = out[i] == out[i] ? std::clamp(out[i], -MaxSum, MaxSum) : 0.0f;
    Limit(out, frames, rate);
    FRendering.store(false);
    FRenderCount.fetch_add(1);
}

} // namespace qv
