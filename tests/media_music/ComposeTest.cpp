// Chord numerals, scale degrees, voice leading and the line notations of the composition helpers.
#include <gtest/gtest.h>

#include "tools/music/Compose.h"

namespace {

using namespace qv::music;

TEST(Compose, ChordNumerals) {
    // Root is in semitones above the tonic and follows the scale: VI in minor is 8, where vi in
    // major is 9. Lower case gives a minor third. bVII is 10 in harmonic minor too, one below that
    // scale's raised seventh of 11.
    const struct {
        const char* Text;
        const TScale* Scale;
        int Root;
        std::vector<int> Intervals;
    } cases[] = {
        {"I", &Major, 0, {0, 4, 7}},         {"vi", &Major, 9, {0, 3, 7}},
        {"V7", &Major, 7, {0, 4, 7, 10}},    {"IVmaj7", &Major, 5, {0, 4, 7, 11}},
        {"bVII", &Major, 10, {0, 4, 7}},     {"viio", &Major, 11, {0, 3, 6}},
        {"i7", &Minor, 0, {0, 3, 7, 10}},    {"VI", &Minor, 8, {0, 4, 7}},
        {"V", &HarmonicMinor, 7, {0, 4, 7}}, {"Vsus", &Major, 7, {0, 5, 7}},
        {"II", &Phrygian, 1, {0, 4, 7}},     {"bVII", &HarmonicMinor, 10, {0, 4, 7}},
    };
    for (const auto& c : cases) {
        const TChord chord = ParseChord(c.Text, *c.Scale);
        EXPECT_EQ(chord.Root, c.Root) << c.Text;
        EXPECT_EQ(chord.Intervals, c.Intervals) << c.Text;
    }
    EXPECT_THROW(ParseChord("X", Major), std::runtime_error);
    EXPECT_THROW(ParseChord("Iq", Major), std::runtime_error);
}

TEST(Compose, ProgressionFillsStepsAndSplitsBars) {
    // The result has one chord per step, 16 to a bar. The comma halves the second bar, so IV holds
    // steps 16 to 23 and V 24 to 31; the | adds no steps.
    const std::vector<TChord> steps = ParseProgression("I IV,V | vi", Major, 16);
    ASSERT_EQ(steps.size(), 48u);
    EXPECT_EQ(steps[15].Root, 0);
    EXPECT_EQ(steps[16].Root, 5);
    EXPECT_EQ(steps[24].Root, 7);
    EXPECT_EQ(steps[47].Root, 9);
    // Spaces alone also separate bars: 3 * 12 = 36.
    EXPECT_EQ(ParseProgression("I I I", Major, 12).size(), 36u);
}

TEST(Compose, DegreesWrapIntoOctaves) {
    // Degrees count from 1, the tonic. Going down, 0 is the seventh an octave lower, 62 + 11 - 12
    // = 61, and -6 is the tonic an octave lower. The second argument of Degree shifts by
    // semitones.
    const TKey key{62, Major};
    EXPECT_EQ(key.Degree(1), 62);
    EXPECT_EQ(key.Degree(3), 66);
    EXPECT_EQ(key.Degree(8), 74);
    EXPECT_EQ(key.Degree(0), 61);
    EXPECT_EQ(key.Degree(-6), 50);
    EXPECT_EQ(key.Degree(7, -1), 72);
}

TEST(Compose, VoiceLeadingKeepsCommonTonesAndMovesLittle) {
    const TKey key{60, Major};
    // The empty list means there is no previous chord to lead from.
    const std::vector<int> c = VoiceLead(ParseChord("I", Major), key, {}, 55, 72, 3);
    ASSERT_EQ(c.size(), 3u);
    const std::vector<int> f = VoiceLead(ParseChord("IV", Major), key, c, 55, 72, 3);
    // C major to F major: C stays, E and G step up to F and A.
    int moved = 0;
    // Voices are paired by index, so the order of notes within a chord matters. The ideal move
    // costs 0 + 1 + 2 = 3 semitones.
    for (size_t i = 0; i < 3; ++i)
        moved += std::abs(f[i] - c[i]);
    EXPECT_LE(moved, 3);
    for (int n : f)
        EXPECT_TRUE(n % 12 == 0 || n % 12 == 5 || n % 12 == 9) << n;
    // Neither 61 nor 62 is a C major chord tone, so no voicing fits the range.
    EXPECT_THROW(VoiceLead(ParseChord("I", Major), key, {}, 61, 62, 3), std::runtime_error);
}

TEST(Compose, MelodyNotation) {
    const TKey key{60, Major};
    TPattern p(16, 4);
    TVoice voice{2, 3, 2, 40, 60, 20, 0x34, 0x20, 0x02};
    // Each token takes 2 rows, so eight fill the 16-row pattern. 5'! is the fifth an octave up
    // with the accent volume, 67 + 12 = 79 at 60; #4, is the fourth raised and dropped an octave,
    // 65 + 1 - 12 = 54.
    WriteMelody(p, 0, "1 5'! - ~ . /3? #4, >", voice, key);
    EXPECT_EQ(p.At(0, 2).Note, 60);
    EXPECT_EQ(p.At(0, 2).Instrument, 3);
    EXPECT_EQ(p.At(0, 2).Volume, 40);
    EXPECT_EQ(p.At(2, 2).Note, 79);
    EXPECT_EQ(p.At(2, 2).Volume, 60);
    EXPECT_EQ(p.At(4, 2).Note, NoteNone);
    EXPECT_EQ(p.At(6, 2).Effect, FxVibrato);
    // The second row of the ~ step: the vibrato is written on both of its rows.
    EXPECT_EQ(p.At(7, 2).Param, 0x34);
    EXPECT_EQ(p.At(8, 2).Note, NoteOff);
    EXPECT_EQ(p.At(10, 2).Note, 64);
    EXPECT_EQ(p.At(10, 2).Effect, FxTonePorta);
    EXPECT_EQ(p.At(10, 2).Volume, -1); // a slide keeps the sounding note's volume
    EXPECT_EQ(p.At(12, 2).Note, 54);
    EXPECT_EQ(p.At(14, 2).Effect, FxVolumeSlide);
    // Nine tokens would need 18 rows.
    EXPECT_THROW(WriteMelody(p, 0, "1 1 1 1 1 1 1 1 1", voice, key), std::runtime_error);
}

TEST(Compose, BassFollowsTheChordAndLeadsIntoTheNext) {
    const TKey key{62, Major};
    const std::vector<TChord> chords = ParseProgression("I V", Major, 4);
    TPattern p(8, 4);
    WriteBass(p, 0, "1 5 8 p 1 3 . -", TVoice{1, 2}, key, chords, 0, 38);
    EXPECT_EQ(p.At(0, 1).Note, 38); // D
    EXPECT_EQ(p.At(1, 1).Note, 45); // A, the fifth
    EXPECT_EQ(p.At(2, 1).Note, 50); // D an octave up
    // The p looks ahead to the next chord's root and takes the scale note under it, not a tone of
    // the current chord.
    EXPECT_EQ(p.At(3, 1).Note, 43); // G, the scale step below A
    EXPECT_EQ(p.At(4, 1).Note, 45); // A, root of V
    EXPECT_EQ(p.At(5, 1).Note, 49); // C#, its third
    EXPECT_EQ(p.At(6, 1).Note, NoteOff);
}

TEST(Compose, ArpeggioChordsCarryTheChordInTheEffect) {
    const TKey key{60, Major};
    TPattern p(8, 4);
    WriteArpChords(p, 0, 8, TVoice{3, 1}, key, ParseProgression("I vi", Major, 4), 0, 55, 70);
    EXPECT_GE(p.At(0, 3).Note, 55);
    // The effect has to be on each row, because a tracker arpeggio sounds just on the rows that
    // carry it.
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(p.At(r, 3).Effect, FxArpeggio) << r;
    EXPECT_NE(p.At(4, 3).Note, NoteNone); // the chord change strikes
    // Compared by pitch class, so any inversion of A minor (A, C or E at the bottom) passes.
    const int pc = p.At(4, 3).Note % 12;
    EXPECT_TRUE(pc == 9 || pc == 0 || pc == 4) << p.At(4, 3).Note;
}

// A pass closed on a small song: one sustained note per channel in a pattern the order list plays
// twice (rows of 0.12 s at speed 6, tempo 125).
TEST(Compose, ClosePassFadesTheLastCopyAndAppendsTheSilentTail) {
    TModule m;
    m.Samples.resize(1);
    m.Samples[0].Volume = 48;
    TPattern p(64, 4);
    for (int ch = 0; ch < 4; ++ch) {
        p.At(0, ch) = {.Note = 60, .Instrument = 1};
        p.At(8, ch).Effect = FxVibrato;
        p.At(8, ch).Param = 0x34;
    }
    p.At(62, 0) = {.Note = 64, .Instrument = 1};
    m.Order = {m.AddPattern(p), 0};
    const TModule before = m;
    // 128 rows are 15.36 s: the music fits a play length of 16 s.
    TModule tooLong = m;
    EXPECT_THROW(ClosePass(tooLong, 15), std::runtime_error);
    ClosePass(m, 16);
    EXPECT_TRUE(EndsInSilence(m));
    EXPECT_THROW(ClosePass(m, 16), std::runtime_error);
    // The first pass of the pattern plays as written; the second is a faded copy.
    ASSERT_EQ(m.Order.size(), 3u);
    EXPECT_EQ(m.Order[0], 0);
    EXPECT_EQ(m.Patterns[0], before.Patterns[0]);
    const TPattern& faded = m.Patterns.at(static_cast<size_t>(m.Order[1]));
    // Two seconds are 17 rows: rows 47..63 slide down, the vibrato keeping its slot as 6xy; the note
    // on row 62 comes in all but silent.
    EXPECT_EQ(faded.At(46, 1), TCell{});
    EXPECT_EQ(faded.At(47, 1).Effect, FxVolumeSlide);
    EXPECT_EQ(faded.At(8, 1).Effect, FxVibrato);
    int slid = 0;
    for (int row = 47; row < 64; ++row)
        slid += (faded.At(row, 2).Param & 0x0F) * (m.Speed - 1);
    EXPECT_GE(slid, 64);
    EXPECT_LE(faded.At(62, 0).Volume, 1);
    // The tail: every channel at volume 0, then empty rows to the play length plus PassOverrun.
    const TPattern& tail = m.Patterns.at(static_cast<size_t>(m.Order[2]));
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(tail.At(0, ch), (TCell{.Effect = FxSetVolume, .Param = 0}));
    const double seconds = (128 + tail.Rows) * RowSeconds(m);
    EXPECT_GE(seconds, 16 + PassOverrun);
    EXPECT_LT(seconds, 16 + PassOverrun + RowSeconds(m));
    // Music ending more than a tail pattern before the play length is a composing fault.
    TModule tooShort = before;
    EXPECT_THROW(ClosePass(tooShort, 30), std::runtime_error);
}

} // namespace
