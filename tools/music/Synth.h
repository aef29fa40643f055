// Instrument synthesis for the tracker modules: drums, tonal voices, chords and vowels, all
// deterministic (own random source, no library distributions).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/music/Module.h"

namespace qv::music {

// xorshift32: the same numbers on every platform.
class TRandom {
  public:
    explicit TRandom(uint32_t seed) : FState(seed != 0 ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        return FState;
    }
    float Bipolar() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; } // -1..1
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }          // 0..1
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

  private:
    uint32_t FState;
};

// Topology-preserving state-variable filter; cutoff may change every sample.
class TSvf {
  public:
    struct TOut {
        float Low, Band, High;
    };
    TOut Process(float x, double cutoffHz, double resonance, double rate); // resonance 0..0.97

  private:
    double FIc1 = 0, FIc2 = 0;
};

// Pitch of a MIDI note in Hz for a given concert A.
double MidiHz(double midi, double a4 = 440.0);

enum class TFilter { None, LowPass, BandPass, HighPass };
enum class TLoop { None, Cycle, Crossfade };

// A subtractive voice: mixed oscillators, a swept filter, an attack/decay/sustain envelope.
struct TToneRecipe {
    double Rate = 16574.28;   // Hz, sample rate of the data
    double Frequency = 261.6; // Hz at that rate
    double Seconds = 1.0;     // length of the rendered body before looping
    float Saw = 1, Square = 0, Triangle = 0, Sine = 0, Noise = 0; // oscillator levels
    float PulseWidth = 0.5f;                                      // 0.05..0.95
    float PulseSweep = 0.0f;   // pulse width change per second (one-shots only)
    float Sub = 0;             // square one octave down
    int Voices = 1;            // unison voices
    float DetuneCents = 0;     // spread of the unison voices, total
    float DriftCents = 0;      // each unison voice's slow pitch wander, a chorus (loops crossfaded)
    float PulseLfoHz = 0;      // pulse width wobble: rate (Hz) and depth (width units), a slow
    float PulseLfoDepth = 0;   // shimmer on held notes
    bool CentredPulse = false; // the pulse's own offset (2 * width - 1) taken out as its width moves,
                               // so a swept or wobbling pulse carries no slow drift of its centre
    TFilter Filter = TFilter::None;
    float CutoffStart = 8000, CutoffEnd = 8000;          // Hz
    float CutoffTime = 0.1f;                             // s, exponential glide from start to end
    float Resonance = 0;                                 // 0..0.95
    float Drive = 0;                                     // 0..1 soft saturation before the envelope
    float Attack = 0.003f, Decay = 0.2f, Sustain = 1.0f; // s, s, 0..1
    TLoop Loop = TLoop::None;
    double LoopSeconds = 0.5; // crossfade loop length
    uint32_t Seed = 1;
};

// Renders the voice into a sample (rate, data, loop); the caller sets name, root and volume.
TSample SynthTone(const TToneRecipe& recipe);
// Several voices of one recipe summed, each at Frequency * 2^(interval/12), crossfade-looped when the
// recipe loops: chord samples.
TSample SynthChord(TToneRecipe recipe, const std::vector<int>& intervals);

struct TKickRecipe {
    double Rate = 16574.28;
    double Seconds = 0.35;
    float StartHz = 180, EndHz = 48; // pitch glide
    float PitchDecay = 0.03f;        // s
    float AmpDecay = 0.16f;          // s
    float Click = 0.3f;              // 0..1
    float Drive = 0.4f;              // 0..1
    float Tone = 3500;               // Hz, low-pass on the driven drum
    uint32_t Seed = 7;
};
TSample SynthKick(const TKickRecipe& recipe);

struct TSnareRecipe {
    double Rate = 16574.28;
    double Seconds = 0.25;
    float ToneHz = 190;       // Hz, body pitch
    float ToneDecay = 0.05f;  // s
    float NoiseDecay = 0.12f; // s
    float NoiseLevel = 0.8f;  // 0..1
    float NoiseCutoff = 1800; // Hz, high-pass on the noise
    bool Clap = false;        // three fast re-triggers of the noise before the tail
    uint32_t Seed = 11;
};
TSample SynthSnare(const TSnareRecipe& recipe);

struct THatRecipe {
    double Rate = 27874.0;
    double Seconds = 0.09;
    float Decay = 0.03f; // s
    float Metal = 0.5f;  // 0..1 share of the six-square metallic cluster against noise
    float Cutoff = 7000; // Hz, high-pass
    uint32_t Seed = 13;
};
TSample SynthHat(const THatRecipe& recipe);

// Karplus-Strong string: decays by itself, never loops.
struct TPluckRecipe {
    double Rate = 16574.28;
    double Frequency = 261.6;
    double Seconds = 0.8;
    float Brightness = 0.5f; // 0..1 of the excitation's high end
    float Damping = 0.996f;  // loop gain per period
    uint32_t Seed = 17;
};
TSample SynthPluck(const TPluckRecipe& recipe);

// Two-operator FM: electric pianos and bells.
struct TFmRecipe {
    double Rate = 16574.28;
    double Frequency = 261.6;
    double Seconds = 1.2;
    float Ratio = 1.0f;      // modulator to carrier frequency
    float Index = 2.0f;      // modulation index at the attack
    float IndexDecay = 0.3f; // s
    float AmpDecay = 0.8f;   // s
    float Attack = 0.002f;   // s
    float Sustain = 0.0f;    // 0..1; non-zero sustains and crossfade-loops the tail
    double LoopSeconds = 0.4;
};
TSample SynthFm(const TFmRecipe& recipe);

// A sung vowel: a pulse train through three formant resonators, crossfade-looped, or a one-shot
// syllable gliding from the first vowel to the second.
struct TVowelRecipe {
    double Rate = 16574.28;
    double Frequency = 220;
    double Seconds = 1.0;
    int VowelFrom = 0, VowelTo = 0;                     // 0 a, 1 e, 2 i, 3 o, 4 u
    float Breath = 0.1f;                                // 0..1 noise in the source
    int Voices = 1;                                     // choir: detuned singers
    float DetuneCents = 0;                              // spread of the singers, total
    float Attack = 0.02f, Decay = 0.3f, Sustain = 1.0f; // s, s, 0..1
    bool Looped = true;
    double LoopSeconds = 0.5;
    uint32_t Seed = 19;
};
TSample SynthVowel(const TVowelRecipe& recipe);

// Noise cymbal, one-shot.
TSample SynthCymbal(double rate, double seconds, float decay, uint32_t seed);

// The loudest of a sample's last `seconds` against its peak, in dB (-200 for a silent end or
// sample).
double EndLevelDb(const TSample& sample, double seconds = 0.010);
// A one-shot that stops while it still sounds chokes long notes with a click: a release shaped
// into its last part (at least 30 % of it, longer where needed) brings its last 10 ms `belowDb`
// under its peak, within the same length. A looped sample, or one that already ends that quietly,
// is left alone.
void ReleaseEnd(TSample& sample, double belowDb = 40.0);

} // namespace qv::music
