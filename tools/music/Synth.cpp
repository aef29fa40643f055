// Instrument synthesis: oscillators, filters, envelopes and the loop preparation of each sample.
#include "tools/music/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/common/PolyBlep.h"

namespace qv::music {
namespace {

// Turns recipes into finished samples: a renderer steps through the frames, mixes oscillators or
// noise, shapes them with filters and envelopes and stores the result in Data. Where a loop is
// wanted it is set next, either as whole periods or through CrossfadeLoop, and FinishSample comes
// last because it treats looped and one-shot data differently. SynthChord and SynthCymbal build on
// SynthTone and SynthHat instead of rendering on their own. Oscillator, filter and random state
// lives inside one call, so a recipe gives the same sample whatever was rendered before.
// EndLevelDb and ReleaseEnd work afterwards, on data that already exists.
constexpr double Pi = std::numbers::pi;
constexpr double FadeIn = 0.0008;        // s, raised-cosine start of every sample
constexpr double OneShotFadeOut = 0.015; // s, raised-cosine end of every one-shot
constexpr double KickAttack = 0.002;     // s, raised-cosine rise of a kick and its beater
constexpr double PluckAttack = 0.002;    // s, raised-cosine rise of a plucked string

// Phase-accumulating oscillator with band-limited edges.
struct TOscillator {
    double Phase = 0; // 0..1
    // dt is the phase step per frame; it sets how wide the correction around the wrap is, so it
    // has to match the step given to Advance.
    double Saw(double dt) const { return 2.0 * Phase - 1.0 - PolyBlep(Phase, dt); }
    double Square(double dt, double width) const {
        double v = Phase < width ? 1.0 : -1.0;
        v += PolyBlep(Phase, dt);
        // Shifts the phase so that the falling edge lands on 0, where PolyBlep corrects: with
        // width 0.5 and Phase 0.5, fmod(1.0, 1.0) is 0.
        v -= PolyBlep(std::fmod(Phase + 1.0 - width, 1.0), dt);
        return v;
    }
    // Runs from -1 at phase 0 to 1 at 0.5 and back. It has corners but no jumps, so it goes
    // without an edge correction.
    double Triangle() const { return Phase < 0.5 ? 4.0 * Phase - 1.0 : 3.0 - 4.0 * Phase; }
    double Sine() const { return std::sin(2.0 * Pi * Phase); }
    void Advance(double dt) {
        Phase += dt;
        Phase -= std::floor(Phase);
    }
};

size_t EvenFrames(double seconds, double rate) {
    size_t n = static_cast<size_t>(std::lround(seconds * rate));
    // Rounds an odd count up: 0.35 s at 16574.28 Hz is 5801 frames and becomes 5802. Body and loop
    // lengths built from this stay even, as a MOD needs, since it counts sample lengths and loop
    // points in two-byte words.
    return n + (n & 1);
}

// Raised-cosine ramp 0..1 over `frames`, evaluated at frame i (1 from frames on).
double Ramp(size_t i, size_t frames) {
    // Also covers frames == 0, which would otherwise divide by zero: a ramp of no length is simply
    // 1.
    if (i >= frames) return 1.0;
    return 0.5 - 0.5 * std::cos(Pi * static_cast<double>(i) / static_cast<double>(frames));
}

// Removes the mean, normalises the peak to full scale, and makes every sample begin at zero with a
// short fade-in and every one-shot end at zero with a fade-out, so that no note starts or stops
// with a step.
void FinishSample(TSample& s) {
    std::vector<float>& d = s.Data;
    if (d.empty()) return;
    // A looped sample is centred on its loop alone, the part a held note keeps repeating; the
    // attack may be lopsided without shifting that result.
    const size_t from = s.LoopLength != 0 ? s.LoopStart : 0;
    double mean = 0;
    for (size_t i = from; i < d.size(); ++i)
        mean += d[i];
    mean /= static_cast<double>(d.size() - from);
    if (s.LoopLength != 0) {
        // The loop's offset is taken out gradually over the attack: subtracting it at once would
        // turn the silent first frame into a step.
        const size_t settle = std::min<size_t>(s.LoopStart, static_cast<size_t>(s.Rate * 0.02));
        // settle is at most LoopStart, so the ramp has reached 1 before the loop begins. All loop
        // frames move by the same amount and the seam stays continuous.
        for (size_t i = 0; i < d.size(); ++i)
            d[i] -= static_cast<float>(mean * Ramp(i, settle));
    } else {
        // A one-shot keeps its attack; a gentle high-pass takes out any slow drift.
        double lowState = 0;
        // One-pole coefficient for a 12 Hz corner, about 0.0045 at 16574.28 Hz. lowState follows
        // the slow part of the signal, and subtracting it leaves the rest.
        const double a = 1.0 - std::exp(-2.0 * Pi * 12.0 / s.Rate);
        for (float& v : d) {
            lowState += a * (v - lowState);
            v -= static_cast<float>(lowState);
        }
        const size_t fade = std::min<size_t>(d.size() / 4, static_cast<size_t>(s.Rate * OneShotFadeOut));
        // Counts back from the end: i = 0 is the last frame, where the ramp is exactly 0. At
        // 16574.28 Hz the fade is 248 frames, or a quarter of the data if that is shorter.
        for (size_t i = 0; i < fade; ++i)
            d[d.size() - 1 - i] *= static_cast<float>(Ramp(i, fade));
    }
    const size_t fadeIn = std::min<size_t>(d.size() / 4, static_cast<size_t>(std::ceil(s.Rate * FadeIn)));
    for (size_t i = 0; i < fadeIn; ++i)
        d[i] *= static_cast<float>(Ramp(i, fadeIn));
    // Measured after the offset removal and the fades, since both change the peak. Silent data has
    // peak 0 and skips the division.
    float peak = 0;
    for (float v : d)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0)
        for (float& v : d)
            v /= peak;
}

// Blends the frames before the loop end into those before the loop start, so that the jump from
// the end back to the start continues the waveform without a step.
void CrossfadeLoop(TSample& s, size_t loopStart, size_t loopEnd) {
    std::vector<float>& d = s.Data;
    const size_t length = loopEnd - loopStart;
    // The blend reads frames just before loopStart, so it cannot be longer than loopStart; a loop
    // starting at 0 gets no blend. The limit of a third of the loop keeps the written frames apart
    // from the ones read.
    const size_t fade = std::min(loopStart, length / 3);
    for (size_t i = 0; i < fade; ++i) {
        const double a = (static_cast<double>(i) + 1.0) / static_cast<double>(fade);
        // Sine and cosine weights keep the summed power constant. On the last step a is 1, so the
        // final loop frame becomes the frame before loopStart, and the jump back to loopStart
        // carries on from it.
        const double wIn = std::sin(0.5 * Pi * a), wOut = std::cos(0.5 * Pi * a);
        const size_t at = loopEnd - fade + i;
        d[at] = static_cast<float>(d[at] * wOut + d[loopStart - fade + i] * wIn);
    }
    // Frames past the loop end are dropped, so the data ends where the loop ends. FinishSample
    // relies on this when it averages from LoopStart to the end of the data.
    d.resize(loopEnd);
    s.LoopStart = static_cast<uint32_t>(loopStart);
    s.LoopLength = static_cast<uint32_t>(length);
}

double Envelope(double t, double attack, double decay, double sustain) {
    // With attack 0 this test fails at t = 0, so the division by zero is not reached.
    if (t < attack) return t / attack;
    const double k = (t - attack) / std::max(decay, 1e-4);
    // After one decay time exp(-3), about 5 %, of the distance is left: sustain 0.5 gives about
    // 0.525 there.
    return sustain + (1.0 - sustain) * std::exp(-3.0 * k);
}

} // namespace

TSvf::TOut TSvf::Process(float x, double cutoffHz, double resonance, double rate) {
    // The tangent below runs to infinity at half the sample rate, so the cutoff is held to 0.45 of
    // the rate.
    const double fc = std::clamp(cutoffHz, 10.0, rate * 0.45);
    const double g = std::tan(Pi * fc / rate);
    // Damping falls from 2 at no resonance to 0.06 at 0.97; at 0 the filter would ring without
    // dying away.
    const double k = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.97);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - FIc2;
    const double v1 = a1 * FIc1 + a2 * v3;
    const double v2 = FIc2 + a2 * FIc1 + a3 * v3;
    // The two integrator states carry over to the next frame, so they change only after both
    // outputs are computed. One filter object must therefore serve one signal, called once per
    // frame in order.
    FIc1 = 2.0 * v1 - FIc1;
    FIc2 = 2.0 * v2 - FIc2;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k * v1 - v2)};
}

double MidiHz(double midi, double a4) {
    // Each 12 semitones double the pitch: with A at 440, note 81 gives 880 Hz and note 60 about
    // 261.6 Hz.
    return a4 * std::pow(2.0, (midi - 69.0) / 12.0);
}

TSample SynthTone(const TToneRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const int voices = std::max(recipe.Voices, 1);
    std::vector<TOscillator> osc(voices), sub(voices);
    std::vector<double> dts(voices);
    for (int v = 0; v < voices; ++v) {
        // Spreads the voices evenly around the centre: three voices with DetuneCents 12 sit at -6,
        // 0 and +6. A single voice is handled apart because voices - 1 would be 0.
        const double cents =
            voices == 1 ? 0.0 : recipe.DetuneCents * (static_cast<double>(v) / (voices - 1) - 0.5);
        dts[v] = recipe.Frequency * std::pow(2.0, cents / 1200.0) / recipe.Rate;
        // Random starting phases keep unison voices from beginning in step. A single voice starts
        // at phase 0, which also leaves the random sequence untouched for the noise.
        osc[v].Phase = voices == 1 ? 0.0 : random.Unit();
    }

    // A cycle loop repeats whole periods once every envelope has settled.
    size_t bodyFrames = EvenFrames(recipe.Seconds, recipe.Rate);
    size_t cycleFrames = 0, periodFrames = 0;
    if (recipe.Loop == TLoop::Cycle) {
        const double period = recipe.Rate / recipe.Frequency;
        cycleFrames = static_cast<size_t>(std::lround(period));
        // The loop is a plain repeat, so a period must be a whole number of frames: 441 Hz at
        // 44100 is 100 and passes, 440 Hz is 100.23 and throws. The other settings listed would
        // make one period differ from the next.
        if (std::fabs(period - static_cast<double>(cycleFrames)) > 1e-6 || voices != 1 || recipe.Noise != 0 ||
            recipe.PulseSweep != 0 || recipe.DriftCents != 0 || recipe.PulseLfoDepth != 0)
            throw std::runtime_error("a cycle loop needs one steady voice at a whole-frame period");
        // The sub runs at half speed, so the mixed wave repeats only after two periods of the main
        // oscillator.
        if (recipe.Sub != 0) cycleFrames *= 2;
        periodFrames = cycleFrames;
        size_t loop = cycleFrames;
        // Adds whole cycles until the loop is even and at least 256 frames: a cycle of 101 frames
        // goes 101, 202, 303, 404 and stops at 404.
        while (loop < 256 || loop % 2 != 0)
            loop += cycleFrames;
        cycleFrames = loop;
        bodyFrames += cycleFrames + (bodyFrames % 2);
    }
    const size_t loopFrames =
        recipe.Loop == TLoop::Crossfade ? EvenFrames(recipe.LoopSeconds, recipe.Rate) : 0;
    const size_t total = bodyFrames + loopFrames;

    TSvf filter;
    s.Data.resize(total);
    // Detuned voices add roughly in power rather than amplitude, so four voices are scaled by 0.5,
    // not 0.25.
    const double norm = 1.0 / std::sqrt(static_cast<double>(voices));
    // A cycle loop freezes envelope and filter a few periods before the loop, so the looped
    // periods are identical.
    const double freezeAt =
        recipe.Loop == TLoop::Cycle
            ? static_cast<double>(total - cycleFrames - std::min(total - cycleFrames, 4 * periodFrames)) /
                  recipe.Rate
            : 1e9;
    for (size_t i = 0; i < total; ++i) {
        // Holding t stops envelope, cutoff and pulse width, while the oscillators go on because
        // they advance by phase. With a 32-frame period the hold starts 128 frames ahead of the
        // loop, time for the filter to settle; a shorter body holds from frame 0. The 1e9 of the
        // other loop kinds is never reached.
        const double t = std::min(static_cast<double>(i) / recipe.Rate, freezeAt);
        double x = 0;
        const double width = std::clamp(recipe.PulseWidth + recipe.PulseSweep * t +
                                            recipe.PulseLfoDepth * std::sin(2.0 * Pi * recipe.PulseLfoHz * t),
                                        0.05, 0.95);
        for (int v = 0; v < voices; ++v) {
            // Each voice wanders at its own slow rate, so the unison beats unevenly, as a chorus.
            const double drift =
                recipe.DriftCents == 0
                    ? 1.0
                    : std::pow(2.0, recipe.DriftCents * std::sin(2.0 * Pi * (0.29 + 0.13 * v) * t + 1.7 * v) /
                                        1200.0);
            const double dt = dts[v] * drift;
            double y = 0;
            if (recipe.Saw != 0) y += recipe.Saw * osc[v].Saw(dt);
            // A pulse of width w averages 2w - 1, for example 0.5 at width 0.75. Taking that out
            // frame by frame matters when the width moves, because a single mean removed later
            // could not follow it.
            if (recipe.Square != 0)
                y += recipe.Square *
                     (osc[v].Square(dt, width) - (recipe.CentredPulse ? 2.0 * width - 1.0 : 0.0));
            if (recipe.Triangle != 0) y += recipe.Triangle * osc[v].Triangle();
            if (recipe.Sine != 0) y += recipe.Sine * osc[v].Sine();
            if (recipe.Sub != 0) y += recipe.Sub * sub[v].Square(dt * 0.5, 0.5);
            osc[v].Advance(dt);
            sub[v].Advance(dt * 0.5);
            x += y;
        }
        x *= norm;
        // Added after the voice scaling, so the noise level does not depend on the number of
        // voices.
        if (recipe.Noise != 0) x += recipe.Noise * random.Bipolar();
        if (recipe.Filter != TFilter::None) {
            const double glide = std::exp(-t / std::max<double>(recipe.CutoffTime, 1e-4));
            // Glides in equal ratios rather than equal steps: from 8000 to 500 Hz, a glide of 0.5
            // gives 500 * 16^0.5 = 2000 Hz. Both cutoffs must be above zero.
            const double cutoff = recipe.CutoffEnd * std::pow(recipe.CutoffStart / recipe.CutoffEnd, glide);
            const TSvf::TOut f = filter.Process(static_cast<float>(x), cutoff, recipe.Resonance, recipe.Rate);
            x = recipe.Filter == TFilter::LowPass    ? f.Low
                : recipe.Filter == TFilter::BandPass ? f.Band
                                                     : f.High;
        }
        // Dividing by the curve's value at 1 keeps an input of 1 at 1, so more drive changes the
        // shape more than the level.
        if (recipe.Drive > 0)
            x = std::tanh(x * (1.0 + 4.0 * recipe.Drive)) / std::tanh(1.0 + 4.0 * recipe.Drive);
        s.Data[i] = static_cast<float>(x * Envelope(t, recipe.Attack, recipe.Decay, recipe.Sustain));
    }

    if (recipe.Loop == TLoop::Cycle) {
        // The last whole periods: by now envelope and filter sweep have settled to a constant.
        s.LoopStart = static_cast<uint32_t>(total - cycleFrames);
        s.LoopLength = static_cast<uint32_t>(cycleFrames);
        // The body comes from EvenFrames and the loop is added behind it, so the start is even;
        // the check keeps that rule if the length arithmetic changes.
        if (s.LoopStart % 2 != 0) throw std::runtime_error("odd cycle loop start");
    } else if (recipe.Loop == TLoop::Crossfade) {
        CrossfadeLoop(s, bodyFrames, total);
    }
    FinishSample(s);
    return s;
}

TSample SynthChord(TToneRecipe recipe, const std::vector<int>& intervals) {
    TSample sum;
    const double root = recipe.Frequency;
    uint32_t seed = recipe.Seed;
    const TLoop loop = recipe.Loop;
    // Notes of a chord have different periods, so each is rendered without a loop and the sum gets
    // one common crossfade loop below.
    recipe.Loop = TLoop::None;
    for (int interval : intervals) {
        recipe.Frequency = root * std::pow(2.0, interval / 12.0);
        // Multiplying by an odd constant modulo 2^32 gives consecutive seeds distinct, widely
        // spaced values, so the notes do not share noise or starting phases.
        recipe.Seed = seed++ * 2654435761u;
        const double seconds = recipe.Seconds;
        // Each note needs the loop's frames as well as the body. Seconds is put back after the
        // call, or every further note would be longer than the last.
        recipe.Seconds = seconds + (loop == TLoop::Crossfade ? recipe.LoopSeconds : 0.0);
        TSample voice = SynthTone(recipe);
        recipe.Seconds = seconds;
        if (sum.Data.empty()) {
            sum = voice;
        } else {
            // SynthTone returns each note at full peak, so they enter the sum at equal weight; the
            // sum is brought back to full scale at the end.
            for (size_t i = 0; i < std::min(sum.Data.size(), voice.Data.size()); ++i)
                sum.Data[i] += voice.Data[i];
        }
    }
    sum.LoopStart = sum.LoopLength = 0;
    if (loop == TLoop::Crossfade) {
        const size_t body = EvenFrames(recipe.Seconds, recipe.Rate);
        // Rounding two lengths separately can exceed the rendered data: 0.5 s + 0.5 s at 16574.28
        // Hz is 8288 + 8288 = 16576 frames, but 1.0 s renders 16574. The smaller, even value keeps
        // the loop inside the data.
        const size_t end =
            std::min(sum.Data.size() & ~size_t{1}, body + EvenFrames(recipe.LoopSeconds, recipe.Rate));
        CrossfadeLoop(sum, body, end);
    }
    FinishSample(sum);
    return sum;
}

TSample SynthKick(const TKickRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const size_t n = EvenFrames(recipe.Seconds, recipe.Rate);
    s.Data.resize(n);
    double phase = 0;
    // Two filters, because each remembers its own signal from frame to frame.
    TSvf clickFilter, toneFilter;
    const size_t attackFrames = static_cast<size_t>(std::lround(recipe.Rate * KickAttack));
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        const double f = recipe.EndHz + (recipe.StartHz - recipe.EndHz) * std::exp(-t / recipe.PitchDecay);
        // Summing the steps keeps the sine continuous while the pitch falls. With the default
        // recipe the pitch is about 97 Hz after 0.03 s, on its way from 180 to 48.
        phase += f / recipe.Rate;
        double x = std::sin(2.0 * Pi * phase) * std::exp(-t / recipe.AmpDecay);
        // The decay is already in x, so the saturation eases off as the drum dies away. The level
        // needs no correction here because FinishSample normalises.
        if (recipe.Drive > 0) x = std::tanh(x * (1.0 + 3.0 * recipe.Drive));
        // The beater: band noise that swells in with the body, added after the drive (clipped with the body
        // it would only break through at the first zero crossing, as a spike).
        const double click = clickFilter.Process(random.Bipolar(), 3000.0, 0.2, recipe.Rate).Band;
        x = x * Ramp(i, attackFrames) + recipe.Click * click * std::exp(-t / 0.004) * Ramp(i, attackFrames);
        // The driven body's corners rounded off: the knock stays, the tick up to Nyquist goes.
        s.Data[i] = toneFilter.Process(static_cast<float>(x), recipe.Tone, 0.0, recipe.Rate).Low;
    }
    FinishSample(s);
    return s;
}

TSample SynthSnare(const TSnareRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const size_t n = EvenFrames(recipe.Seconds, recipe.Rate);
    s.Data.resize(n);
    TSvf noiseFilter, toneFilter;
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        // The main tone starts half as high again and drops within some 10 ms: 190 Hz begins at
        // 285. The second tone stays at a fixed 1.71 times ToneHz.
        p1 += recipe.ToneHz * (1.0 + 0.5 * std::exp(-t / 0.01)) / recipe.Rate;
        p2 += recipe.ToneHz * 1.71 / recipe.Rate;
        double tone =
            (std::sin(2.0 * Pi * p1) + 0.5 * std::sin(2.0 * Pi * p2)) * std::exp(-t / recipe.ToneDecay);
        double noiseEnv = std::exp(-t / recipe.NoiseDecay);
        if (recipe.Clap) {
            // Three short bursts 9 ms apart, then the tail.
            const double burst = std::fmod(t, 0.009);
            // Within a burst the level restarts at 1 every 9 ms: at t = 0.010 burst is 0.001 and
            // the level about 0.72. The tail starts again from 1 at 27 ms.
            noiseEnv = t < 0.027 ? std::exp(-burst / 0.003) : std::exp(-(t - 0.027) / recipe.NoiseDecay);
        }
        const double noise = noiseFilter.Process(random.Bipolar(), recipe.NoiseCutoff, 0.1, recipe.Rate).High;
        const double x = (1.0 - recipe.NoiseLevel) * tone + recipe.NoiseLevel * noise * noiseEnv * 1.4;
        s.Data[i] = static_cast<float>(
            toneFilter.Process(static_cast<float>(x), recipe.Rate * 0.4, 0.0, recipe.Rate).Low);
    }
    FinishSample(s);
    return s;
}

TSample SynthHat(const THatRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const size_t n = EvenFrames(recipe.Seconds, recipe.Rate);
    s.Data.resize(n);
    constexpr double Metals[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    std::vector<TOscillator> osc(6);
    TSvf high, top;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        double metal = 0;
        for (int k = 0; k < 6; ++k) {
            const double dt = Metals[k] * 7.0 / recipe.Rate;
            // The cap limits only the width of the edge correction; Advance takes the full step,
            // so the pitch is unaffected. At the default rate the highest square, 5600 Hz, has a
            // step of about 0.2.
            metal += osc[k].Square(std::min(dt, 0.4), 0.5);
            osc[k].Advance(dt);
        }
        const double x = recipe.Metal * metal / 6.0 + (1.0 - recipe.Metal) * random.Bipolar();
        const double hp = high.Process(static_cast<float>(x), recipe.Cutoff, 0.3, recipe.Rate).High;
        const double smooth = top.Process(static_cast<float>(hp), recipe.Rate * 0.42, 0.0, recipe.Rate).Low;
        // A rise over half a millisecond comes before the decay takes hold.
        const double env = std::exp(-t / recipe.Decay) * std::min(1.0, t / 0.0005);
        s.Data[i] = static_cast<float>(smooth * env);
    }
    FinishSample(s);
    return s;
}

TSample SynthPluck(const TPluckRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const double period = recipe.Rate / recipe.Frequency;
    // The string's length in whole frames: 16574.28 / 261.6 is 63.36, so 63 frames and a fraction
    // of 0.36 for the all-pass. Frequency must not exceed Rate, since a length of 0 would break
    // the modulo below.
    const size_t delay = static_cast<size_t>(period);
    const double frac = period - static_cast<double>(delay);
    std::vector<double> line(delay + 2);
    TSvf shaper;
    for (double& v : line)
        v = shaper.Process(random.Bipolar(), 300.0 + 8000.0 * recipe.Brightness, 0.0, recipe.Rate).Low * 2.0;
    const size_t n = EvenFrames(recipe.Seconds, recipe.Rate);
    s.Data.resize(n);
    size_t pos = 0;
    double last = 0, allpass = 0;
    // The fractional part of the period is tuned by a first-order all-pass in the loop.
    const double c = (1.0 - frac) / (1.0 + frac);
    // The string runs one period before it is heard: the raw noise of the excitation never sounds,
    // only what the string has already smoothed, and the pick swells in over PluckAttack.
    const size_t attack = static_cast<size_t>(std::lround(recipe.Rate * PluckAttack));
    for (size_t i = 0; i < n + delay; ++i) {
        const double cur = line[pos];
        const double next = line[(pos + 1) % delay];
        // Averaging neighbours takes more from high partials than from low ones on each pass, so
        // the tone darkens as it decays; Damping lowers all of them.
        const double avg = recipe.Damping * 0.5 * (cur + next);
        // last and allpass still hold the previous input and output at this point, so they are
        // updated only afterwards.
        const double ap = c * (avg - allpass) + last;
        last = avg;
        allpass = ap;
        // Overwrites the frame just read; it comes round again one trip through the line later.
        line[pos] = ap;
        pos = (pos + 1) % delay;
        if (i >= delay) s.Data[i - delay] = static_cast<float>(cur * Ramp(i - delay, attack));
    }
    FinishSample(s);
    return s;
}

TSample SynthFm(const TFmRecipe& recipe) {
    TSample s;
    s.Rate = recipe.Rate;
    const size_t body = EvenFrames(recipe.Seconds, recipe.Rate);
    // Without sustain the tone dies away and there is nothing to loop, so LoopSeconds is ignored.
    const size_t loop = recipe.Sustain > 0 ? EvenFrames(recipe.LoopSeconds, recipe.Rate) : 0;
    s.Data.resize(body + loop);
    double pc = 0, pm = 0;
    for (size_t i = 0; i < s.Data.size(); ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        // The modulation settles at 15 % of its starting depth, 0.3 for an Index of 2, so the
        // bright attack mellows but never turns into a bare sine.
        const double index = recipe.Index * (0.15 + 0.85 * std::exp(-t / recipe.IndexDecay));
        const double mod = std::sin(2.0 * Pi * pm) * index;
        double x = std::sin(2.0 * Pi * pc + mod);
        pc += recipe.Frequency / recipe.Rate;
        pm += recipe.Frequency * recipe.Ratio / recipe.Rate;
        // Whole turns can be dropped because both phases are only used inside a sine of 2 * Pi
        // times the phase.
        pc -= std::floor(pc);
        pm -= std::floor(pm);
        const double env = std::min(1.0, t / recipe.Attack) *
                           (recipe.Sustain + (1.0 - recipe.Sustain) * std::exp(-t / recipe.AmpDecay));
        s.Data[i] = static_cast<float>(x * env);
    }
    if (loop != 0) CrossfadeLoop(s, body, body + loop);
    FinishSample(s);
    return s;
}

TSample SynthVowel(const TVowelRecipe& recipe) {
    // Formant centres and bandwidths (Hz) of a, e, i, o, u.
    constexpr double Formants[5][3] = {
        {800, 1150, 2900}, {400, 1700, 2600}, {300, 2200, 3000}, {450, 800, 2830}, {325, 700, 2530}};
    constexpr double Gains[3] = {1.0, 0.5, 0.25};
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    const size_t body = EvenFrames(recipe.Seconds, recipe.Rate);
    const size_t loop = recipe.Looped ? EvenFrames(recipe.LoopSeconds, recipe.Rate) : 0;
    const size_t total = body + loop;
    s.Data.resize(total);
    const int voices = std::max(recipe.Voices, 1);
    std::vector<TOscillator> osc(voices);
    for (int v = 0; v < voices; ++v)
        osc[v].Phase = voices == 1 ? 0.0 : random.Unit();
    TSvf filters[3];
    for (size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        double source = 0;
        for (int v = 0; v < voices; ++v) {
            const double cents =
                voices == 1 ? 0.0 : recipe.DetuneCents * (static_cast<double>(v) / (voices - 1) - 0.5);
            // A slow, small pitch wander per singer keeps the choir alive.
            const double wander = 1.0 + 0.002 * std::sin(2.0 * Pi * (0.7 + 0.23 * v) * t + v);
            // The wander is at most 0.2 %, about 3.5 cents either way, and its speed and starting
            // point differ from singer to singer.
            const double dt = recipe.Frequency * std::pow(2.0, cents / 1200.0) * wander / recipe.Rate;
            source += osc[v].Saw(dt);
            osc[v].Advance(dt);
        }
        source = source / voices + recipe.Breath * random.Bipolar();
        // A looped vowel stays on VowelFrom, as a moving formant would not match at the seam. A
        // one-shot arrives at VowelTo after 60 % of its length: with 1 s, a to i has its first
        // formant at 550 Hz at 0.3 s.
        const double glide =
            recipe.Looped ? 0.0 : std::clamp(t / std::max(recipe.Seconds * 0.6, 1e-3), 0.0, 1.0);
        double x = 0;
        for (int f = 0; f < 3; ++f) {
            const double fc = Formants[recipe.VowelFrom][f] +
                              (Formants[recipe.VowelTo][f] - Formants[recipe.VowelFrom][f]) * glide;
            // The three resonators run side by side on the same source, each with its own state,
            // and their bands are summed. VowelFrom and VowelTo index the table directly, so they
            // must lie in 0..4.
            x += Gains[f] * filters[f].Process(static_cast<float>(source), fc, 0.9, recipe.Rate).Band;
        }
        s.Data[i] = static_cast<float>(x * Envelope(t, recipe.Attack, recipe.Decay, recipe.Sustain));
    }
    if (loop != 0) CrossfadeLoop(s, body, total);
    FinishSample(s);
    return s;
}

TSample SynthCymbal(double rate, double seconds, float decay, uint32_t seed) {
    THatRecipe recipe;
    recipe.Rate = rate;
    recipe.Seconds = seconds;
    recipe.Decay = decay;
    // Mostly noise, 65 % against 35 % squares, and a lower high-pass than the hat's default give a
    // broader wash.
    recipe.Metal = 0.35f;
    recipe.Cutoff = 4000;
    recipe.Seed = seed;
    return SynthHat(recipe);
}

double EndLevelDb(const TSample& sample, double seconds) {
    const std::vector<float>& d = sample.Data;
    // At least one frame and at most the whole sample, so the subtraction in the loop cannot wrap
    // below zero.
    const size_t n = std::min(d.size(), std::max<size_t>(1, static_cast<size_t>(sample.Rate * seconds)));
    float peak = 0, end = 0;
    for (size_t k = 0; k < d.size(); ++k) {
        peak = std::max(peak, std::fabs(d[k]));
        if (k >= d.size() - n) end = std::max(end, std::fabs(d[k]));
    }
    // Catches empty and silent data before the logarithm of zero.
    if (peak <= 0 || end <= 0) return -200.0;
    return 20.0 * std::log10(end / peak);
}

void ReleaseEnd(TSample& sample, double belowDb) {
    // The fade in FinishSample alone may not be enough: 10 ms before the end its gain is still
    // about 0.75, only 2.5 dB down.
    if (sample.LoopLength != 0 || sample.Data.size() < 4 || EndLevelDb(sample) <= -belowDb) return;
    const std::vector<float> original = sample.Data;
    const size_t size = original.size();
    // A raised cosine squared: starts flat (no kink where the release begins) and runs out
    // smoothly to zero at the last frame. Lengthened in steps until the end is quiet enough.
    for (double share = 0.3; share <= 1.0 + 1e-9; share += 0.05) {
        const size_t length =
            std::max<size_t>(2, static_cast<size_t>(std::lround(size * std::min(share, 1.0))));
        // Each attempt starts from the untouched copy; otherwise the releases would multiply.
        sample.Data = original;
        for (size_t i = 0; i < length; ++i) {
            const double u = static_cast<double>(i + 1) / static_cast<double>(length);
            // u is 1 on the last frame, which makes c exactly 0; halfway through, c is 0.5 and the
            // gain 0.25.
            const double c = 0.5 * (1.0 + std::cos(std::numbers::pi * u));
            sample.Data[size - length + i] = static_cast<float>(original[size - length + i] * c * c);
        }
        // If even a release over the whole length misses the target, that last and longest attempt
        // is what remains in the sample.
        if (EndLevelDb(sample) <= -belowDb) return;
    }
}

} // namespace qv::music
