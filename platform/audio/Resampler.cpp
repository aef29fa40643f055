// Windowed-sinc rate conversion with exact positions from integer arithmetic.
#include "platform/audio/Resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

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
    const auto span = static_cast<size_t>(2 * reach); // input frames an output frame may reach

    // The kernel's weights at the input frames whole - reach + 1 + m (m = 0 .. span - 1) for an
    // output frame whose position lies part past the input frame whole; zero where it reaches no
    // further. Their sum, in the same order, normalises the output.
    const auto weightsAt = [&](double part, double* w) {
        double sum = 0.0;
        for (size_t m = 0; m < span; ++m) {
            const double t = std::fabs(static_cast<double>(reach - 1 - static_cast<int64_t>(m)) + part);
            w[m] = 0.0;
            if (t >= halfWidth) continue;
            const double pos = t * toTable;
            const auto i = static_cast<int>(pos);
            const double f = pos - i;
            w[m] = table[i] + (table[i + 1] - table[i]) * f;
            sum += w[m];
        }
        return sum;
    };
    // The part takes one of outRate / gcd values, which repeat: their weights are worked out once
    // where they are not too many. The same arithmetic in the same order either way, so the output
    // is the same to the bit.
    const auto step = static_cast<uint64_t>(std::gcd(inRate, outRate));
    const uint64_t phases = static_cast<uint64_t>(outRate) / step;
    constexpr uint64_t MaxPhases = 4096;
    std::vector<double> phaseWeights, phaseSums;
    if (phases <= MaxPhases) {
        phaseWeights.resize(phases * span);
        phaseSums.resize(phases);
        for (uint64_t p = 0; p < phases; ++p)
            phaseSums[p] = weightsAt(static_cast<double>(p * step) / outRate, &phaseWeights[p * span]);
    }
    std::vector<double> own(phaseWeights.empty() ? span : 0);

    for (size_t j = 0; j < outCount; ++j) {
        // Input position of output frame j is j * inRate / outRate, split exactly into whole and part.
        const uint64_t num = static_cast<uint64_t>(j) * static_cast<uint64_t>(inRate);
        const auto whole = static_cast<int64_t>(num / static_cast<uint64_t>(outRate));
        const uint64_t rest = num % static_cast<uint64_t>(outRate);
        const double* w;
        double weights;
        if (!phaseWeights.empty()) {
            w = &phaseWeights[(rest / step) * span];
            weights = phaseSums[rest / step];
        } else {
            weights = weightsAt(static_cast<double>(rest) / outRate, own.data());
            w = own.data();
        }
        // The frames before the first and after the last count as silence; a zero weight adds
        // nothing, exactly.
        const int64_t first = whole - reach + 1;
        const auto from = static_cast<size_t>(std::max<int64_t>(0, -first));
        const auto to =
            static_cast<size_t>(std::clamp<int64_t>(count - first, 0, static_cast<int64_t>(span)));
        double acc = 0.0;
        for (size_t m = from; m < to; ++m)
            acc += w[m] * in[first + static_cast<int64_t>(m)];
        out[j] = weights != 0.0 ? static_cast<float>(acc / weights) : 0.0f;
    }
    return out;
}

} // namespace qv
