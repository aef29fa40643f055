// The generated modules as a player sees them: format, size, title, length of one pass, patterns,
// channels in use, levels, stereo balance and loudness range of libopenmpt's render, and the
// generator's determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include "jukebox/TuneTable.h"
#include "tools/common/Loudness.h"
#include "tools/music/ModuleWriter.h"
#include "tools/music/Songs.h"

namespace {

struct TExpected {
    const char* File;
    const char* Type;
    int32_t Channels;
    size_t Bytes;
};

constexpr TExpected Expected[10] = {
    {"MOD01.xm", "xm", 6, 195014},   {"MOD02.mod", "mod", 4, 122822}, {"MOD03.mod", "mod", 4, 186038},
    {"MOD04.mod", "mod", 4, 138432}, {"MOD05.mod", "mod", 4, 108954}, {"MOD06.mod", "mod", 4, 141110},
    {"MOD07.mod", "mod", 4, 117516}, {"MOD08.mod", "mod", 4, 130204}, {"MOD09.mod", "mod", 4, 257900},
    {"MOD10.mod", "mod", 4, 201712},
};

struct TTune {
    std::vector<char> Bytes;
    std::string Type, Title;
    int32_t Channels = 0;
    double Seconds = 0;
    int DistinctPatterns = 0;
    std::vector<int> NotesPerChannel;
    double Peak = 0, Rms = 0, Dc = 0;
    double BeatSeconds = 0;          // four rows at the song's opening speed and tempo
    std::vector<double> BlockEnergy; // mean square of the louder channel over each 10 ms of the pass
};

constexpr int32_t RenderRate = 48000;
constexpr size_t BlockFrames = RenderRate / 100;

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// K-weighted mean squares of one side over whole seconds.
std::vector<double> SideSeconds(const std::vector<float>& stereo, qv::TChannels side, int32_t rate) {
    std::vector<double> s = qv::BlockLoudness(stereo.data(), stereo.size() / 2, rate, 1.0, 1.0, side);
    for (double& v : s)
        v = v <= qv::SilentDb ? 0.0 : std::pow(10.0, (v + 0.691) / 10.0);
    return s;
}

double LoudnessDb(double meanSquare) {
    return -0.691 + 10.0 * std::log10(std::max(meanSquare, 1e-20));
}

// Loudness range from whole seconds, a cheap stand-in for the meter's: 3 s blocks (both sides)
// every second of the first `seconds`, the -70 LUFS and -20 LU gates, the spread from the 10th
// to the 95th percentile.
double LoudnessRange(const std::vector<double>& left, const std::vector<double>& right, size_t seconds) {
    std::vector<double> blocks;
    for (size_t k = 0; k + 3 <= std::min({seconds, left.size(), right.size()}); ++k)
        blocks.push_back(
            LoudnessDb((left[k] + left[k + 1] + left[k + 2] + right[k] + right[k + 1] + right[k + 2]) / 3.0));
    double sum = 0;
    size_t count = 0;
    for (double b : blocks)
        if (b > -70.0) {
            sum += std::pow(10.0, (b + 0.691) / 10.0);
            ++count;
        }
    if (count == 0) return 0;
    const double gate = LoudnessDb(sum / static_cast<double>(count)) - 20.0;
    std::vector<double> kept;
    for (double b : blocks)
        if (b > -70.0 && b > gate) kept.push_back(b);
    std::sort(kept.begin(), kept.end());
    const auto at = [&](double q) { return kept[static_cast<size_t>(std::lround(q * (kept.size() - 1.0)))]; };
    return at(0.95) - at(0.10);
}

// Loads and renders every tune once for all tests.
class ModuleFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Tunes = new std::vector<TTune>();
        for (const TExpected& e : Expected) {
            TTune t;
            t.Bytes = ReadFile(std::string(QV_MEDIA_DIR) + "/" + e.File);
            openmpt::module module(t.Bytes);
            t.Type = module.get_metadata("type");
            t.Title = module.get_metadata("title");
            t.Channels = module.get_num_channels();
            t.Seconds = module.get_duration_seconds();
            // Patterns that the order list plays, compared by content.
            std::set<std::vector<int>> contents;
            t.NotesPerChannel.assign(t.Channels, 0);
            for (int32_t o = 0; o < module.get_num_orders(); ++o) {
                const int32_t p = module.get_order_pattern(o);
                std::vector<int> content;
                for (int32_t r = 0; r < module.get_pattern_num_rows(p); ++r) {
                    for (int32_t c = 0; c < t.Channels; ++c) {
                        for (int cmd = 0; cmd < 6; ++cmd)
                            content.push_back(module.get_pattern_row_channel_command(p, r, c, cmd));
                        const int note =
                            module.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                        if (note > 0 && note < 120) ++t.NotesPerChannel[c];
                    }
                }
                contents.insert(content);
            }
            t.DistinctPatterns = static_cast<int>(contents.size());
            std::vector<float> buffer(2 * BlockFrames);
            double sum = 0, sumSq = 0, count = 0;
            for (;;) {
                const size_t got = module.read_interleaved_stereo(RenderRate, BlockFrames, buffer.data());
                if (got == 0) break;
                if (t.BeatSeconds == 0)
                    t.BeatSeconds = 4.0 * module.get_current_speed() * 2.5 / module.get_current_tempo();
                double left = 0, right = 0;
                for (size_t i = 0; i < 2 * got; ++i) {
                    t.Peak = std::max(t.Peak, static_cast<double>(std::fabs(buffer[i])));
                    sum += buffer[i];
                    const double sq = static_cast<double>(buffer[i]) * buffer[i];
                    sumSq += sq;
                    (i % 2 == 0 ? left : right) += sq;
                }
                t.BlockEnergy.push_back(std::max(left, right) / static_cast<double>(got));
                count += 2.0 * got;
            }
            t.Rms = std::sqrt(sumSq / std::max(count, 1.0));
            t.Dc = sum / std::max(count, 1.0);
            Tunes->push_back(std::move(t));
        }
    }
    static void TearDownTestSuite() {
        delete Tunes;
        Tunes = nullptr;
    }
    static std::vector<TTune>* Tunes;
};
std::vector<TTune>* ModuleFiles::Tunes = nullptr;

TEST_F(ModuleFiles, FormatSizeSignatureAndTitle) {
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const TTune& t = (*Tunes)[i];
        EXPECT_EQ(t.Bytes.size(), Expected[i].Bytes);
        EXPECT_EQ(t.Type, Expected[i].Type);
        EXPECT_EQ(t.Channels, Expected[i].Channels);
        EXPECT_EQ(t.Title, std::string(qv::TuneName(qv::TuneTable[i])));
        ASSERT_GT(t.Bytes.size(), 1084u);
        if (i == 0) {
            EXPECT_EQ(std::string(t.Bytes.data(), 17), "Extended Module: ");
            EXPECT_EQ(static_cast<uint8_t>(t.Bytes[58]) | static_cast<uint8_t>(t.Bytes[59]) << 8, 0x0104);
        } else {
            EXPECT_EQ(std::string(t.Bytes.data() + 1080, 4), "M.K.");
        }
    }
}

// The jukebox moves on after a tune's play length: one pass lasts at least that long, so the
// player never loops back into the tune's opening before the move, and at most 2 s longer.
TEST_F(ModuleFiles, OnePassLastsFromThePlayLengthToTwoSecondsMore) {
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const double play = qv::TuneTable[i].Seconds;
        EXPECT_GE((*Tunes)[i].Seconds, play);
        EXPECT_LE((*Tunes)[i].Seconds, play + 2.0);
        // What the player renders of one pass, its last row included.
        const double rendered = static_cast<double>((*Tunes)[i].BlockEnergy.size()) / 100.0;
        EXPECT_GE(rendered, play);
        EXPECT_LE(rendered, play + 2.0 + 0.01);
    }
}

// The same rule from the generator's own modules: the rows of the order list at the speed and tempo
// in force on each row (Fxx below 32 sets the speed, from 32 the tempo), with no jump, break or row
// delay that would make the order list lie about the pass.
TEST(ModulePass, OrderListRowsLastFromThePlayLengthToTwoSecondsMore) {
    const std::vector<qv::music::TModule> songs = qv::music::BuildSongs();
    ASSERT_EQ(songs.size(), 10u);
    for (size_t i = 0; i < songs.size(); ++i) {
        const qv::music::TModule& m = songs[i];
        SCOPED_TRACE(m.Name);
        int speed = m.Speed, tempo = m.Tempo;
        double seconds = 0;
        for (int index : m.Order) {
            const qv::music::TPattern& p = m.Patterns.at(static_cast<size_t>(index));
            for (int row = 0; row < p.Rows; ++row) {
                for (int ch = 0; ch < p.Channels; ++ch) {
                    const qv::music::TCell& c = p.At(row, ch);
                    EXPECT_NE(c.Effect, qv::music::FxJump);
                    EXPECT_NE(c.Effect, qv::music::FxBreak);
                    EXPECT_FALSE(c.Effect == qv::music::FxExtended && (c.Param >> 4) == 0xE);
                    if (c.Effect == qv::music::FxSpeed && c.Param != 0)
                        (c.Param < 32 ? speed : tempo) = c.Param;
                }
                seconds += 2.5 * speed / tempo;
            }
        }
        EXPECT_GE(seconds, qv::TuneTable[i].Seconds);
        EXPECT_LE(seconds, qv::TuneTable[i].Seconds + 2.0);
    }
}

// Mean of the block energies over [from, to) s of the pass.
double MeanEnergy(const std::vector<double>& e, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * 100.0 + 0.5);
    const size_t b = std::min(e.size(), static_cast<size_t>(to * 100.0 + 0.5));
    double sum = 0;
    for (size_t k = a; k < b; ++k)
        sum += e[k];
    return b > a ? sum / static_cast<double>(b - a) : 0.0;
}

// The music closes before the play length: its last 300 ms there at least 30 dB below the tune's
// level, the rest of the pass silent (below -60 dBFS), and the close a decay, not a cut: from 10 dB
// below the tune's level to 30 dB below takes at least 100 ms of 50 ms windows.
TEST_F(ModuleFiles, MusicDecaysBeforeThePlayLengthAndTheRestOfThePassIsSilent) {
    constexpr double Silent = 1e-6; // -60 dBFS as a mean square
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const std::vector<double>& e = (*Tunes)[i].BlockEnergy;
        const double play = qv::TuneTable[i].Seconds;
        ASSERT_GE(e.size(), static_cast<size_t>(play * 100.0));
        const double level = MeanEnergy(e, 0.0, play);
        EXPECT_LE(10.0 * std::log10(MeanEnergy(e, play - 0.3, play) / level), -30.0);
        double loudestAfter = 0;
        for (size_t k = static_cast<size_t>(play * 100.0); k < e.size(); ++k)
            loudestAfter = std::max(loudestAfter, e[k]);
        EXPECT_LE(loudestAfter, Silent);
        size_t lastLoud = 0;
        for (size_t k = 5; k <= static_cast<size_t>(play * 100.0); ++k)
            if (MeanEnergy(e, (k - 5) / 100.0, k / 100.0) >= 0.1 * level) lastLoud = k;
        size_t quiet = lastLoud;
        while (quiet < e.size() && MeanEnergy(e, (quiet - 5) / 100.0, quiet / 100.0) > 1e-3 * level)
            ++quiet;
        EXPECT_GE(quiet - lastLoud, 10u) << "cut at " << lastLoud / 100.0 << " s";
    }
}

// No dead air while the music plays: up to where its close has decayed 20 dB below the tune's level, no
// stretch longer than 100 ms where both channels stay below -60 dBFS RMS (two overlapping 100 ms
// windows, 10 ms apart, both silent).
TEST_F(ModuleFiles, NoDeadAirWhileTheMusicPlays) {
    constexpr double Silent = 1e-6; // -60 dBFS as a mean square
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const std::vector<double>& e = (*Tunes)[i].BlockEnergy;
        ASSERT_GT(e.size(), 20u);
        const double level = MeanEnergy(e, 0.0, qv::TuneTable[i].Seconds);
        size_t end = 0;
        for (size_t k = 10; k <= e.size(); ++k)
            if (MeanEnergy(e, (k - 10) / 100.0, k / 100.0) >= 1e-2 * level) end = k;
        bool previousSilent = false;
        double window = 0;
        for (size_t k = 0; k < end; ++k) {
            window += e[k];
            if (k >= 10) window -= e[k - 10];
            if (k + 1 < 10) continue;
            const bool silent = window / 10.0 < Silent;
            EXPECT_FALSE(silent && previousSilent) << "silent around " << (k + 1) / 100.0 << " s";
            if (silent && previousSilent) break;
            previousSilent = silent;
        }
    }
}

TEST_F(ModuleFiles, SixDistinctPatternsAndEveryChannelPlaysNotes) {
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        EXPECT_GE((*Tunes)[i].DistinctPatterns, 6);
        for (size_t c = 0; c < (*Tunes)[i].NotesPerChannel.size(); ++c)
            EXPECT_GT((*Tunes)[i].NotesPerChannel[c], 8) << "channel " << c;
    }
}

TEST_F(ModuleFiles, MasteredBelowFullScaleWithinThreeDecibelsAndNoDc) {
    double loudest = -1e9, quietest = 1e9;
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const TTune& t = (*Tunes)[i];
        EXPECT_LT(t.Peak, 0.98);
        EXPECT_LT(std::fabs(t.Dc), 0.004);
        const double db = 20.0 * std::log10(t.Rms);
        EXPECT_GT(db, -30.0); // not silent
        loudest = std::max(loudest, db);
        quietest = std::min(quietest, db);
    }
    EXPECT_LE(loudest - quietest, 3.0);
}

TEST_F(ModuleFiles, GeneratorWritesTheSameBytesEveryRun) {
    const std::vector<qv::music::TModule> first = qv::music::BuildSongs();
    const std::vector<qv::music::TModule> second = qv::music::BuildSongs();
    ASSERT_EQ(first.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const std::vector<uint8_t> a = qv::music::WriteModule(first[i]);
        EXPECT_EQ(a, qv::music::WriteModule(second[i]));
        EXPECT_EQ(qv::music::ModuleFileName(static_cast<int>(i)), Expected[i].File);
        // The media on disk come from this generator.
        const std::vector<char>& onDisk = (*Tunes)[i].Bytes;
        EXPECT_TRUE(a.size() == onDisk.size() &&
                    std::equal(a.begin(), a.end(), onDisk.begin(),
                               [](uint8_t x, char y) { return x == static_cast<uint8_t>(y); }));
    }
}

// The two sides of each tune's pass in K-weighted loudness, second by second. A fixture of its own,
// so that only the tests that need the meter pay for it.
struct TStage {
    std::vector<double> LeftSeconds, RightSeconds; // K-weighted mean square of each side per second
    double Correlation = 0;                        // of the two sides over the pass
    double Range = 0, Range60 = 0;                 // loudness range of the pass and of its first minute, LU
};

class ModuleStage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Stages = new std::vector<TStage>();
        for (const TExpected& e : Expected) {
            openmpt::module module(ReadFile(std::string(QV_MEDIA_DIR) + "/" + e.File));
            std::vector<float> pass(
                2 * static_cast<size_t>(std::ceil(module.get_duration_seconds() + 1) * RenderRate));
            size_t frames = 0;
            while (frames + BlockFrames <= pass.size() / 2) {
                const size_t got =
                    module.read_interleaved_stereo(RenderRate, BlockFrames, pass.data() + 2 * frames);
                if (got == 0) break;
                frames += got;
            }
            pass.resize(2 * frames);
            TStage t;
            double lr = 0, ll = 0, rr = 0;
            for (size_t f = 0; f < frames; ++f) {
                lr += static_cast<double>(pass[2 * f]) * pass[2 * f + 1];
                ll += static_cast<double>(pass[2 * f]) * pass[2 * f];
                rr += static_cast<double>(pass[2 * f + 1]) * pass[2 * f + 1];
            }
            t.Correlation = lr / std::sqrt(std::max(ll * rr, 1e-30));
            t.LeftSeconds = SideSeconds(pass, qv::TChannels::Left, RenderRate);
            t.RightSeconds = SideSeconds(pass, qv::TChannels::Right, RenderRate);
            t.Range = LoudnessRange(t.LeftSeconds, t.RightSeconds, t.LeftSeconds.size());
            t.Range60 = LoudnessRange(t.LeftSeconds, t.RightSeconds, 60);
            Stages->push_back(std::move(t));
        }
    }
    static void TearDownTestSuite() {
        delete Stages;
        Stages = nullptr;
    }
    static std::vector<TStage>* Stages;
};
std::vector<TStage>* ModuleStage::Stages = nullptr;

// The stage is balanced: the two sides' K-weighted loudness within 1.5 dB over the pass and
// within 3 dB over any 10 s of it, so a listener on headphones is not pulled to one side by a tune
// or by a passage, and the jukebox's switches do not swing the image. Still a stereo image: the
// sides are far from identical (correlation below 0.9), and not two unrelated halves either.
TEST_F(ModuleStage, BothSidesEquallyLoudOverThePassAndEveryTenSeconds) {
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        const TStage& t = (*Stages)[i];
        const std::vector<double>& l = t.LeftSeconds;
        const std::vector<double>& r = t.RightSeconds;
        ASSERT_EQ(l.size(), r.size());
        ASSERT_GE(l.size(), 60u);
        double left = 0, right = 0;
        for (size_t k = 0; k < l.size(); ++k) {
            left += l[k];
            right += r[k];
        }
        EXPECT_NEAR(LoudnessDb(left) - LoudnessDb(right), 0.0, 1.5);
        const double passDb = LoudnessDb((left + right) / static_cast<double>(l.size()));
        double worst = 0;
        size_t worstStart = 0;
        for (size_t k = 0; k + 10 <= l.size(); ++k) {
            double wl = 0, wr = 0;
            for (size_t j = k; j < k + 10; ++j) {
                wl += l[j];
                wr += r[j];
            }
            // Windows 20 LU below the pass (a close easing out) are too quiet to pull the image.
            if (LoudnessDb((wl + wr) / 10.0) < passDb - 20.0) continue;
            const double lean = LoudnessDb(wl) - LoudnessDb(wr);
            if (std::fabs(lean) > std::fabs(worst)) {
                worst = lean;
                worstStart = k;
            }
        }
        EXPECT_NEAR(worst, 0.0, 3.0) << "the 10 s from " << worstStart << " s";
        EXPECT_LT(t.Correlation, 0.9);
        EXPECT_GT(t.Correlation, 0.3);
    }
}

// Each tune breathes: quieter passages (an intro, a break, a bridge) against the full band, a
// loudness range of at least 4 LU over the pass and 3 LU over its first minute.
TEST_F(ModuleStage, LoudnessRangeOfThePassAndOfItsFirstMinute) {
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(Expected[i].File);
        EXPECT_GE((*Stages)[i].Range, 4.0);
        EXPECT_GE((*Stages)[i].Range60, 3.0);
    }
}

// A loop end runs back into its start: the step across the seam is no bigger than the largest step
// inside the loop, loops are even and lie inside the sample.
TEST(ModuleSamples, LoopsJoinWithoutASteps) {
    for (const qv::music::TModule& song : qv::music::BuildSongs()) {
        for (const qv::music::TSample& s : song.Samples) {
            if (s.LoopLength == 0) continue;
            SCOPED_TRACE(song.Name + " / " + s.Name);
            ASSERT_LE(s.LoopStart + s.LoopLength, s.Data.size());
            if (song.Format == qv::music::TFormat::Mod) {
                EXPECT_EQ(s.LoopStart % 2, 0u);
                EXPECT_EQ(s.LoopLength % 2, 0u);
            }
            const std::vector<int16_t> q = qv::music::QuantiseSample16(s.Data);
            const size_t start = s.LoopStart, end = s.LoopStart + s.LoopLength;
            int largest = 0;
            for (size_t k = start + 1; k < end; ++k)
                largest = std::max(largest, std::abs(q[k] - q[k - 1]));
            EXPECT_LE(std::abs(q[start] - q[end - 1]), largest + 300);
        }
    }
}

// A one-shot dies away by its own end: its last 10 ms lie at least 40 dB under its peak, so a long
// note fades out rather than choking with a click when the sample runs out.
TEST(ModuleSamples, OneShotsDieAwayBeforeTheirEnd) {
    for (const qv::music::TModule& song : qv::music::BuildSongs()) {
        for (const qv::music::TSample& s : song.Samples) {
            if (s.LoopLength != 0 || s.Data.empty()) continue;
            SCOPED_TRACE(song.Name + " / " + s.Name);
            const size_t tail = std::min(s.Data.size(), static_cast<size_t>(s.Rate * 0.010));
            float peak = 0, end = 0;
            for (size_t k = 0; k < s.Data.size(); ++k) {
                peak = std::max(peak, std::fabs(s.Data[k]));
                if (k >= s.Data.size() - tail) end = std::max(end, std::fabs(s.Data[k]));
            }
            EXPECT_LE(end, peak * 0.01f);
        }
    }
}

} // namespace
