// Windowed-sinc rate conversion with exact positions from integer arithmetic.
#include "platform/audio/Resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr int HalfTaps = 16;          // zero crossings of the sinc on each side (upsampling)
constexpr double KaiserBeta = 8.0;    // about 80 dB stop-band
constexpr double CutoffFactor = 0.94; // pass band as a fraction of the lower Nyquist frequency
constexpr int TableSize = 4096;       // kernel samples over one half-width

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// Kernel shape over u = |t| / half-width in 0 .. 1: sinc(u * HalfTaps) times the Kaiser window.
const std::array<float, TableSize + 2>& KernelTable() {
    static const std::array<float, TableSize + 2> table = [] {
        std::array<float, TableSize + 2> t{};
        const double i0Beta = BesselI0(KaiserBeta);
        for (int i = 0; i <= TableSize; ++i) {
            const double u = static_cast<double>(i) / TableSize;
            const double x = u * HalfTaps * std::numbers::pi;
            const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
            const double w = BesselI0(KaiserBeta * std::sqrt(std::max(0.0, 1.0 - u * u))) / i0Beta;
            t[i] = static_cast<float>(sinc * w);
        }
        t[TableSize + 1] = 0.0f;
        return t;
    }();
    return table;
}

} // namespace

size_t ResampledLength(size_t n, int32_t inRate, int32_t outRate) {
    if (inRate <= 0 || outRate <= 0) return 0;
    // A wave is far shorter than 2^64 / 192000 frames, so the product cannot overflow.
    const uint64_t num = static_cast<uint64_t>(n) * static_cast<uint64_t>(outRate);
    return static_cast<size_t>((num + static_cast<uint64_t>(inRate) / 2) / static_cast<uint64_t>(inRate));
}

std::vector<float> ResampleMono(const float* in, size_t n, int32_t inRate, int32_t outRate) {
    const size_t outCount = ResampledLength(n, inRate, outRate);
    std::vector<float> out(outCount, 0.0f);
    if (outCount == 0) return out;
    if (inRate == outRate) {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
        return out;
    }
    const auto& table = KernelTable();
    // Going down in rate the kernel is stretched so that it cuts below the output's Nyquist frequency.
    const double fc = CutoffFactor * std::min(1.0, static_cast<double>(outRate) / inRate);
    const double halfWidth = HalfTaps / fc; // in input frames
    const double toTable = TableSize / halfWidth;
    const int64_t reach = static_cast<int64_t>(std::ceil(halfWidth));
    const auto count = static_cast<int64_t>(n);

    for (size_t j = 0; j < outCount; ++j) {
        // Input position of output frame j is j * inRate / outRate, split exactly into whole and part.
        const uint64_t num = static_cast<uint64_t>(j) * static_cast<uint64_t>(inRate);
        const auto whole = static_cast<int64_t>(num / static_cast<uint64_t>(outRate));
        const double part = static_cast<double>(num % static_cast<uint64_t>(outRate)) / outRate;
        double acc = 0.0, weights = 0.0;
        for (int64_t k = whole - reach + 1; k <= whole + reach; ++k) {
            const double t = std::fabs(static_cast<double>(whole - k) + part);
            if (t >= halfWidth) continue;
            const double pos = t * toTable;
            const auto i = static_cast<int>(pos);
            const double f = pos - i;
            const double w = table[i] + (table[i + 1] - table[i]) * f;
            weights += w;
            if (k >= 0 && k < count) acc += w * in[k];
        }
        out[j] = weights != 0.0 ? static_cast<float>(acc / weights) : 0.0f;
    }
    return out;
}

} // namespace qv
