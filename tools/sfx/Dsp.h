// Small deterministic signal-processing parts shared by the effect generators.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/common/PolyBlep.h"

namespace qv {

inline constexpr double TwoPi = 2.0 * std::numbers::pi;

// Deterministic pseudo-random source (xorshift64*): the same stream on every platform and run.
class TRandom {
  public:
    explicit TRandom(uint64_t seed) : State(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t Next() {
        State ^= State >> 12;
        State ^= State << 25;
        State ^= State >> 27;
        return static_cast<uint32_t>((State * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // 0..n-1; n must be positive.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(Next()) * n) >> 32); }
    // Uniform in -1..1.
    double Bipolar() { return Next() * (2.0 / 4294967296.0) - 1.0; }
    // Roughly Gaussian, unit variance (sum of four uniforms): cheap, bounded and smooth enough for noise.
    double Gauss() { return (Bipolar() + Bipolar() + Bipolar() + Bipolar()) * 0.8660254; }

  private:
    uint64_t State;
};

// Two-pole resonator with unity gain at 0 Hz; frequency and bandwidth may change every sample.
class TResonator {
  public:
    void Set(double freq, double bandwidth, double rate) {
        const double r = std::exp(-std::numbers::pi * bandwidth / rate);
        C = -r * r;
        B = 2.0 * r * std::cos(TwoPi * freq / rate);
        A = 1.0 - B - C;
    }
    double Process(double x) {
        const double y = A * x + B * Y1 + C * Y2;
        Y2 = Y1;
        Y1 = y;
        return y;
    }

  private:
    double A = 1.0, B = 0.0, C = 0.0;
    double Y1 = 0.0, Y2 = 0.0;
};

// The inverse of TResonator: a pair of zeros, unity gain at 0 Hz.
class TAntiResonator {
  public:
    void Set(double freq, double bandwidth, double rate) {
        const double r = std::exp(-std::numbers::pi * bandwidth / rate);
        const double c = -r * r;
        const double b = 2.0 * r * std::cos(TwoPi * freq / rate);
        const double a = 1.0 - b - c;
        A = 1.0 / a;
        B = -b / a;
        C = -c / a;
    }
    double Process(double x) {
        const double y = A * x + B * X1 + C * X2;
        X2 = X1;
        X1 = x;
        return y;
    }

  private:
    double A = 1.0, B = 0.0, C = 0.0;
    double X1 = 0.0, X2 = 0.0;
};

// State-variable filter (trapezoidal integrators): stable while its cutoff sweeps, up to just below Nyquist.
class TSvf {
  public:
    struct TOut {
        double Low, Band, High;
    };
    void Set(double cutoff, double q, double rate) {
        G = std::tan(std::numbers::pi * cutoff / rate);
        K = 1.0 / q;
        A1 = 1.0 / (1.0 + G * (G + K));
    }
    TOut Process(double x) {
        const double v3 = x - Ic2;
        const double v1 = A1 * (Ic1 + G * v3);
        const double v2 = Ic2 + G * v1;
        Ic1 = 2.0 * v1 - Ic1;
        Ic2 = 2.0 * v2 - Ic2;
        return {v2, v1, x - K * v1 - v2};
    }

  private:
    double G = 0.0, K = 1.0, A1 = 1.0;
    double Ic1 = 0.0, Ic2 = 0.0;
};

// One-pole low-pass; Coefficient 0..1 is the share of the new input per sample.
class TOnePole {
  public:
    void SetCutoff(double cutoff, double rate) { Coefficient = 1.0 - std::exp(-TwoPi * cutoff / rate); }
    double Process(double x) { return State += Coefficient * (x - State); }

  private:
    double Coefficient = 1.0;
    double State = 0.0;
};

// First-order high-pass that removes DC and sub-audible drift.
class TDcBlocker {
  public:
    void SetCutoff(double cutoff, double rate) { R = std::exp(-TwoPi * cutoff / rate); }
    double Process(double x) {
        const double y = x - X1 + R * Y1;
        X1 = x;
        Y1 = y;
        return y;
    }

  private:
    double R = 0.995;
    double X1 = 0.0, Y1 = 0.0;
};

// Smooth step from 0 (u <= 0) to 1 (u >= 1), raised-cosine shaped.
inline double SmoothStep(double u) {
    if (u <= 0.0) return 0.0;
    if (u >= 1.0) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * u);
}

inline double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// Raised-cosine fade over the first fadeIn and last fadeOut samples; the first and last samples become 0.
void FadeEdges(std::vector<float>& x, size_t fadeIn, size_t fadeOut);
// Removes the mean by subtracting a scaled Hann window, so the signal's ends are left untouched.
void RemoveDc(std::vector<float>& x);
// Scales the signal so its largest magnitude is peak (0..1).
void NormalisePeak(std::vector<float>& x, double peak);
// The finishing chain of every effect: edge fades (ms), no DC, peak at peakDb (dBFS).
void MasterEffect(std::vector<float>& x, uint32_t rate, double fadeInMs, double fadeOutMs, double peakDb);

} // namespace qv
