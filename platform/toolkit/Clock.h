// Time and randomness as the program sees them: injectable so that a test or a capture can run the
// whole show frame-exact on a virtual clock with a fixed seed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class IClock {
  public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual uint64_t NowMs() = 0;
    // Finer time for frame pacing, in microseconds on the same time line.
    virtual uint64_t NowUs() = 0;
    // Blocks (real clock) or advances time (virtual clock) by ms milliseconds.
    virtual void SleepMs(uint32_t ms) = 0;
    // Blocks or advances time by us microseconds (frame pacing).
    virtual void SleepUs(uint64_t us) = 0;
    virtual bool IsVirtual() const = 0;
};

// The wall clock of the machine.
class TRealClock final : public IClock {
  public:
    uint64_t NowMs() override { return NowUs() / 1000; }
    uint64_t NowUs() override;
    void SleepMs(uint32_t ms) override;
    void SleepUs(uint64_t us) override;
    bool IsVirtual() const override { return false; }
};

// Time that moves only when told to. Listeners hear every advance, so whoever renders audio in step
// with the picture (tests, the capture tool) can pull exactly the samples of the elapsed time, also
// while the program itself waits inside SleepMs.
class TVirtualClock final : public IClock {
  public:
    using TListener = std::function<void(uint64_t fromUs, uint64_t toUs)>;

    uint64_t NowMs() override { return FNowUs / 1000; }
    uint64_t NowUs() override { return FNowUs; }
    void SleepMs(uint32_t ms) override { AdvanceUs(uint64_t{ms} * 1000); }
    void SleepUs(uint64_t us) override { AdvanceUs(us); }
    bool IsVirtual() const override { return true; }

    void AdvanceUs(uint64_t us) {
        const uint64_t from = FNowUs;
        FNowUs += us;
        for (auto& l : FListeners)
            l(from, FNowUs);
    }
    void AddListener(TListener l) { FListeners.push_back(std::move(l)); }

  private:
    uint64_t FNowUs = 0;
    std::vector<TListener> FListeners;
};

// The runtime's uniform generator: r(n) in 0 .. n-1. A fixed seed gives a fixed sequence.
class TRandom {
  public:
    void Seed(uint32_t seed) { FState = seed; }
    uint32_t SeedValue() const { return FState; }
    // Linear congruential step, as the classic runtimes use; Next(n) scales the 32-bit state.
    int32_t Next(int32_t n) {
        FState = FState * 134775813u + 1u;
        return static_cast<int32_t>((static_cast<uint64_t>(FState) * static_cast<uint32_t>(n)) >> 32);
    }

  private:
    uint32_t FState = 0;
};

} // namespace qv
