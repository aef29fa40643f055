// Mixer: music in chunks through a scratch buffer, voices straight from their masters, one clip.
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <thread>

namespace qv {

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

void TMixer::Render(float* out, size_t frames) noexcept {
    FRendering.store(true);
    std::fill(out, out + 2 * frames, 0.0f);
    const int32_t rate = FRate.load(std::memory_order_relaxed);

    if (IMusicSource* music = FMusic.load()) {
        float* scratch = FScratch.data();
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(ChunkFrames, frames - done);
            music->RenderMusic(scratch, n, rate);
            float* o = out + 2 * done;
            for (size_t i = 0; i < 2 * n; ++i)
                o[i] += scratch[i];
            done += n;
        }
    }
    for (auto& slot : FBanks)
        if (TVoiceBank* bank = slot.load()) MixVoices(*bank, out, frames);

    // The only clipping stage: everything above is summed in float without limits.
    for (size_t i = 0; i < 2 * frames; ++i) {
        const float v = out[i];
        out[i] = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : (v == v ? v : 0.0f));
    }
    FRendering.store(false);
    FRenderCount.fetch_add(1);
}

} // namespace qv
