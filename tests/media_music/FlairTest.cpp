// The hand-written effect columns, written echoes, drums fitted into another part's gaps and the
// body offset taken out of a looped sample.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tools/music/Flair.h"

namespace {

using namespace qv::music;

TModule OneSampleModule() {
    TModule m;
    TSample s;
    s.Volume = 40;
    m.Samples.push_back(s);
    return m;
}

void Strike(TPattern& p, int row, int channel, int note, int volume = -1) {
    p.At(row, channel).Note = note;
    p.At(row, channel).Instrument = 1;
    p.At(row, channel).Volume = volume;
}

TEST(Flair, EffectColumnTakesTheVolumesSlotAndLeavesStops) {
    TPattern p(8, 2);
    Strike(p, 0, 1, 60, 50);
    p.At(2, 1).Note = NoteOff;
    WriteEffects(p, 1, 0, "320 | 446 ED3 - . e93");
    EXPECT_EQ(p.At(0, 1).Effect, FxTonePorta);
    EXPECT_EQ(p.At(0, 1).Param, 0x20);
    EXPECT_EQ(p.At(0, 1).Volume, -1); // a MOD cell holds one command
    EXPECT_EQ(p.At(1, 1).Effect, FxVibrato);
    EXPECT_EQ(p.At(1, 1).Param, 0x46);
    EXPECT_FALSE(p.At(2, 1).HasEffect()); // the stop keeps its row
    EXPECT_FALSE(p.At(3, 1).HasEffect());
    EXPECT_EQ(p.At(5, 1).Effect, FxExtended);
    EXPECT_EQ(p.At(5, 1).Param, 0x93);
    EXPECT_EQ(p.At(0, 0), TCell{});
    EXPECT_THROW(WriteEffects(p, 1, 0, "44"), std::runtime_error);
    EXPECT_THROW(WriteEffects(p, 1, 0, "4G6"), std::runtime_error);
}

TEST(Flair, EchoesLandInRestsAndDieAway) {
    const TModule m = OneSampleModule();
    // A sustained note stopped on row 1: three echoes two rows apart, each at half the volume,
    // with a fade between them.
    TPattern rests(12, 1);
    Strike(rests, 0, 0, 64);
    rests.At(1, 0).Note = NoteOff;
    EchoNotes(m, rests, 0, 2, 3, 0.5, TEchoInto::Rests);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(rests.At(2 * k, 0).Note, 64) << k;
        EXPECT_EQ(rests.At(2 * k, 0).Volume, static_cast<int>(std::lround(40 * std::pow(0.5, k)))) << k;
        EXPECT_EQ(rests.At(2 * k + 1, 0).Effect, FxVolumeSlide) << k;
    }
    EXPECT_EQ(rests.At(8, 0).Note, NoteNone);

    // Without a stop the note still holds: no repeat over it, unless its voice dies by itself.
    TPattern held(8, 1);
    Strike(held, 0, 0, 64);
    EchoNotes(m, held, 0, 2, 2, 0.5, TEchoInto::Rests);
    EXPECT_EQ(held.At(2, 0).Note, NoteNone);
    EchoNotes(m, held, 0, 2, 2, 0.5, TEchoInto::Holds);
    EXPECT_EQ(held.At(2, 0).Note, 64);
    EXPECT_EQ(held.At(4, 0).Note, 64);

    // The next note ends the echoes, and a row that holds an effect is still the note's own.
    TPattern busy(8, 1);
    Strike(busy, 0, 0, 64);
    busy.At(2, 0).Effect = FxVibrato;
    busy.At(2, 0).Param = 0x44;
    Strike(busy, 3, 0, 67);
    EchoNotes(m, busy, 0, 2, 2, 0.5, TEchoInto::Holds);
    EXPECT_EQ(busy.At(2, 0).Note, NoteNone);
    EXPECT_EQ(busy.At(5, 0).Note, 67);
    EXPECT_EQ(busy.At(5, 0).Volume, 20);
}

TEST(Flair, DrumsTakeOnlyTheRowsWhereNoNoteStrikes) {
    const TKit kit{{'h', TDrumHit{2, 60, 30}}};
    TPattern p(4, 1);
    Strike(p, 0, 0, 64);
    p.At(1, 0).Effect = FxArpeggio;
    p.At(1, 0).Param = 0x37;
    p.At(2, 0).Note = NoteOff;
    WriteDrumsInGaps(p, 0, 0, "hhhh", kit);
    EXPECT_EQ(p.At(0, 0).Note, 64);
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(p.At(row, 0).Instrument, 2) << row;
        EXPECT_EQ(p.At(row, 0).Volume, 30) << row;
        EXPECT_FALSE(p.At(row, 0).HasEffect()) << row;
    }
    EXPECT_THROW(WriteDrumsInGaps(p, 0, 0, "x", kit), std::runtime_error);
}

TEST(Flair, BodyOffsetFollowingTheEnvelopeIsTakenOutBeforeTheLoop) {
    // A pulse of width 0.25 (mean -0.5 of its height) decaying from 1 to 0.5 over its body, then a
    // loop whose own mean is zero.
    constexpr int Period = 16, Body = 40 * Period, Loop = 8 * Period;
    TSample s;
    for (int i = 0; i < Body + Loop; ++i) {
        const double env = i < Body ? 1.0 - 0.5 * i / Body : 0.5;
        const double pulse = (i % Period) < Period / 4 ? 1.0 : -1.0;
        s.Data.push_back(static_cast<float>(env * (i < Body ? pulse : (i % Period < Period / 2 ? 1 : -1))));
    }
    s.LoopStart = Body;
    s.LoopLength = Loop;
    const std::vector<float> loop(s.Data.begin() + Body, s.Data.end());
    const float first = s.Data[0];
    RemoveBodyOffset(s, Period);
    const auto mean = [&](int from, int to) {
        return std::accumulate(s.Data.begin() + from, s.Data.begin() + to, 0.0) / (to - from);
    };
    EXPECT_NEAR(mean(4 * Period, 12 * Period), 0.0, 0.02);
    EXPECT_NEAR(mean(28 * Period, 36 * Period), 0.0, 0.02);
    EXPECT_EQ(s.Data[0], first);
    EXPECT_EQ(std::vector<float>(s.Data.begin() + Body, s.Data.end()), loop);
}

} // namespace
