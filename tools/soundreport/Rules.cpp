// The measures of the sound report's rules.
#include "tools/soundreport/Rules.h"

#include <algorithm>
#include <cmath>

#include "tools/common/Loudness.h"

namespace qv {

double ReplayLikeness(const float* tail, size_t tailFrames, const float* opening, size_t openingFrames,
                      size_t minOverlap) {
    // Below -60 dBFS RMS in both channels' mean square.
    constexpr double QuietMeanSquare = 1e-6;
    const size_t longest = std::min(tailFrames, openingFrames);
    double best = 0.0;
    // Starting at 1 or more keeps an empty overlap out; when minOverlap exceeds the shorter side,
    // no pass runs and the result is 0.
    for (size_t k = std::max<size_t>(minOverlap, 1); k <= longest; ++k) {
        // Two floats per frame: with 5 tail frames and k = 2, the compared part starts at frame 3,
        // index 6.
        const float* a = tail + 2 * (tailFrames - k);
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = 0; i < 2 * k; ++i) {
            ab += static_cast<double>(a[i]) * opening[i];
            aa += static_cast<double>(a[i]) * a[i];
            bb += static_cast<double>(opening[i]) * opening[i];
        }
        // The sums cover 2k samples, so the limit scales with k; skipping here also keeps a zero
        // out of the divisor below.
        if (aa < QuietMeanSquare * 2 * k || bb < QuietMeanSquare * 2 * k) continue;
        best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

double PlopOverMusicDb(const float* around, size_t frames, size_t plopFirst, size_t plopFrames) {
    // Clamped before the length, so that frames - plopFirst cannot wrap below zero.
    plopFirst = std::min(plopFirst, frames);
    plopFrames = std::min(plopFrames, frames - plopFirst);
    double plopEnergy = 0.0, musicEnergy = 0.0;
    for (size_t i = 0; i < 2 * frames; ++i) {
        const double e = static_cast<double>(around[i]) * around[i];
        const size_t frame = i / 2;
        (frame >= plopFirst && frame < plopFirst + plopFrames ? plopEnergy : musicEnergy) += e;
    }
    const size_t musicFrames = frames - plopFrames;
    if (plopFrames == 0) return SilentDb;
    const double music = musicFrames ? musicEnergy / musicFrames : 0.0;
    // Both means are per frame over two channels, so the factor cancels in the ratio: 5 against 1
    // leaves 4, about 6 dB.
    const double plop = plopEnergy / plopFrames - music;
    if (plop <= music * 1e-6 || plop <= 0.0) return SilentDb;
    if (music <= 0.0) return PlopAloneDb;
    return std::min(PlopAloneDb, 10.0 * std::log10(plop / music));
}

double ShareAtMost(const std::vector<double>& values, double limit) {
    if (values.empty()) return 1.0;
    // A value equal to the limit counts as kept.
    const auto kept = std::count_if(values.begin(), values.end(), [&](double v) { return v <= limit; });
    return static_cast<double>(kept) / static_cast<double>(values.size());
}

} // namespace qv
