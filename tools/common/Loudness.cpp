// K-weighting by the two biquads of the broadcast loudness meter, designed for the given rate,
// energies kept per 100 ms so blocks of any multiple of 100 ms come from sums.
#include "tools/common/Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Measures interleaved stereo audio: loudness in LUFS, true peak in dB, sample-to-sample steps and
// silent runs. For loudness, samples pass through the K-weighting filters into energies per 100 ms
// piece, the pieces are summed into overlapping blocks, and the blocks are either turned into
// decibels one by one or gated and averaged. Blocks stay mean squares until the last moment,
// because averages must be taken over energy and not over decibels. The peak, step and silence
// measures read the raw samples instead. Nothing is kept between calls except the interpolation
// kernel of the peak measure.
struct TBiquad {
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
    double Z1 = 0, Z2 = 0;
    double Process(double x) {
        const double y = B0 * x + Z1;
        // Z1 must take the old Z2 before the next line overwrites it, so these two updates cannot
        // be swapped.
        Z1 = B1 * x - A1 * y + Z2;
        Z2 = B2 * x - A2 * y;
        return y;
    }
};

// The meter's high shelf (+4 dB above about 1.7 kHz) and its high pass at about 38 Hz.
std::array<TBiquad, 2> KWeighting(int32_t rate) {
    std::array<TBiquad, 2> f;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        // The tangent prewarps the corner frequency for the bilinear transform, so the analogue
        // corner lands on f0 at whatever rate is given.
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        f[0].B0 = (vh + vb * k / q + k * k) / a0;
        f[0].B1 = 2.0 * (k * k - vh) / a0;
        f[0].B2 = (vh - vb * k / q + k * k) / a0;
        f[0].A1 = 2.0 * (k * k - 1.0) / a0;
        f[0].A2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        // The numerator 1, -2, 1 puts both zeros at 0 Hz, so a constant offset adds no loudness
        // once the filter has settled.
        f[1].B0 = 1.0;
        f[1].B1 = -2.0;
        f[1].B2 = 1.0;
        f[1].A1 = 2.0 * (k * k - 1.0) / a0;
        f[1].A2 = (1.0 - k / q + k * k) / a0;
    }
    return f;
}

// Sum of K-weighted squares of the chosen channels over each 100 ms piece (the last piece partial
// pieces dropped), and the piece length in frames.
std::vector<double> PieceEnergies(const float* stereo, size_t frames, int32_t rate, TChannels channels,
                                  size_t& pieceFrames) {
    pieceFrames = static_cast<size_t>(std::max(1, rate / 10));
    // Each channel has its own pair of filters, whose state runs on across piece borders;
    // restarting them per piece would add a transient to every piece.
    std::array<std::array<TBiquad, 2>, 2> filters{KWeighting(rate), KWeighting(rate)};
    std::vector<double> energies(frames / pieceFrames, 0.0);
    for (size_t i = 0; i < energies.size() * pieceFrames; ++i) {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c) {
            if ((channels == TChannels::Left && c == 1) || (channels == TChannels::Right && c == 0)) continue;
            double v = stereo[2 * i + c];
            v = filters[c][1].Process(filters[c][0].Process(v));
            sum += v * v;
        }
        energies[i / pieceFrames] += sum;
    }
    return energies;
}

double LufsOfMeanSquare(double meanSquare) {
    // Silence has no logarithm, so it gets SilentDb. A mean square of 1.0 gives -0.691 LUFS.
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : SilentDb;
}

// Mean squares of blocks of `span` pieces every `hop` pieces.
std::vector<double> BlockMeanSquares(const std::vector<double>& energies, size_t pieceFrames, size_t span,
                                     size_t hop) {
    std::vector<double> blocks;
    // A hop of 0 would never advance the loop below.
    if (span == 0 || hop == 0) return blocks;
    // Only whole blocks count: 10 pieces with a span of 4 and a hop of 1 give 7 blocks, starting
    // at pieces 0 to 6.
    for (size_t first = 0; first + span <= energies.size(); first += hop) {
        double sum = 0.0;
        for (size_t i = first; i < first + span; ++i)
            sum += energies[i];
        // Divided by frames but not by channels, so the same signal in both channels reads about 3
        // dB louder than in one.
        blocks.push_back(sum / static_cast<double>(span * pieceFrames));
    }
    return blocks;
}

size_t Pieces(double seconds) {
    // Rounds to whole 100 ms pieces: 0.4 s is 4 pieces, while anything under 0.05 s becomes 0 and
    // yields no blocks.
    return static_cast<size_t>(std::lround(seconds * 10.0));
}

std::vector<double> Blocks(const float* stereo, size_t frames, int32_t rate, double blockSeconds,
                           double hopSeconds, TChannels channels) {
    size_t pieceFrames = 0;
    const auto energies = PieceEnergies(stereo, frames, rate, channels, pieceFrames);
    return BlockMeanSquares(energies, pieceFrames, Pieces(blockSeconds), Pieces(hopSeconds));
}

// The loudness of the mean of the blocks above the absolute gate (-70 LUFS) and above `gate`;
// false when no block is.
bool GatedMean(const std::vector<double>& blocks, double gate, double& lufs) {
    double sum = 0.0;
    size_t count = 0;
    for (double b : blocks)
        if (LufsOfMeanSquare(b) > -70.0 && LufsOfMeanSquare(b) > gate) {
            sum += b;
            ++count;
        }
    if (count == 0) return false;
    lufs = LufsOfMeanSquare(sum / count);
    return true;
}

// Gates twice: the mean of the blocks above -70 LUFS sets the second threshold. With a first mean
// of -20 and a relative gate of -10, only blocks above -30 enter the result.
double GatedLoudness(const std::vector<double>& blocks, double relativeGate) {
    double ungated = 0.0, gated = 0.0;
    if (!GatedMean(blocks, -70.0, ungated)) return SilentDb;
    return GatedMean(blocks, ungated + relativeGate, gated) ? gated : SilentDb;
}

} // namespace

std::vector<double> BlockLoudness(const float* stereo, size_t frames, int32_t rate, double blockSeconds,
                                  double hopSeconds, TChannels channels) {
    auto blocks = Blocks(stereo, frames, rate, blockSeconds, hopSeconds, channels);
    for (double& b : blocks)
        b = LufsOfMeanSquare(b);
    return blocks;
}

// Blocks of 400 ms start every 100 ms, so input shorter than 0.4 s has no block and gives
// SilentDb.
double IntegratedLoudness(const float* stereo, size_t frames, int32_t rate, TChannels channels) {
    return GatedLoudness(Blocks(stereo, frames, rate, 0.4, 0.1, channels), -10.0);
}

// The spread between the 10th and 95th percentiles of the gated 3 s blocks, so short extremes at
// either end don't widen it.
double LoudnessRange(const float* stereo, size_t frames, int32_t rate) {
    const auto blocks = Blocks(stereo, frames, rate, 3.0, 0.1, TChannels::Both);
    double ungated = 0.0;
    if (!GatedMean(blocks, -70.0, ungated)) return 0.0;
    const double gate = ungated - 20.0;
    std::vector<double> kept;
    for (double b : blocks) {
        const double l = LufsOfMeanSquare(b);
        if (l > -70.0 && l > gate) kept.push_back(l);
    }
    if (kept.empty()) return 0.0;
    std::sort(kept.begin(), kept.end());
    // Nearest rank: with 101 kept values, 0.95 picks index 95 and 0.10 index 10. The list must not
    // be empty here, or size() - 1 would wrap around.
    auto at = [&](double q) { return kept[static_cast<size_t>(std::lround(q * (kept.size() - 1)))]; };
    return at(0.95) - at(0.10);
}

double MaxMomentary(const float* stereo, size_t frames, int32_t rate) {
    const auto b = BlockLoudness(stereo, frames, rate, 0.4, 0.1);
    return b.empty() ? SilentDb : *std::max_element(b.begin(), b.end());
}

double MaxShortTerm(const float* stereo, size_t frames, int32_t rate) {
    const auto b = BlockLoudness(stereo, frames, rate, 3.0, 0.1);
    return b.empty() ? SilentDb : *std::max_element(b.begin(), b.end());
}

double TruePeakDb(const float* stereo, size_t frames) {
    // Polyphase interpolator: a Hann-windowed sinc of 48 taps per phase.
    constexpr int Phases = 4, Taps = 48;
    static const auto kernel = [] {
        std::array<std::array<double, Taps>, Phases> k{};
        for (int p = 0; p < Phases; ++p)
            for (int t = 0; t < Taps; ++t) {
                // Phase p evaluates the signal p / 4 of a sample after frame i; x is the distance
                // from that point to the sample tap t weighs.
                const double x = (t - Taps / 2) + static_cast<double>(p) / Phases; // in input samples
                const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (Taps / 2 + 1));
                k[p][t] = sinc * w;
            }
        return k;
    }();
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i) {
            peak = std::max(peak, static_cast<double>(std::abs(stereo[2 * i + c])));
            // Phase 0 falls on the sample itself, already taken above.
            for (int p = 1; p < Phases; ++p) {
                double sum = 0.0;
                for (int t = 0; t < Taps; ++t) {
                    // Tap t weighs the input sample at offset Taps / 2 - t from i.
                    const ptrdiff_t j = static_cast<ptrdiff_t>(i) + Taps / 2 - t;
                    // Samples beyond either end count as zero; j is signed so that positions
                    // before the start can be told apart.
                    if (j >= 0 && static_cast<size_t>(j) < frames) sum += kernel[p][t] * stereo[2 * j + c];
                }
                peak = std::max(peak, std::abs(sum));
            }
        }
    return peak > 0.0 ? 20.0 * std::log10(peak) : SilentDb;
}

float LargestStep(const float* stereo, size_t frames) {
    float largest = 0.0f;
    for (size_t i = 1; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            largest = std::max(largest, std::abs(stereo[2 * i + c] - stereo[2 * (i - 1) + c]));
    return largest;
}

float StepQuantile(const float* stereo, size_t frames, double q) {
    // A fine histogram over 0 .. 2 in place of sorting millions of steps.
    constexpr size_t Bins = 1u << 16;
    constexpr float Top = 2.0f;
    std::vector<uint64_t> histogram(Bins, 0);
    uint64_t total = 0;
    for (size_t i = 1; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            const float step = std::abs(stereo[2 * i + c] - stereo[2 * (i - 1) + c]);
            // A step of exactly 2 would index one past the end, so it and larger ones share the
            // last bin.
            ++histogram[std::min(Bins - 1, static_cast<size_t>(step / Top * Bins))];
            ++total;
        }
    if (total == 0) return 0.0f;
    const auto wanted = static_cast<uint64_t>(std::ceil(q * static_cast<double>(total)));
    uint64_t seen = 0;
    for (size_t b = 0; b < Bins; ++b) {
        seen += histogram[b];
        // Returns the bin's upper edge, so the answer errs upwards by at most one bin width, 2 /
        // 65536, for steps below 2. A step of 0.5 falls in bin 16384 and reads about 0.50003.
        if (seen >= wanted) return (static_cast<float>(b) + 1.0f) * Top / Bins;
    }
    // Reached only when q is above 1 and asks for more steps than there are.
    return Top;
}

TSilentRun LongestSilence(const float* stereo, size_t frames, float threshold) {
    TSilentRun best, run;
    for (size_t i = 0; i < frames; ++i) {
        if (std::abs(stereo[2 * i]) <= threshold && std::abs(stereo[2 * i + 1]) <= threshold) {
            if (run.Frames == 0) run.Start = i;
            ++run.Frames;
            // Updated while the run grows, so silence reaching the end counts too; the strict
            // comparison keeps the earliest of equally long runs.
            if (run.Frames > best.Frames) best = run;
        } else {
            run.Frames = 0;
        }
    }
    return best;
}

} // namespace qv
