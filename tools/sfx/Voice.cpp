// The spoken effect: a source-filter formant voice saying "commodore rules" in a stone vault.
//
// A glottal pulse train (with a pitch contour) and a noise source drive a cascade of formant
// resonators with a nasal pole-zero pair; bursts and fricatives go through a parallel noise branch.
// Every parameter follows a track of per-phoneme targets joined by smooth transitions. A feedback
// delay network then adds the long reverberation that fills the effect's length.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/sfx/Dsp.h"
#include "tools/sfx/Effects.h"

namespace qv {
namespace {

// Targets of one phoneme (or part of one: closure, burst, aspiration).
struct TSegment {
    const char* Label;
    double Ms;             // duration at natural speed
    double F1, F2, F3, F4; // formant frequencies, Hz
    double B1, B2, B3;     // formant bandwidths, Hz
    double Av;             // voicing, dB (60 = full, 0 = off)
    double Ah;             // aspiration noise into the vocal tract, dB
    double Af;             // frication noise through the parallel branch, dB
    double Fc;             // centre of the frication band, Hz
    double Fnz;            // nasal zero, Hz: 270 cancels the 270 Hz nasal pole; near F1 it leaves the murmur
    double EdgeMs;         // how long the sources take to change at the segment's start
    double GlideMs;        // how long the formants take to move there: short at nasals and stops
    double F0;             // pitch at the segment's middle, Hz; the contour joins these smoothly
};

// American-style "COM-mo-dore ... RULES", slowed to a deliberate robot announcer's pace. The stop
// closures hold the formant loci that the neighbouring vowels glide from and to.
// clang-format off
constexpr TSegment Phrase[] = {
    // label  ms   F1    F2    F3    F4   B1   B2   B3  Av  Ah  Af    Fc  Fnz  edge  glide   F0
    {"-",    220, 500, 1500, 2500, 3400,  80, 120, 160,  0,  0,  0, 3000, 270,   10,    20, 112},
    {"k",     80, 350, 1500, 2300, 3400, 100, 150, 200,  0,  0,  0, 1700, 270,   12,    20, 112}, // velar closure
    {"k+",    18, 350, 1500, 2300, 3400, 100, 150, 200,  0, 48, 64, 1700, 270,    1,    20, 112}, // release burst
    {"kh",    50, 500, 1450, 2350, 3400, 400, 200, 250,  0, 55, 44, 1700, 270,    2,    20, 115}, // aspiration
    {"a",    200, 760, 1180, 2550, 3500,  90, 100, 140, 60, 28,  0, 3000, 270,    6,    50, 127},
    {"m",     85, 480, 1270, 2130, 3300,  40, 200, 200, 58,  0,  0, 3000, 450,   10,    20, 112},
    {"@",     70, 520, 1350, 2450, 3400,  90, 110, 160, 56, 28,  0, 3000, 270,   10,    25, 102},
    {"d",     55, 250, 1750, 2700, 3500, 120, 200, 250, 38,  0,  0, 4200, 270,   10,    25, 104}, // closure, voice bar
    {"d+",    10, 300, 1750, 2700, 3500, 120, 200, 250, 30, 44, 56, 4200, 270,    1,    20, 106},
    {"o",    200, 590,  880, 2450, 3400,  90,  90, 140, 60, 28,  0, 3000, 270,    5,    35, 111},
    {"r",    150, 450, 1150, 1600, 3200,  90, 110, 120, 57, 26,  0, 3000, 270,   20,    60,  95},
    {"-",    240, 450, 1150, 1600, 3200,  90, 110, 120,  0,  0,  0, 3000, 270,   45,    20,  95}, // pause between words
    {"r",     95, 340, 1050, 1450, 3100,  90, 110, 120, 54, 26,  0, 3000, 270,   25,    40, 112},
    {"u",    240, 310,  850, 2250, 3300,  80,  90, 140, 62, 28,  0, 3000, 270,   20,    60, 136},
    {"l",    120, 360,  850, 2700, 3400,  80, 150, 200, 55,  0,  0, 3000, 270,   15,    30, 110},
    {"z",    170, 280, 1500, 2600, 3500, 100, 200, 250, 46,  0, 45, 5200, 270,   20,    30,  88},
    {"-",    100, 280, 1500, 2600, 3500, 100, 200, 250,  0,  0,  0, 5200, 270,   50,    20,  80},
};
// clang-format on

constexpr double Slowness = 1.25;   // stretch of every segment but the bursts
constexpr double VoiceScale = 14.0; // brings a full-voiced vowel to the level of full noise

// A per-sample track through the segment targets, with a raised-cosine step at each boundary.
class TTrack {
  public:
    struct TStep {
        double Time;  // s, centre of the step
        double Width; // s
        double Delta; // change of the value
    };
    double Start = 0.0;
    std::vector<TStep> Steps;
    double At(double t) const {
        double v = Start;
        for (const TStep& s : Steps) {
            if (t >= s.Time + 0.5 * s.Width) {
                v += s.Delta;
            } else if (t > s.Time - 0.5 * s.Width) {
                v += s.Delta * SmoothStep((t - s.Time) / s.Width + 0.5);
            } else {
                break;
            }
        }
        return v;
    }
};

enum TParam { PF1, PF2, PF3, PF4, PB1, PB2, PB3, PAv, PAh, PAf, PFc, PFnz, ParamCount };

double SegmentValue(const TSegment& s, int p) {
    switch (p) {
    case PF1:
        return s.F1;
    case PF2:
        return s.F2;
    case PF3:
        return s.F3;
    case PF4:
        return s.F4;
    case PB1:
        return s.B1;
    case PB2:
        return s.B2;
    case PB3:
        return s.B3;
    case PAv:
        return s.Av;
    case PAh:
        return s.Ah;
    case PAf:
        return s.Af;
    case PFc:
        return s.Fc;
    default:
        return s.Fnz;
    }
}

double SegmentSeconds(const TSegment& s) {
    return (s.Ms < 20.0 ? s.Ms : s.Ms * Slowness) / 1000.0;
}

std::array<TTrack, ParamCount> BuildTracks() {
    std::array<TTrack, ParamCount> tracks;
    for (int p = 0; p < ParamCount; ++p)
        tracks[p].Start = SegmentValue(Phrase[0], p);
    double boundary = 0.0;
    for (size_t i = 1; i < std::size(Phrase); ++i) {
        boundary += SegmentSeconds(Phrase[i - 1]);
        for (int p = 0; p < ParamCount; ++p) {
            const double delta = SegmentValue(Phrase[i], p) - SegmentValue(Phrase[i - 1], p);
            if (delta == 0.0) continue;
            const bool formant = p <= PB3;
            const double width = (formant ? Phrase[i].GlideMs : Phrase[i].EdgeMs) / 1000.0;
            tracks[p].Steps.push_back({boundary, width, delta});
        }
    }
    return tracks;
}

// The pitch contour through the segments' middles: a rise on "COM", a step down over "dore", a high
// nuclear accent on "RULES" falling to a low, final end.
class TPitchContour {
  public:
    TPitchContour() {
        double start = 0.0;
        for (const TSegment& s : Phrase) {
            Points.push_back({start + 0.5 * SegmentSeconds(s), s.F0});
            start += SegmentSeconds(s);
        }
    }
    double At(double t) const {
        if (t <= Points.front().Time) return Points.front().Hz;
        for (size_t i = 1; i < Points.size(); ++i)
            if (t < Points[i].Time) {
                const double u = (t - Points[i - 1].Time) / (Points[i].Time - Points[i - 1].Time);
                return Points[i - 1].Hz + (Points[i].Hz - Points[i - 1].Hz) * SmoothStep(u);
            }
        return Points.back().Hz;
    }

  private:
    struct TPoint {
        double Time; // s
        double Hz;
    };
    std::vector<TPoint> Points;
};

// Glottal flow over one period (phase 0..1): a Rosenberg pulse, opening in 40 %, closing in 7 %;
// the abrupt closure is what gives the voice its upper harmonics.
double GlottalFlow(double phase) {
    constexpr double Opening = 0.40, Closing = 0.07;
    if (phase < Opening) return 0.5 - 0.5 * std::cos(std::numbers::pi * phase / Opening);
    if (phase < Opening + Closing) return std::cos(0.5 * std::numbers::pi * (phase - Opening) / Closing);
    return 0.0;
}

double SourceGain(double db) {
    return db < 1.0 ? 0.0 : DbToGain(db - 60.0);
}

} // namespace

std::vector<float> SpeakPhrase(size_t n, double rate) {
    const auto tracks = BuildTracks();
    const TPitchContour pitch;
    std::vector<float> out(n, 0.0f);
    TRandom rng(0xC0DE64u);
    TResonator f1, f2, f3, f4, f5, f6, f7, nasalPole;
    TAntiResonator nasalZero;
    TSvf frication, fricationTwo;
    TDcBlocker dcBlock;
    dcBlock.SetCutoff(50.0, rate);
    // Fixed upper poles of the tract: without them everything above the fourth formant dies away.
    f5.Set(4500.0, 250.0, rate);
    f6.Set(5600.0, 400.0, rate);
    f7.Set(6800.0, 500.0, rate);
    nasalPole.Set(270.0, 100.0, rate);
    double phase = 0.0, lastFlow = 0.0, lastTract = 0.0;
    double end = 0.0;
    for (const TSegment& s : Phrase)
        end += SegmentSeconds(s);
    const size_t speechSamples = std::min(n, static_cast<size_t>(end * rate));
    for (size_t i = 0; i < speechSamples; ++i) {
        const double t = i / rate;
        const double f0 = pitch.At(t);
        phase += f0 / rate;
        if (phase >= 1.0) phase -= 1.0;
        const double flow = GlottalFlow(phase);
        const double voicing = (flow - lastFlow) * VoiceScale * SourceGain(tracks[PAv].At(t));
        lastFlow = flow;
        // Aspiration is stronger while the glottis is open, as breath noise is.
        const double breath = rng.Gauss() * SourceGain(tracks[PAh].At(t)) * (0.6 + 0.4 * flow);
        f1.Set(tracks[PF1].At(t), tracks[PB1].At(t), rate);
        f2.Set(tracks[PF2].At(t), tracks[PB2].At(t), rate);
        f3.Set(tracks[PF3].At(t), tracks[PB3].At(t), rate);
        f4.Set(tracks[PF4].At(t), 200.0, rate);
        nasalZero.Set(tracks[PFnz].At(t), 100.0, rate);
        double v = voicing + breath;
        v = nasalZero.Process(nasalPole.Process(v));
        v = f1.Process(f2.Process(f3.Process(f4.Process(f5.Process(f6.Process(f7.Process(v)))))));
        // A gentle lift of the upper formants: without it the vowels sound muffled.
        const double bright = v - 0.5 * lastTract;
        lastTract = v;
        const double fc = tracks[PFc].At(t);
        const double q = 1.6;
        frication.Set(fc, q, rate);
        fricationTwo.Set(fc, q, rate);
        const double band = fricationTwo.Process(frication.Process(rng.Gauss()).Band / q).Band / q;
        const double hiss = band * SourceGain(tracks[PAf].At(t));
        out[i] = static_cast<float>(dcBlock.Process(bright + hiss));
    }
    return out;
}

namespace {

// Eight-line feedback delay network with a Hadamard mix and damped loops: a large stone vault. Its
// return is ducked under the voice (held down while a word sounds, swelling as it ends), so the long
// decay fills the effect's length without smearing the consonants.
std::vector<float> AddVault(const std::vector<float>& dry, double rate) {
    constexpr std::array<size_t, 8> Lengths{1123, 1277, 1423, 1567, 1709, 1861, 2003, 2153}; // samples
    constexpr double DecaySeconds = 3.8; // time to fall by 60 dB
    constexpr double PreDelay = 0.022;   // s
    constexpr double Wet = 0.4;
    constexpr double Ducking = 0.8; // share of the return removed while the voice is loud
    std::array<std::vector<double>, 8> lines;
    std::array<size_t, 8> cursor{};
    std::array<double, 8> gain{};
    std::array<TOnePole, 8> damping;
    for (size_t k = 0; k < 8; ++k) {
        lines[k].assign(Lengths[k], 0.0);
        gain[k] = std::pow(10.0, -3.0 * Lengths[k] / (DecaySeconds * rate));
        damping[k].SetCutoff(4200.0, rate);
    }
    const size_t preDelay = static_cast<size_t>(PreDelay * rate);
    double dryPeak = 1e-9;
    for (float v : dry)
        dryPeak = std::max(dryPeak, static_cast<double>(std::abs(v)));
    const double attack = std::exp(-1.0 / (0.005 * rate)), release = std::exp(-1.0 / (0.25 * rate));
    double envelope = 0.0;
    std::vector<float> out(dry.size());
    for (size_t i = 0; i < dry.size(); ++i) {
        const double in = i >= preDelay ? dry[i - preDelay] : 0.0;
        std::array<double, 8> tap{};
        double wet = 0.0;
        for (size_t k = 0; k < 8; ++k) {
            tap[k] = damping[k].Process(lines[k][cursor[k]]) * gain[k];
            wet += (k & 1) ? -tap[k] : tap[k];
        }
        // Fast Walsh-Hadamard transform, scaled to stay orthogonal.
        for (size_t h = 1; h < 8; h <<= 1)
            for (size_t a = 0; a < 8; a += h << 1)
                for (size_t b = a; b < a + h; ++b) {
                    const double x = tap[b], y = tap[b + h];
                    tap[b] = x + y;
                    tap[b + h] = x - y;
                }
        for (size_t k = 0; k < 8; ++k) {
            lines[k][cursor[k]] = tap[k] * 0.35355339 + ((k & 2) ? -in : in);
            if (++cursor[k] == Lengths[k]) cursor[k] = 0;
        }
        const double level = std::abs(dry[i]) / dryPeak;
        envelope = level > envelope ? attack * envelope + (1.0 - attack) * level : release * envelope;
        const double duck = 1.0 - Ducking * std::min(1.0, envelope * 3.0);
        out[i] = static_cast<float>(dry[i] + Wet * duck * wet * 0.35355339);
    }
    return out;
}

// A tape echo of the phrase: each repeat later by Delay, quieter by Feedback and duller, so the
// last word answers itself a few times into the vault.
std::vector<float> AddEcho(const std::vector<float>& dry, double rate) {
    constexpr double Delay = 0.43;   // s
    constexpr double Feedback = 0.5; // each repeat 6 dB below the one before
    constexpr double Send = 0.55;    // the first repeat against the voice
    const size_t delay = static_cast<size_t>(Delay * rate);
    std::vector<double> loop(dry.size(), 0.0);
    TOnePole dull;
    dull.SetCutoff(2600.0, rate);
    TDcBlocker thin;
    thin.SetCutoff(180.0, rate);
    std::vector<float> out(dry.size());
    for (size_t i = 0; i < dry.size(); ++i) {
        const double back = i >= delay ? loop[i - delay] : 0.0;
        loop[i] = thin.Process(dull.Process(dry[i] + Feedback * back));
        out[i] = static_cast<float>(dry[i] + Send * back);
    }
    return out;
}

// Under the last word a chord of four pulse voices comes in, the way the sound chip plays a pad:
// each voice a little detuned, its pulse width sweeping slowly, all through a low-pass that
// closes as the chord fades. It swells for a second and then dies away over the rest of the
// effect, reaching its end as the picture moves on.
std::vector<float> AddChord(std::vector<float> x, double rate) {
    constexpr std::array<double, 4> Notes{146.83, 220.0, 293.66, 369.99}; // D3 A3 D4 F#4, Hz
    constexpr double Start = 2.15, Swell = 1.1;                           // s
    constexpr double Level = 0.22; // against the voice's loudest moments
    const size_t first = static_cast<size_t>(Start * rate);
    const double total = x.size() / rate;
    std::array<double, 4> phase{};
    TSvf lowPass;
    for (size_t i = first; i < x.size(); ++i) {
        const double t = i / rate - Start;
        const double rest = (total - Start - Swell);
        const double envelope = t < Swell ? SmoothStep(t / Swell)
                                          : std::pow(10.0, -0.7 * (t - Swell) / rest); // -14 dB to the end
        double v = 0.0;
        for (size_t k = 0; k < Notes.size(); ++k) {
            const double freq = Notes[k] * (1.0 + (k & 1 ? 0.0021 : -0.0017));
            const double dt = freq / rate;
            const double width = 0.5 + 0.32 * std::sin(TwoPi * (0.23 + 0.07 * k) * t + k);
            double p = (phase[k] < width ? 1.0 : -1.0) + PolyBlep(phase[k], dt);
            double falling = phase[k] - width;
            if (falling < 0.0) falling += 1.0;
            p -= PolyBlep(falling, dt);
            v += p;
            phase[k] += dt;
            if (phase[k] >= 1.0) phase[k] -= 1.0;
        }
        lowPass.Set(500.0 + 2300.0 * envelope, 1.4, rate);
        x[i] += static_cast<float>(Level * envelope * lowPass.Process(v * 0.25).Low);
    }
    return x;
}

} // namespace

std::vector<float> SynthCommodore(const TEffect& effect) {
    const double rate = effect.Format.Rate;
    auto speech = SpeakPhrase(effect.Samples, rate);
    double peak = 1e-9;
    for (float v : speech)
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    for (float& v : speech)
        v = static_cast<float>(v / peak);
    auto x = AddVault(AddChord(AddEcho(speech, rate), rate), rate);
    // Speech a little above the quiet opening of the first tune it is heard over, not a shout over it.
    MasterEffect(x, effect.Format.Rate, 5.0, 350.0, -9.0);
    return x;
}

} // namespace qv
