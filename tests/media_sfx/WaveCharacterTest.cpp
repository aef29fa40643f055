// What each effect sounds like, measured on the generated files: the plop's pitch drops after a
// rounded rise to a body high enough to be heard, the woosh sweeps upwards and swells, the decrunch comes in
// bursts that quicken and ends on a tick, the voice is voiced speech with an intonation, consonant noise and
// a tail that carries it to its last moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/media_sfx/WaveFile.h"

namespace qv::test {
namespace {

struct TSound {
    std::vector<double> X; // -1..1
    double Rate;           // Hz
    size_t At(double seconds) const { return std::min(X.size(), static_cast<size_t>(seconds * Rate)); }
};

TSound Load(const std::string& name, uint16_t bits, double rate) {
    return {DecodeSamples(ReadBytes(std::string(QV_MEDIA_DIR) + "/" + name + ".wav"), bits), rate};
}

double RmsDb(const TSound& s, double from, double to) {
    const size_t a = s.At(from), b = s.At(to);
    double sum = 0.0;
    for (size_t i = a; i < b; ++i)
        sum += s.X[i] * s.X[i];
    return 10.0 * std::log10(sum / std::max<size_t>(b - a, 1) + 1e-20);
}

// Sign changes per second, with a dead band of one 8-bit step so quantisation noise does not count.
double CrossingsPerSecond(const TSound& s, double from, double to) {
    const size_t a = s.At(from), b = s.At(to);
    int sign = 0, count = 0;
    for (size_t i = a; i < b; ++i) {
        const int now = s.X[i] > 0.008 ? 1 : s.X[i] < -0.008 ? -1 : 0;
        if (now != 0) {
            if (sign != 0 && now != sign) ++count;
            sign = now;
        }
    }
    return count / (to - from);
}

struct TPitch {
    double Hz;
    double Clarity; // normalised autocorrelation at the period: 1 for a steady tone
};

// Autocorrelation pitch of a frame, searched between 60 and 400 Hz. The shortest lag that correlates
// nearly as well as the best one is the period; longer ones are its multiples (octave errors).
TPitch FramePitch(const TSound& s, double from, double to) {
    const size_t a = s.At(from), b = s.At(to);
    const size_t minLag = static_cast<size_t>(s.Rate / 400), maxLag = static_cast<size_t>(s.Rate / 60);
    std::vector<double> r(maxLag + 1, 0.0);
    double best = 0.0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = a; i + lag < b; ++i) {
            xy += s.X[i] * s.X[i + lag];
            xx += s.X[i] * s.X[i];
            yy += s.X[i + lag] * s.X[i + lag];
        }
        r[lag] = xy / std::sqrt(xx * yy + 1e-20);
        best = std::max(best, r[lag]);
    }
    for (size_t lag = minLag + 1; lag < maxLag; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
            return {s.Rate / lag, r[lag]};
    return {0.0, best};
}

TEST(WaveCharacter, PlopDropsInPitchAndDies) {
    const TSound s = Load("Plop", 8, 11025);
    ASSERT_EQ(s.X.size(), 595u);
    EXPECT_GT(CrossingsPerSecond(s, 0.0, 0.012), 2.0 * CrossingsPerSecond(s, 0.025, 0.054));
    EXPECT_GT(RmsDb(s, 0.0, 0.027), RmsDb(s, 0.027, 0.054) + 6.0);
}

// Heard for its pitch, not its level: at the RMS the mix allows it (-26.8 dBFS over its 54 ms),
// its body sings near 640 Hz, far above the music's bass, where a low thump would be masked.
TEST(WaveCharacter, PlopIsAPitchedBloopAtTheLevelTheMixAllows) {
    const TSound s = Load("Plop", 8, 11025);
    ASSERT_EQ(s.X.size(), 595u);
    EXPECT_NEAR(RmsDb(s, 0.0, 0.054), -26.8, 0.5);
    const double body = CrossingsPerSecond(s, 0.02, 0.045) / 2; // Hz
    EXPECT_GT(body, 550.0);
    EXPECT_LT(body, 800.0);
}

TEST(WaveCharacter, PlopRisesRoundlyRatherThanClicking) {
    const TSound s = Load("Plop", 8, 11025);
    ASSERT_EQ(s.X.size(), 595u);
    double peak = 0.0, early = 0.0;
    size_t peakAt = 0;
    for (size_t i = 0; i < s.X.size(); ++i) {
        if (std::abs(s.X[i]) > peak) peak = std::abs(s.X[i]), peakAt = i;
        if (i < s.At(0.002)) early = std::max(early, std::abs(s.X[i]));
    }
    EXPECT_LT(early, peak / 3.0) << "the first 2 ms";
    EXPECT_GT(peakAt, s.At(0.004)) << "the loudest moment comes after the rise";
}

TEST(WaveCharacter, WooshSweepsUpAndSwellsTowardsItsEnd) {
    const TSound s = Load("Woosh", 8, 11025);
    ASSERT_FALSE(s.X.empty());
    EXPECT_GT(CrossingsPerSecond(s, 3.2, 3.7), 4.0 * CrossingsPerSecond(s, 1.2, 1.7)) << "brighter late";
    double loudest = -1e9, when = 0.0;
    for (double t = 0.0; t + 0.2 <= 4.7; t += 0.05) {
        const double db = RmsDb(s, t, t + 0.2);
        if (db > loudest) loudest = db, when = t;
    }
    EXPECT_GT(when, 2.8);
    EXPECT_LT(when, 4.4);
    EXPECT_GT(loudest, RmsDb(s, 0.5, 1.5) + 15.0) << "a swell, not a steady hiss";
    EXPECT_LT(FramePitch(s, when, when + 0.05).Clarity, 0.8) << "noise, not a tone";
}

// Stretches of sound in 5 ms frames: a run of frames above -40 dBFS, pauses of under 20 ms
// bridged, so that a burst's own quiet notes do not split it.
struct TRun {
    double From, To; // s
};
std::vector<TRun> SoundRuns(const TSound& s) {
    constexpr double Frame = 0.005;
    std::vector<TRun> runs;
    const double end = s.X.size() / s.Rate;
    for (double t = 0.0; t + Frame <= end; t += Frame) {
        if (RmsDb(s, t, t + Frame) < -40.0) continue;
        if (!runs.empty() && t - runs.back().To < 0.02)
            runs.back().To = t + Frame;
        else
            runs.push_back({t, t + Frame});
    }
    return runs;
}

TEST(WaveCharacter, DecrunchComesInQuickeningBurstsAndEndsOnATick) {
    const TSound s = Load("Decrunch", 8, 11025);
    ASSERT_FALSE(s.X.empty());
    const double end = s.X.size() / s.Rate;
    const auto runs = SoundRuns(s);
    ASSERT_GE(runs.size(), 9u) << "bursts and the tick";
    const TRun tick = runs.back();
    const std::vector<TRun> bursts(runs.begin(), runs.end() - 1);
    EXPECT_LT(tick.To - tick.From, 0.025) << "the tick is one short sound";
    EXPECT_GT(tick.From - bursts.back().To, 0.05) << "apart from the last burst";
    EXPECT_GT(tick.From, end - 0.3) << "at the very end";
    // From one burst's start to the next: the loader speeds up.
    const double firstPeriod = bursts[1].From - bursts[0].From;
    const double lastPeriod = bursts[bursts.size() - 2].From - bursts[bursts.size() - 3].From;
    EXPECT_GT(firstPeriod, 2.0 * lastPeriod);
    // The load swells: the last bursts louder than the first.
    EXPECT_GT(RmsDb(s, bursts[bursts.size() - 3].From, bursts.back().To),
              RmsDb(s, bursts[0].From, bursts[0].To) + 3.0);
    // Inside the bursts the pitch changes faster than every 10 ms, over a wide range.
    std::set<int> pitchBands;
    int changes = 0, frames = 0;
    for (const TRun& burst : bursts) {
        double previous = -1.0;
        for (double t = burst.From + 0.005; t + 0.015 < burst.To; t += 0.01, ++frames) {
            const double rate = CrossingsPerSecond(s, t, t + 0.01);
            pitchBands.insert(static_cast<int>(rate / 200.0));
            if (previous >= 0.0 && std::abs(rate - previous) > 0.25 * std::max(rate, previous)) ++changes;
            previous = rate;
        }
    }
    EXPECT_GT(changes, frames * 3 / 10);
    EXPECT_GE(pitchBands.size(), 15u) << "random pitches over a wide range";
}

TEST(WaveCharacter, CommodoreIsVoicedSpeechWithATailToItsEnd) {
    const TSound s = Load("Commodore", 16, 22050);
    ASSERT_FALSE(s.X.empty());
    // Frames within 25 dB of the loudest are the voice itself rather than its reverberation.
    double loudest = -1e9;
    for (double t = 0.0; t + 0.03 <= 3.0; t += 0.02)
        loudest = std::max(loudest, RmsDb(s, t, t + 0.03));
    std::vector<double> voicedPitches;
    bool hiss = false;
    for (double t = 0.0; t + 0.03 <= 3.0; t += 0.02) {
        if (RmsDb(s, t, t + 0.03) < loudest - 25.0) continue;
        const TPitch p = FramePitch(s, t, t + 0.03);
        if (p.Clarity > 0.7) voicedPitches.push_back(p.Hz);
        if (CrossingsPerSecond(s, t, t + 0.03) > 3000.0) hiss = true;
    }
    ASSERT_GE(voicedPitches.size() * 0.02, 0.6) << "seconds of voicing";
    // Percentiles, so that the odd frame inside a noisy fricative cannot decide.
    std::sort(voicedPitches.begin(), voicedPitches.end());
    const double low = voicedPitches[voicedPitches.size() / 10];
    const double high = voicedPitches[voicedPitches.size() * 9 / 10];
    EXPECT_GE(low, 70.0);
    EXPECT_LE(high, 200.0) << "a speaking voice's pitch";
    EXPECT_GT(high - low, 20.0) << "an intonation, not a monotone";
    EXPECT_TRUE(hiss) << "consonant noise";
    // After the voice, the echo and the chord carry the effect to its end: no stretch of it is
    // silent while the picture waits for it, and the tail falls away under the voice's level.
    for (double t = 2.5; t + 0.5 <= 5.6; t += 0.5)
        EXPECT_GT(RmsDb(s, t, t + 0.5), -42.0) << "half second from " << t;
    EXPECT_GT(RmsDb(s, 4.585, 6.035), -40.0) << "the last 1.45 s";
    EXPECT_LT(RmsDb(s, 5.0, 6.0), RmsDb(s, 3.0, 4.0)) << "the tail dies away";
    EXPECT_LT(RmsDb(s, 3.0, 6.0), loudest - 6.0) << "a tail, not a second voice";
}

} // namespace
} // namespace qv::test
