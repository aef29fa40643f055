// Finishing steps of the effect generators: fades, DC removal and peak levelling.
#include "tools/sfx/Dsp.h"

#include <algorithm>

namespace qv {

void FadeEdges(std::vector<float>& x, size_t fadeIn, size_t fadeOut) {
    const size_t n = x.size();
    if (n == 0) return;
    // A length of at least 1 makes the end samples 0 even when no fade is asked for. In a short
    // signal the two fades may overlap and multiply.
    fadeIn = std::min(std::max<size_t>(fadeIn, 1), n);
    fadeOut = std::min(std::max<size_t>(fadeOut, 1), n);
    for (size_t i = 0; i < fadeIn; ++i)
        x[i] *= static_cast<float>(SmoothStep(static_cast<double>(i) / fadeIn));
    for (size_t i = 0; i < fadeOut; ++i)
        x[n - 1 - i] *= static_cast<float>(SmoothStep(static_cast<double>(i) / fadeOut));
}

void RemoveDc(std::vector<float>& x) {
    const size_t n = x.size();
    // With one or two samples the window has no usable sum to divide by.
    if (n < 3) return;
    double sum = 0.0, windowSum = 0.0;
    std::vector<double> window(n);
    for (size_t i = 0; i < n; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(TwoPi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += window[i];
        sum += x[i];
    }
    // The scaled window then sums to the same total as the signal, leaving a mean of zero.
    const double scale = sum / windowSum;
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(x[i] - scale * window[i]);
}

void NormalisePeak(std::vector<float>& x, double peak) {
    float largest = 0.0f;
    for (float v : x)
        largest = std::max(largest, std::abs(v));
    // Silence stays as it is; the gain would divide by zero.
    if (largest == 0.0f) return;
    const double gain = peak / largest;
    for (float& v : x)
        v = static_cast<float>(v * gain);
}

void MasterEffect(std::vector<float>& x, uint32_t rate, double fadeInMs, double fadeOutMs, double peakDb) {
    // Fading shifts the mean, so DC removal follows it; levelling comes last because both earlier
    // steps change the peak.
    FadeEdges(x, static_cast<size_t>(fadeInMs * rate / 1000.0),
              static_cast<size_t>(fadeOutMs * rate / 1000.0));
    RemoveDc(x);
    NormalisePeak(x, DbToGain(peakDb));
}

} // namespace qv
