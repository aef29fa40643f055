// Synthesis of the decrunch chatter, the noise sweep and the ball's plop, and the image table.
#include "tools/sfx/Effects.h"

#include <algorithm>
#include <cmath>

#include "tools/sfx/Dsp.h"

namespace qv {
namespace {

// Peak levels, set against the music the effects are heard with (about -19 LUFS): the woosh and the
// plop at most about 3 LU above the music's short-term loudness, the decrunch, which plays alone
// before any music, at most 3 LU above the tune that follows it.
constexpr double DecrunchPeakDb = -13.0;
constexpr double WooshPeakDb = -9.5;
constexpr double PlopPeakDb = -7.0;

// A pretend decruncher unpacks a pretend stream and writes every output byte into the pitch of a
// pulse voice, as the home-computer depackers did with a sound chip register. Literal bytes come
// at random; copied runs repeat what was unpacked a moment ago, so the chatter has little riffs.
std::vector<float> RenderDecrunchChatter(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    std::vector<float> out(effect.Samples, 0.0f);
    TRandom rng(0x0DEC0DE5u);
    std::vector<uint8_t> unpacked;
    size_t pos = 0;
    double phase = 0.0;
    double tick = 0.0; // level of the click that marks each token, decays per sample
    TDcBlocker dcBlock;
    dcBlock.SetCutoff(40.0, rate);
    TOnePole soften;
    soften.SetCutoff(3800.0, rate);

    auto renderByte = [&](uint8_t value, size_t hold) {
        const double freq = 140.0 + value * 13.0; // the register's linear pitch scale, Hz
        const double width = 0.5 - (value & 7) * 0.035;
        const double dt = freq / rate;
        for (size_t i = 0; i < hold && pos < out.size(); ++i, ++pos) {
            double v = (phase < width ? 1.0 : -1.0) + PolyBlep(phase, dt);
            double falling = phase - width;
            if (falling < 0.0) falling += 1.0;
            v -= PolyBlep(falling, dt);
            const double noise = rng.Bipolar() * tick;
            tick *= 0.93;
            out[pos] = static_cast<float>(dcBlock.Process(soften.Process(0.55 * v + noise)));
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
        }
    };

    while (pos < out.size()) {
        tick = 0.6;
        const bool literal = unpacked.size() < 24 || rng.Below(100) < 42;
        if (literal) {
            const uint32_t count = 1 + rng.Below(5);
            for (uint32_t i = 0; i < count; ++i) {
                const auto value = static_cast<uint8_t>(rng.Below(256));
                unpacked.push_back(value);
                renderByte(value, 96 + rng.Below(40)); // about 10 ms per literal byte
            }
        } else {
            const uint32_t length = 3 + rng.Below(9);
            const size_t offset = 1 + rng.Below(static_cast<uint32_t>(std::min<size_t>(unpacked.size(), 48)));
            for (uint32_t i = 0; i < length; ++i) {
                const uint8_t value = unpacked[unpacked.size() - offset];
                unpacked.push_back(value);
                renderByte(value, 52); // copies run about twice as fast
            }
        }
    }
    return out;
}

// White noise through two resonant band-passes whose centre rises as the logo comes closer, over a
// low-passed wash that opens with them; the loudest point is near the end of the zoom, then it passes.
std::vector<float> RenderWoosh(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    const size_t n = effect.Samples;
    const double total = n / rate; // s
    const double peakTime = 3.75;  // s, loudest and brightest moment
    std::vector<float> out(n);
    TRandom rng(0x5EEDF00Du);
    TSvf bandLow, bandHigh, wash;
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
        out[i] = static_cast<float>(v * (0.07 + level)); // a distant hiss from the start
    }
    return out;
}

// A sine whose pitch drops fast from a high chirp to a low body, with a hint of second harmonic,
// a quick rise and an exponential decay: the sound of a ball popping into the picture.
std::vector<float> RenderPlop(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    const size_t n = effect.Samples;
    std::vector<float> out(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate; // s
        const double freq = 240.0 + (1350.0 - 240.0) * std::exp(-t / 0.011);
        const double attack = SmoothStep(t / 0.003);
        const double decay = std::exp(-t / 0.020);
        out[i] = static_cast<float>(attack * decay * (std::sin(phase) + 0.18 * std::sin(2.0 * phase)));
        phase += TwoPi * freq / rate;
    }
    return out;
}

} // namespace

std::vector<float> SynthDecrunch(const TEffect& effect) {
    auto x = RenderDecrunchChatter(effect);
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
    MasterEffect(x, effect.Format.Rate, 1.0, 8.0, PlopPeakDb);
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
