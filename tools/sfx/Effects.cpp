// Synthesis of the decrunch bursts, the noise sweep and the ball's plop, and the image table.
#include "tools/sfx/Effects.h"

#include <algorithm>
#include <cmath>

#include "tools/sfx/Dsp.h"

namespace qv {
namespace {

// Peak levels, set against the music the effects are heard with (about -19 LUFS): the woosh at
// most about 3 LU above the music's short-term loudness, the plop a few dB under the music's own
// RMS over the half second around it (so that in the tunes' quiet openings and endings too it
// stays within 6 dB of them), the decrunch, which plays alone before any music, at most 3 LU
// above the tune that follows it. The plop's peak gives it an RMS of -26.8 dBFS over its 54 ms:
// its level against the music is what that rule allows, its pitch is what makes it heard. The
// woosh's flanger raises its peaks: its peak is 1 dB higher for about the RMS it had without.
constexpr double DecrunchPeakDb = -13.0;
constexpr double WooshPeakDb = -8.5;
constexpr double PlopPeakDb = -16.0;

// A pretend decruncher unpacks a pretend stream and writes every output byte into the pitch of a
// pulse voice, as the home-computer depackers did with a sound chip register. Literal bytes come
// at random; copied runs repeat what was unpacked a moment ago, so the chatter has little riffs.
// `speed` (1 at the start) divides how long each byte is held, so the chatter can quicken.
class TChatter {
  public:
    explicit TChatter(double rate) : Rate(rate), Rng(0x0DEC0DE5u) {
        DcBlock.SetCutoff(40.0, rate);
        Soften.SetCutoff(3800.0, rate);
    }
    // Fills out[pos..end) with chatter, token by token; the last token is cut at end.
    void Render(std::vector<float>& out, size_t pos, size_t end, double speed) {
        while (pos < end) {
            Tick = 0.6;
            const bool literal = Unpacked.size() < 24 || Rng.Below(100) < 42;
            if (literal) {
                const uint32_t count = 1 + Rng.Below(5);
                for (uint32_t i = 0; i < count; ++i) {
                    const auto value = static_cast<uint8_t>(Rng.Below(256));
                    Unpacked.push_back(value);
                    pos = RenderByte(out, pos, end, value, (96 + Rng.Below(40)) / speed); // about 10 ms
                }
            } else {
                const uint32_t length = 3 + Rng.Below(9);
                const size_t offset =
                    1 + Rng.Below(static_cast<uint32_t>(std::min<size_t>(Unpacked.size(), 48)));
                for (uint32_t i = 0; i < length; ++i) {
                    const uint8_t value = Unpacked[Unpacked.size() - offset];
                    Unpacked.push_back(value);
                    pos = RenderByte(out, pos, end, value, 52 / speed); // copies run about twice as fast
                }
            }
        }
    }

  private:
    size_t RenderByte(std::vector<float>& out, size_t pos, size_t end, uint8_t value, double hold) {
        const double freq = 140.0 + value * 13.0; // the register's linear pitch scale, Hz
        const double width = 0.5 - (value & 7) * 0.035;
        const double dt = freq / Rate;
        for (size_t i = 0; i < static_cast<size_t>(hold) && pos < end; ++i, ++pos) {
            double v = (Phase < width ? 1.0 : -1.0) + PolyBlep(Phase, dt);
            double falling = Phase - width;
            if (falling < 0.0) falling += 1.0;
            v -= PolyBlep(falling, dt);
            const double noise = Rng.Bipolar() * Tick;
            Tick *= 0.93;
            out[pos] = static_cast<float>(DcBlock.Process(Soften.Process(0.55 * v + noise)));
            Phase += dt;
            if (Phase >= 1.0) Phase -= 1.0;
        }
        return pos;
    }

    double Rate;
    TRandom Rng;
    std::vector<uint8_t> Unpacked;
    double Phase = 0.0;
    double Tick = 0.0; // level of the click that marks each token, decays per sample
    TDcBlocker DcBlock;
    TOnePole Soften;
};

// Bursts of chatter as a loader reads block after block: each burst and each pause shorter than
// the one before, the chatter quickening and growing louder, until the last block is in and one
// bright tick marks the end. Silence after the tick, so the picture's cut lands on nothing.
std::vector<float> RenderDecrunch(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    std::vector<float> out(effect.Samples, 0.0f);
    const size_t tickAt = out.size() - static_cast<size_t>(0.20 * rate);
    const size_t lastBurstEnd = tickAt - static_cast<size_t>(0.09 * rate);
    const size_t ramp = static_cast<size_t>(0.003 * rate); // each burst's edges, no clicks
    TChatter chatter(rate);
    double burst = 0.34, pause = 0.20; // s, of the first block
    size_t pos = 0;
    while (pos < lastBurstEnd) {
        const double progress = static_cast<double>(pos) / lastBurstEnd; // 0..1 through the load
        size_t end = std::min(lastBurstEnd, pos + static_cast<size_t>(burst * rate));
        // A pause too short to hear as one joins the burst to the next.
        if (lastBurstEnd - end < static_cast<size_t>(0.12 * rate)) end = lastBurstEnd;
        chatter.Render(out, pos, end, 1.0 + 0.9 * progress);
        const double level = DbToGain(-7.0 * (1.0 - progress)); // the load swells by 7 dB
        const size_t length = end - pos;
        for (size_t i = 0; i < length; ++i) {
            const double edge = SmoothStep(static_cast<double>(std::min(i, length - 1 - i)) / ramp);
            out[pos + i] = static_cast<float>(out[pos + i] * level * edge);
        }
        pos = end + static_cast<size_t>(pause * rate);
        burst = std::max(0.07, burst * 0.80);
        pause = std::max(0.035, pause * 0.72);
    }
    // The tick: a short, high blip over a click of noise, gone within 15 ms.
    TRandom rng(0x71C4u);
    const size_t tickLength = static_cast<size_t>(0.015 * rate);
    for (size_t i = 0; i < tickLength && tickAt + i < out.size(); ++i) {
        const double t = i / rate;
        const double body = std::sin(TwoPi * 2100.0 * t) * std::exp(-t / 0.0035);
        const double click = rng.Bipolar() * std::exp(-t / 0.0012);
        out[tickAt + i] = static_cast<float>(0.9 * body + 0.5 * click);
    }
    return out;
}

// White noise through two resonant band-passes whose centre rises as the logo comes closer, over a
// low-passed wash that opens with them; the loudest point is near the end of the zoom, then it passes.
// A flanger sweeps its comb up the spectrum with the approach and back down as the logo passes,
// the jet-like phasing that makes a woosh move rather than hiss.
std::vector<float> RenderWoosh(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    const size_t n = effect.Samples;
    const double total = n / rate; // s
    const double peakTime = 3.75;  // s, loudest and brightest moment
    std::vector<float> out(n);
    TRandom rng(0x5EEDF00Du);
    TSvf bandLow, bandHigh, wash;
    std::vector<double> dry(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double centre, level;
        if (t < peakTime) {
            const double u = t / peakTime;
            centre = 110.0 * std::pow(3000.0 / 110.0, std::pow(u, 1.6));
            level = std::pow(u, 2.2); // swells
        } else {
            const double u = (t - peakTime) / (total - peakTime);
            centre = 3000.0 * std::pow(1300.0 / 3000.0, u); // a drop in pitch as it passes by
            level = std::exp(-4.0 * u);
        }
        bandLow.Set(centre, 3.5, rate);
        bandHigh.Set(centre * 1.55, 5.0, rate);
        wash.Set(std::min(centre * 2.0, 0.45 * rate), 0.7, rate);
        const double noise = rng.Gauss();
        const double v = 0.9 * bandLow.Process(noise).Band + 0.45 * bandHigh.Process(noise).Band +
                         0.35 * wash.Process(noise).Low;
        dry[i] = v * (0.07 + level); // a distant hiss from the start
        // The flanger's delay: 9 ms far away, shrinking to 0.7 ms at the loudest moment, 3 ms as
        // it goes.
        const double delay =
            (t < peakTime ? 0.0007 + 0.0083 * std::pow(1.0 - t / peakTime, 1.5)
                          : 0.0007 + 0.0023 * std::min(1.0, (t - peakTime) / (total - peakTime))) *
            rate;
        const double back = static_cast<double>(i) - delay;
        double delayed = 0.0;
        if (back >= 0.0) {
            const auto k = static_cast<size_t>(back);
            const double f = back - static_cast<double>(k);
            delayed = dry[k] * (1.0 - f) + (k + 1 <= i ? dry[k + 1] : dry[k]) * f;
        }
        out[i] = static_cast<float>(dry[i] + 0.75 * delayed);
    }
    return out;
}

// A pitched bloop: a sine whose pitch falls fast from a bright 1.9 kHz to a round body near
// 520 Hz, where the ear hears it well above the music's bass, with a second harmonic that lends
// the first milliseconds their edge (up to 3.8 kHz, where hearing is keenest) and then fades, so
// the body is round. The rise is short enough to give it a defined start (5 ms, shaped so the
// first samples grow smoothly, no click) and the body dies away over some 17 ms: the sound of a
// ball popping into the picture, heard for its pitch rather than its level.
std::vector<float> RenderPlop(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    const size_t n = effect.Samples;
    std::vector<float> out(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate; // s
        const double freq = 640.0 + (2200.0 - 640.0) * std::exp(-t / 0.008);
        const double rise = SmoothStep(t / 0.005);
        const double body = rise * rise * std::exp(-t / 0.017);
        const double edge = 0.4 * std::exp(-t / 0.008);
        out[i] = static_cast<float>(body * (std::sin(phase) + edge * std::sin(2.0 * phase)));
        phase += TwoPi * freq / rate;
    }
    return out;
}

} // namespace

std::vector<float> SynthDecrunch(const TEffect& effect) {
    auto x = RenderDecrunch(effect);
    MasterEffect(x, effect.Format.Rate, 10.0, 15.0, DecrunchPeakDb);
    return x;
}

std::vector<float> SynthWoosh(const TEffect& effect) {
    auto x = RenderWoosh(effect);
    MasterEffect(x, effect.Format.Rate, 60.0, 80.0, WooshPeakDb);
    return x;
}

std::vector<float> SynthPlop(const TEffect& effect) {
    auto x = RenderPlop(effect);
    MasterEffect(x, effect.Format.Rate, 2.0, 8.0, PlopPeakDb);
    return x;
}

std::vector<TWaveImage> BuildWaveImages() {
    using TSynth = std::vector<float> (*)(const TEffect&);
    constexpr std::array<TSynth, 4> synths{SynthCommodore, SynthWoosh, SynthPlop, SynthDecrunch};
    std::vector<TWaveImage> images;
    for (size_t i = 0; i < Effects.size(); ++i) {
        const TEffect& effect = Effects[i];
        images.push_back({effect.Name, EncodeWave(synths[i](effect), effect.Format)});
    }
    return images;
}

} // namespace qv
