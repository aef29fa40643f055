// Loudness normalisation with a true-peak limiter.
//
// The gain that brings the whole sound to the target is applied first; wherever the gained sound's
// true peak (the largest of its samples and of three points between each two, by 4x
// interpolation) would pass the ceiling, a look-ahead limiter lowers it. Its gain per frame is the
// smallest needed anywhere in the next LookAhead frames, rising back slowly after a peak, and
// averaged over LookAhead + 1 frames: the average at a peak is over windows that all hold it, so
// the peak is never above the ceiling, and the gain moves smoothly into it. The limiter takes a
// little loudness off, so the gain is corrected and the limiter run again until the result is
// within 0.02 LU of the target.
#include "tools/capture/SoundLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <numbers>

#include "tools/capture/WavWriter.h"
#include "tools/common/Loudness.h"

namespace qv {

namespace {

constexpr int32_t Rate = 44100;
constexpr size_t LookAhead = 221;        // 5 ms
constexpr double ReleaseSeconds = 0.08;  // time constant of the gain's return
constexpr double InternalMarginDb = 1.0; // below the ceiling: AAC's overshoot, rounding to 16 bits
constexpr int MaxPasses = 6;
constexpr double CloseEnoughLu = 0.02;

constexpr int Phases = 4, Taps = 48;

const std::array<std::array<float, Taps>, Phases>& Kernel() {
    static const auto kernel = [] {
        std::array<std::array<float, Taps>, Phases> k{};
        for (int p = 0; p < Phases; ++p)
            for (int t = 0; t < Taps; ++t) {
                const double x = (t - Taps / 2) + static_cast<double>(p) / Phases;
                const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (Taps / 2 + 1));
                k[p][t] = static_cast<float>(sinc * w);
            }
        return k;
    }();
    return kernel;
}

// The true peak around each frame: its own samples and the points between it and the next.
std::vector<float> FramePeaks(const std::vector<float>& stereo, float gain) {
    const size_t frames = stereo.size() / 2;
    const auto& k = Kernel();
    std::vector<float> peaks(frames, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        float peak = std::max(std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1]));
        for (int c = 0; c < 2; ++c)
            for (int p = 1; p < Phases; ++p) {
                float sum = 0.0f;
                // Tap t weighs the sample at offset Taps / 2 - t from i.
                for (int t = 0; t < Taps; ++t) {
                    const ptrdiff_t j = static_cast<ptrdiff_t>(i) + Taps / 2 - t;
                    if (j >= 0 && static_cast<size_t>(j) < frames) sum += k[p][t] * stereo[2 * j + c];
                }
                peak = std::max(peak, std::abs(sum));
            }
        peaks[i] = peak * gain;
    }
    return peaks;
}

// The limiter's gain for every frame, from the gained sound's peaks.
std::vector<float> LimiterGain(const std::vector<float>& peaks, float ceiling, bool& limited) {
    const size_t n = peaks.size();
    std::vector<float> need(n);
    limited = false;
    for (size_t i = 0; i < n; ++i) {
        need[i] = peaks[i] > ceiling ? ceiling / peaks[i] : 1.0f;
        limited = limited || need[i] < 1.0f;
    }
    if (!limited) return need;
    // The smallest need in [i, i + LookAhead], by a queue of rising minima.
    std::vector<float> held(n);
    std::deque<size_t> minima;
    for (size_t j = 0; j < n + LookAhead; ++j) {
        if (j < n) {
            while (!minima.empty() && need[minima.back()] >= need[j])
                minima.pop_back();
            minima.push_back(j);
        }
        if (j < LookAhead) continue;
        const size_t i = j - LookAhead;
        while (minima.front() < i)
            minima.pop_front();
        held[i] = need[minima.front()];
    }
    // Slow return after a peak: never above what is held, so the bound stays.
    const float rise = static_cast<float>(1.0 - std::exp(-1.0 / (ReleaseSeconds * Rate)));
    float g = 1.0f;
    for (size_t i = 0; i < n; ++i) {
        g = std::min(held[i], g + (1.0f - g) * rise);
        held[i] = g;
    }
    // The average of the last LookAhead + 1 frames; those before the first count as the first,
    // which is the least needed anywhere in the look-ahead of each of them.
    std::vector<float> gain(n);
    const double before = held[0];
    double sum = before * (LookAhead + 1);
    for (size_t i = 0; i < n; ++i) {
        sum += held[i];
        sum -= i >= LookAhead + 1 ? held[i - LookAhead - 1] : before;
        gain[i] = static_cast<float>(sum / (LookAhead + 1));
    }
    return gain;
}

// The largest of the frames' true peaks, dBTP.
double PeakDb(const std::vector<float>& peaks) {
    const float peak = peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
    return peak > 0.0f ? 20.0 * std::log10(peak) : SilentDb;
}

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace

TSoundLevel LevelSound(std::vector<float>& stereo, double targetLufs, double ceilingDbtp) {
    TSoundLevel level;
    const size_t frames = stereo.size() / 2;
    level.InputLufs = IntegratedLoudness(stereo.data(), frames, Rate);
    const std::vector<float> peaks = FramePeaks(stereo, 1.0f);
    level.InputPeakDbtp = PeakDb(peaks);
    level.Lufs = level.InputLufs;
    level.PeakDbtp = level.InputPeakDbtp;
    if (level.InputLufs <= SilentDb) return level;

    const float ceiling = static_cast<float>(DbToGain(ceilingDbtp - InternalMarginDb));
    std::vector<float> out(stereo.size());
    double gainDb = targetLufs - level.InputLufs;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        const auto gain = static_cast<float>(DbToGain(gainDb));
        std::vector<float> gained(peaks);
        for (float& p : gained)
            p *= gain;
        const std::vector<float> limiter = LimiterGain(gained, ceiling, level.Limited);
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = stereo[2 * i] * gain * limiter[i];
            out[2 * i + 1] = stereo[2 * i + 1] * gain * limiter[i];
        }
        level.GainDb = gainDb;
        level.Lufs = IntegratedLoudness(out.data(), frames, Rate);
        const double miss = targetLufs - level.Lufs;
        if (std::abs(miss) < CloseEnoughLu) break;
        gainDb += miss;
    }
    stereo.swap(out);
    level.PeakDbtp = PeakDb(FramePeaks(stereo, 1.0f));
    return level;
}

std::string LevelWaveFile(const std::string& path, double targetLufs, TSoundLevel* level) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) return "cannot open '" + path + "' to set its loudness";
    file.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(file.tellg());
    if (size < TWavWriter::HeaderBytes) return "'" + path + "' is not a wave file of the capture's";
    const uint64_t frames = (size - TWavWriter::HeaderBytes) / TWavWriter::BytesPerFrame;
    std::vector<int16_t> pcm(2 * frames);
    file.seekg(TWavWriter::HeaderBytes);
    file.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    if (!file) return "cannot read '" + path + "' to set its loudness";
    std::vector<float> stereo(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        stereo[i] = static_cast<float>(pcm[i]) / 32767.0f;
    const TSoundLevel levelled = LevelSound(stereo, targetLufs);
    if (level) *level = levelled;
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = PcmFromFloat(stereo[i]);
    file.seekp(TWavWriter::HeaderBytes);
    file.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    file.flush();
    if (!file) return "cannot write '" + path + "' with its loudness set";
    return {};
}

} // namespace qv
