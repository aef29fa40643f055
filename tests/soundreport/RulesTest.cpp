// The measures behind the sound report's rules, on signals made for each: a tune's opening heard
// again at its change, a plop at a known level over a known bed, a known loudness range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/common/Loudness.h"
#include "tools/soundreport/Rules.h"

namespace qv {
namespace {

// A low rate keeps the replay search small; the measures do not depend on it.
constexpr int32_t LowRate = 8000;

// Interleaved stereo "music" of `frames` frames: a few partials with a seeded phase and a little
// seeded noise, different on the two sides.
std::vector<float> Music(size_t frames, uint32_t seed, double gain = 0.3) {
    std::vector<float> x(2 * frames);
    uint32_t state = seed * 2654435761u + 1;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24) - 0.5;
    };
    const double f0 = 110.0 + seed % 7 * 23.0, phase = seed * 0.37;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / LowRate;
        double v = 0.0;
        for (int k = 1; k <= 5; ++k)
            v += std::sin(2.0 * std::numbers::pi * f0 * k * t + phase * k) / k;
        x[2 * i] = static_cast<float>(gain * (0.5 * v + 0.3 * noise()));
        x[2 * i + 1] = static_cast<float>(gain * (0.45 * v + 0.3 * noise()));
    }
    return x;
}

std::vector<float> Silence(size_t frames) {
    return std::vector<float>(2 * frames, 0.0f);
}

// The first `frames` frames of x, scaled.
std::vector<float> Head(const std::vector<float>& x, size_t frames, float scale = 1.0f) {
    std::vector<float> head(x.begin(), x.begin() + 2 * frames);
    for (float& v : head)
        v *= scale;
    return head;
}

std::vector<float> Then(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ReplayLikeness, FindsTheOpeningHeardAgainAtTheChangeAndNothingElse) {
    const size_t window = LowRate * 3 / 10, shortest = LowRate / 20; // 300 ms, 50 ms
    const auto opening = Music(window, 1);
    struct TCase {
        const char* What;
        std::vector<float> Tail; // the last 300 ms before the change
        bool Replayed;
    };
    const TCase cases[] = {
        {"150 ms of the opening after the tune's own end",
         Then(Music(window / 2, 2), Head(opening, window / 2)), true},
        {"80 ms of it, at half level",
         Then(Music(window - LowRate * 8 / 100, 3), Head(opening, LowRate * 8 / 100, 0.5f)), true},
        {"the whole opening again", opening, true},
        {"a tail that ends in silence", Then(Music(window / 3, 4), Silence(window - window / 3)), false},
        {"silence", Silence(window), false},
        {"other music", Music(window, 5), false},
    };
    for (const TCase& c : cases) {
        const double likeness =
            ReplayLikeness(c.Tail.data(), c.Tail.size() / 2, opening.data(), window, shortest);
        if (c.Replayed)
            EXPECT_GT(likeness, 0.95) << c.What;
        else
            EXPECT_LT(likeness, MaxReplayLikeness) << c.What;
    }
}

TEST(ReplayLikeness, ASilentOpeningIsNeverHeardAgain) {
    const size_t window = LowRate * 3 / 10;
    const auto opening = Silence(window), tail = Silence(window);
    EXPECT_EQ(ReplayLikeness(tail.data(), window, opening.data(), window, LowRate / 20), 0.0);
}

// `frames` of a 250 Hz bed (whole half periods in every window used) at amplitude music with a 1 kHz plop at
// amplitude plop over frames [first, first + length).
std::vector<float> PlopOverBed(size_t frames, double music, size_t first, size_t length, double plop) {
    std::vector<float> x(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / LowRate;
        double v = music * std::sin(2.0 * std::numbers::pi * 250.0 * t);
        if (i >= first && i < first + length) v += plop * std::sin(2.0 * std::numbers::pi * 1000.0 * t);
        x[2 * i] = x[2 * i + 1] = static_cast<float>(v);
    }
    return x;
}

TEST(PlopOverMusic, MeasuresThePlopAloneAgainstTheMusicAroundIt) {
    const size_t around = LowRate / 2, length = LowRate * 54 / 1000, first = (around - length) / 2;
    struct TCase {
        double Music, Plop; // amplitudes
        double Db;          // expected
        double Within;      // dB; far under the music the two sounds' cross term counts
    };
    const TCase cases[] = {
        {0.1, 0.2, 6.02, 0.2},   // at the rule's limit
        {0.1, 0.1, 0.0, 0.2},    // as loud as the music
        {0.2, 0.02, -20.0, 1.5}, // well under it
        {0.01, 0.5, 33.98, 0.2}, // over a quiet passage
    };
    for (const TCase& c : cases) {
        const auto x = PlopOverBed(around, c.Music, first, length, c.Plop);
        EXPECT_NEAR(PlopOverMusicDb(x.data(), around, first, length), c.Db, c.Within)
            << c.Music << " " << c.Plop;
    }
    const auto none = PlopOverBed(around, 0.1, first, length, 0.0);
    EXPECT_EQ(PlopOverMusicDb(none.data(), around, first, length), SilentDb) << "no plop";
    const auto alone = PlopOverBed(around, 0.0, first, length, 0.1);
    EXPECT_EQ(PlopOverMusicDb(alone.data(), around, first, length), PlopAloneDb) << "no music";
}

TEST(LoudnessRangeOfATune, IsTheSpreadBetweenItsQuietAndLoudParts) {
    constexpr int32_t Rate = 44100;
    struct TCase {
        double FirstDb, SecondDb; // 30 s at each level
        double Range;             // LU
    };
    const TCase cases[] = {{-20.0, -30.0, 10.0}, {-20.0, -24.0, 4.0}, {-20.0, -20.0, 0.0}};
    for (const TCase& c : cases) {
        std::vector<float> x(2 * 60 * Rate);
        for (size_t i = 0; i < x.size() / 2; ++i) {
            const double level = std::pow(10.0, (i < 30u * Rate ? c.FirstDb : c.SecondDb) / 20.0);
            x[2 * i] = x[2 * i + 1] =
                static_cast<float>(level * std::sin(2.0 * std::numbers::pi * 1000.0 * i / Rate));
        }
        EXPECT_NEAR(LoudnessRange(x.data(), x.size() / 2, Rate), c.Range, 0.2)
            << c.FirstDb << " / " << c.SecondDb;
    }
}

} // namespace
} // namespace qv
