// The MOD and XM writers on small modules: header fields, note encoding, padding to an exact size,
// breaks and tempo, and what libopenmpt reads back.
#include <gtest/gtest.h>

#include <cmath>

#include <libopenmpt/libopenmpt.hpp>

#include "tools/music/ModuleWriter.h"
#include "tools/music/Songs.h"

namespace {

using namespace qv::music;

// Reads a big-endian word, the byte order of a MOD's lengths and loop points. There is no bounds
// check, so the tests assert the file's exact size before they call it.
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] << 8 | b[at + 1];
}

// The valid module the MOD tests start from. Their expected sizes, offsets and periods are worked
// out from these values, so a change here shifts them.
TModule SmallMod() {
    TModule m;
    m.Name = "Test";
    TSample tone;
    tone.Name = "tone";
    tone.Rate = ModC2Rate;
    tone.RootMidi = 60;
    tone.Data.assign(100, 0.5f);
    // The loop ends at 20 + 64 = 84, so the last 16 of the 100 frames are never played and the
    // writer is expected to drop them.
    tone.LoopStart = 20;
    tone.LoopLength = 64;
    tone.Volume = 48;
    m.Samples.push_back(tone);
    TSample hit;
    hit.Name = "hit";
    // An octave above ModC2Rate, so the same note 60 has to come out an octave higher than on the
    // first sample: period 214 instead of 428.
    hit.Rate = ModRate(12);
    hit.RootMidi = 60;
    hit.Data.assign(51, -1.0f);
    hit.Padding = true;
    m.Samples.push_back(hit);
    TPattern p(64, 4);
    // A cell is note, sample counted from 1, volume, effect and parameter; a volume of -1 means
    // none is set.
    p.At(0, 0) = TCell{60, 1, -1, 0, 0};
    p.At(1, 1) = TCell{60, 2, 32, 0, 0};
    p.At(2, 2) = TCell{48, 1, -1, FxVibrato, 0x34};
    m.Patterns.push_back(p);
    m.Patterns.push_back(TPattern(16, 4));
    m.Order = {0, 1, 0};
    return m;
}

TEST(ModWriter, HeaderSamplesAndNotes) {
    TModule m = SmallMod();
    m.MasterVolume = 0.5;
    const std::vector<uint8_t> b = WriteMod(m);
    // Header, two patterns of 64 rows * 4 channels * 4 bytes, then the samples. The short pattern
    // still takes a full 1024 bytes.
    ASSERT_EQ(b.size(), 1084u + 2 * 1024 + 84 + 52);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "Test");
    EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
    // Sample 1: data up to the loop end only, loop in words, volume scaled by the master volume.
    EXPECT_EQ(Be16(b, 20 + 22), 42u);
    // Sample headers are 30 bytes each from offset 20, with the volume at + 25: 48 * 0.5 = 24.
    EXPECT_EQ(b[20 + 25], 24);
    EXPECT_EQ(Be16(b, 20 + 26), 10u);
    EXPECT_EQ(Be16(b, 20 + 28), 32u);
    // Sample 2: odd length rounded up, a one-shot with the idle loop of one word.
    EXPECT_EQ(Be16(b, 50 + 22), 26u);
    EXPECT_EQ(Be16(b, 50 + 28), 1u);
    // The order list's length, with the list itself starting at 952.
    EXPECT_EQ(b[950], 3);
    EXPECT_EQ(b[952], 0);
    EXPECT_EQ(b[953], 1);
    // Row 0: C-2 (period 428) on sample 1; row 1: the sample an octave up plays C-3 (214) at its root.
    const size_t row0 = 1084, row1 = 1084 + 16;
    // A cell's period is 12 bits: the low nibble of byte 0 and all of byte 1. The sample number is
    // split over the high nibbles of bytes 0 and 2.
    EXPECT_EQ(((b[row0] & 0x0F) << 8) | b[row0 + 1], 428);
    EXPECT_EQ((b[row0] & 0xF0) | (b[row0 + 2] >> 4), 1);
    EXPECT_EQ(((b[row1 + 4] & 0x0F) << 8) | b[row1 + 5], 214);
    EXPECT_EQ(b[row1 + 6] & 0x0F, FxSetVolume);
    // The cell's volume is scaled by the master volume too: 32 * 0.5 = 16.
    EXPECT_EQ(b[row1 + 7], 16);
    const size_t row2 = 1084 + 32;
    EXPECT_EQ(((b[row2 + 8] & 0x0F) << 8) | b[row2 + 9], 856);
    EXPECT_EQ(b[row2 + 10] & 0x0F, FxVibrato);
    EXPECT_EQ(b[row2 + 11], 0x34);
    // The 16-row pattern ends with a break on its last row.
    const size_t last = 1084 + 1024 + 15 * 16;
    // The break may sit in any channel of the row, so the test doesn't depend on which free slot
    // the writer picks.
    bool hasBreak = false;
    for (int c = 0; c < 4; ++c)
        hasBreak |= (b[last + 4 * c + 2] & 0x0F) == FxBreak;
    EXPECT_TRUE(hasBreak);
}

TEST(ModWriter, PadsToTheTargetSizeAndSetsTempo) {
    TModule m = SmallMod();
    // Neither value is the usual default of 125 and 6, which would last 144 * 6 * 0.02 = 17.28 s
    // instead of 14.4 s, so the duration shows that both were written.
    m.Tempo = 100;
    m.Speed = 4;
    m.TargetBytes = 5000;
    const std::vector<uint8_t> b = WriteMod(m);
    ASSERT_EQ(b.size(), 5000u);
    // The padding goes into the second sample, and its header length must cover it: 5000 - 1084 -
    // 2048 - 84 = 1784 bytes, or 892 words.
    EXPECT_EQ(Be16(b, 50 + 22) * 2 + 42 * 2 + 1084 + 2048, 5000u);
    openmpt::module module(b);
    // Two full patterns of 64 rows and the 16-row one: 144 rows at 4 ticks of 2.5 / 100 s.
    EXPECT_NEAR(module.get_duration_seconds(), 144 * 4 * 0.025, 0.01);
}

struct TFailCase {
    const char* Name;
    void (*Break)(TModule&);
};

TEST(ModWriter, RefusesWhatTheFormatCannotHold) {
    const TFailCase cases[] = {
        {"note above B-3",
         [](TModule& m) {
             // Note 60 has index 12 on this sample, so 84 gives 36, one past the last of the three
             // octaves (0 to 35).
             m.Patterns[0].At(5, 0) = TCell{84, 1, -1, 0, 0};
         }},
        {"note below C-1",
         [](TModule& m) {
             // Index -1, just under note 48, which SmallMod uses as the lowest one allowed.
             m.Patterns[0].At(5, 0) = TCell{47, 1, -1, 0, 0};
         }},
        {"volume and effect",
         [](TModule& m) {
             // A MOD cell has no volume column: a volume is written as the set-volume effect, so
             // it can't share the cell with a vibrato.
             m.Patterns[0].At(5, 0) = TCell{60, 1, 30, FxVibrato, 1};
         }},
        {"target too small", [](TModule& m) { m.TargetBytes = 2000; }},
        {"odd loop", [](TModule& m) { m.Samples[0].LoopStart = 21; }},
        {"long name", [](TModule& m) { m.Name = "twenty-one characters"; }},
        {"no free slot for the break",
         [](TModule& m) {
             // Row 15 is the last of the 16-row pattern, where the break has to go; here each
             // channel's effect is taken.
             for (int c = 0; c < 4; ++c)
                 m.Patterns[1].At(15, c) = TCell{-1, 0, -1, FxVibrato, 0x11};
         }},
    };
    for (const TFailCase& c : cases) {
        // A fresh module for each case, so that one defect can't hide behind another.
        TModule m = SmallMod();
        c.Break(m);
        EXPECT_THROW(WriteMod(m), std::runtime_error) << c.Name;
    }
}

// One finetune step is an eighth of a semitone, 1/96 of an octave, and the index goes to the
// nearest semitone. A rate 7/96 up is therefore one semitone less one step: index 13, finetune -1.
TEST(ModWriter, FinetuneFollowsTheSampleRate) {
    TSample s;
    s.RootMidi = 60;
    const struct {
        double Rate;
        int Finetune, Index;
    } cases[] = {
        {ModC2Rate, 0, 12},
        {ModRate(12), 0, 24},
        {ModRate(-12), 0, 0},
        {ModC2Rate * std::pow(2.0, 1.0 / 96), 1, 12},
        {ModC2Rate * std::pow(2.0, -3.0 / 96), -3, 12},
        {ModC2Rate * std::pow(2.0, 7.0 / 96), -1, 13},
    };
    for (const auto& c : cases) {
        s.Rate = c.Rate;
        EXPECT_EQ(ModFinetune(s), c.Finetune) << c.Rate;
        EXPECT_EQ(ModNoteIndex(s, 60), c.Index) << c.Rate;
    }
}

TEST(XmWriter, LibopenmptReadsNotesInstrumentsAndEnvelopes) {
    TModule m;
    m.Format = TFormat::Xm;
    m.Name = "Xm test";
    m.Channels = 6;
    m.Tempo = 140;
    m.Speed = 5;
    TSample s;
    s.Name = "sixteen";
    s.Rate = 8363.0 * 4;
    s.RootMidi = 60;
    s.SixteenBit = true;
    s.Data.assign(400, 0.0f);
    // A square wave of 40 frames a period; the loop from 200 for 200 frames holds five whole
    // periods, so it joins without a jump.
    for (size_t i = 0; i < s.Data.size(); ++i)
        s.Data[i] = (i % 40 < 20) ? 0.5f : -0.5f;
    s.LoopStart = 200;
    s.LoopLength = 200;
    s.VolumeEnvelope.Points = {{0, 0}, {4, 64}, {20, 32}};
    s.VolumeEnvelope.Sustain = 2;
    m.Samples.push_back(s);
    // The copy keeps the rate, root and envelope, so both instruments share one tuning and their
    // notes can be compared below.
    TSample pad = s;
    pad.Name = "eight";
    pad.SixteenBit = false;
    pad.LoopStart = pad.LoopLength = 0;
    pad.Padding = true;
    m.Samples.push_back(pad);
    TPattern p(32, 6);
    p.At(0, 5) = TCell{60, 1, 40, 0, 0};
    p.At(4, 5) = TCell{NoteOff, 0, -1, 0, 0};
    p.At(8, 0) = TCell{72, 2, -1, FxArpeggio, 0x37};
    m.Patterns.push_back(p);
    m.Order = {0, 0};
    m.TargetBytes = 4001; // odd: the 8-bit sample takes the odd byte
    const std::vector<uint8_t> b = WriteXm(m);
    ASSERT_EQ(b.size(), 4001u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(b[58] | b[59] << 8, 0x0104);
    openmpt::module module(b);
    EXPECT_EQ(module.get_metadata("type"), "xm");
    EXPECT_EQ(module.get_metadata("title"), "Xm test");
    EXPECT_EQ(module.get_num_channels(), 6);
    EXPECT_EQ(module.get_num_instruments(), 2);
    EXPECT_EQ(module.get_pattern_num_rows(0), 32);
    // Read before anything is rendered, so this is the starting tempo.
    EXPECT_EQ(module.get_current_tempo(), 140);
    EXPECT_EQ(module.get_current_speed(), 5);
    // The root at the sample's rate lands on C-4 with the tuning in the sample (relative note 24).
    const int root = module.get_pattern_row_channel_command(0, 0, 5, openmpt::module::command_note);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 0, 5, openmpt::module::command_volume), 40);
    // Values above 120 are libopenmpt's special notes, not pitches.
    EXPECT_GT(module.get_pattern_row_channel_command(0, 4, 5, openmpt::module::command_note), 120); // key-off
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 8, 0, openmpt::module::command_note), root + 12);
    // XM counts notes from 1 at C-0, so C-4 is 4 * 12 + 1 = 49.
    EXPECT_EQ(XmNote(s, 60), 49);
    EXPECT_EQ(module.get_pattern_row_channel_command(0, 8, 0, openmpt::module::command_parameter), 0x37);
    int rel = 0, fine = 0;
    XmTuning(s, rel, fine);
    // 8363 Hz is the rate at C-4 untransposed; four times that is two octaves, 24 semitones, with
    // nothing left for the finetune.
    EXPECT_EQ(rel, 24);
    EXPECT_EQ(fine, 0);
}

} // namespace
