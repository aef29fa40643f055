// Tune 4, "Saturday Circuit": a bright chiptune in C major at 140 BPM: pulse waves, tracker
// arpeggio chords, a triangle bass and noise drums, with a key change for the last round.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildSaturdayCircuit() {
    TModule m;
    m.Name = "Saturday Circuit";
    m.Speed = 6;
    m.Tempo = 140;
    const TKey key{60, Major}; // C4

    // Chip drums: a square blip falling in pitch, noise bursts for snare and hat.
    TKickRecipe kickRecipe;
    kickRecipe.Rate = ModRate(12);
    kickRecipe.StartHz = 320;
    kickRecipe.EndHz = 55;
    kickRecipe.PitchDecay = 0.015f;
    kickRecipe.AmpDecay = 0.08f;
    kickRecipe.Seconds = 0.18;
    kickRecipe.Drive = 1.0f;
    kickRecipe.Click = 0;
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "blip kick - fenwicke", 60, 60);
    TSnareRecipe snareRecipe;
    snareRecipe.Rate = ModRate(12);
    snareRecipe.ToneHz = 240;
    snareRecipe.NoiseLevel = 0.9f;
    snareRecipe.NoiseDecay = 0.07f;
    snareRecipe.NoiseCutoff = 800;
    snareRecipe.Seconds = 0.16;
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "noise snare", 60, 50);
    THatRecipe hatRecipe;
    hatRecipe.Rate = ModRate(19);
    hatRecipe.Seconds = 0.04;
    hatRecipe.Decay = 0.012f;
    hatRecipe.Metal = 0;
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "noise hat", 60, 30);

    const auto pulse = [&](int period, float width, const std::string& name, int volume) {
        TToneRecipe recipe = ModTone(60, 0);
        recipe.Rate = ModRate(0) * period / 32.0;
        recipe.Saw = 0;
        recipe.Square = 1.0f;
        recipe.PulseWidth = width;
        recipe.Seconds = 0.05;
        recipe.Attack = 0.001f;
        recipe.Loop = ELoop::Cycle;
        return AddInstrument(m, SynthTone(recipe), name, 60, volume);
    };
    const uint8_t lead = pulse(32, 0.25f, "pulse 25%", 40);
    const uint8_t chords = pulse(32, 0.125f, "pulse 12.5%", 30);
    const uint8_t square = pulse(32, 0.5f, "square", 34);
    TToneRecipe triRecipe = ModTone(48, 0);
    triRecipe.Saw = 0;
    triRecipe.Triangle = 1.0f;
    triRecipe.Seconds = 0.05;
    triRecipe.Attack = 0.001f;
    triRecipe.Loop = ELoop::Cycle;
    const uint8_t tri = AddInstrument(m, SynthTone(triRecipe), "triangle bass", 48, 64);
    // The remaining bytes of the file go to a silent tail of a noise sweep used in the fills.
    TToneRecipe sweepRecipe = ModTone(60, 12);
    sweepRecipe.Saw = 0;
    sweepRecipe.Noise = 1.0f;
    sweepRecipe.Filter = EFilter::BandPass;
    sweepRecipe.CutoffStart = 300;
    sweepRecipe.CutoffEnd = 6000;
    sweepRecipe.CutoffTime = 0.5f;
    sweepRecipe.Resonance = 0.6f;
    sweepRecipe.Attack = 0.3f;
    sweepRecipe.Decay = 0.6f;
    sweepRecipe.Sustain = 0.0f;
    sweepRecipe.Seconds = 0.9;
    TSample sweepSample = SynthTone(sweepRecipe);
    sweepSample.Padding = true;
    const uint8_t sweep = AddInstrument(m, sweepSample, "noise riser", 60, 36);

    const TKit kit{{'K', {kick, 60, 60}},
                   {'S', {snare, 60, 50}},
                   {'s', {snare, 60, 24}},
                   {'h', {hat, 60, 26}},
                   {'H', {hat, 60, 40}},
                   {'W', {sweep, 60, 36}},
                   {'R', {snare, 60, -1, FxExtended, 0x93}}};
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("I vi IV V");
    const std::vector<TChord> chordsB = progression("ii V I vi");
    const std::vector<TChord> chordsB2 = progression("ii V IV V");
    const std::vector<TChord> chordsBreak = progression("IV V iii vi");

    const TVoice bassVoice{1, tri, 1, 56, 64, 40};
    const TVoice leadVoice{2, lead, 2, 44, 54, 30, 0x62, 0x30, 0x04};
    const TVoice chordVoice{3, chords, 1, -1};
    const int bassLow = 36;
    const std::string groove = "K.h.S.h.K.KhS.hh";
    const std::string fill = "K.h.S.h.K.S.SSRR";
    const std::string bassBounce = "1 - 8 - 1 - 8 - 1 - 8 - 5 - 8 -";
    const std::string arpRhythm = "x - - - x - - - x - - - x - x -";

    const std::string melodyA1 = "3 - 5 - 8 - 7 8 | 6 - ~ ~ 5 - 3 - | 4 - 6 - 8 - 9 8 | 7 - ~ ~ 5 - ~ ~";
    const std::string melodyA2 = "3 - 5 - 8 - 7 8 | 3' - ~ ~ 2' - 1' - | 6 - 1' - 6 - 4 - | 5 - 7 - 2' - ~ ~";
    const std::string melodyB1 = "4 - 6 - /2' - ~ ~ | 2' - 1' - 7 - 5 - | 1' - ~ ~ 5 - 3 - | 6 - ~ ~ ~ ~ . .";
    const std::string melodyB2 =
        "4 - 6 - /2' - ~ ~ | 2' - 1' - 7 - 5 - | 6 - 5 - 4 - 6 - | 7 - 1' - 2' - 3' -";

    const auto full = [&](const std::vector<TChord>& ch, const std::string& melody, bool fillLast,
                          int transpose) {
        TPattern p(64, 4);
        for (int bar = 0; bar < 4; ++bar)
            WriteDrums(p, 0, bar * 16, bar == 3 && fillLast ? fill : groove, kit);
        TVoice b = bassVoice, l = leadVoice, c = chordVoice;
        b.Transpose = l.Transpose = c.Transpose = transpose;
        WriteBass(p, 0, Bars(bassBounce), b, key, ch, 0, bassLow);
        WriteMelody(p, 0, melody, l, key);
        WriteArpChords(p, 0, 64, c, key, ch, 0, 55, 70, arpRhythm);
        return p;
    };

    TPattern intro(64, 4);
    WriteArpChords(intro, 0, 64, chordVoice, key, chordsA, 0, 55, 70, arpRhythm);
    WriteDrums(intro, 0, 48, "h.h.h.h.W.......", kit);
    WriteBass(intro, 0, Bars("1 - - - - - - - 1 - - - - - - -"), bassVoice, key, chordsA, 0, bassLow);

    const TPattern a1 = full(chordsA, melodyA1, false, 0);
    const TPattern a2 = full(chordsA, melodyA2, true, 0);
    const TPattern b1 = full(chordsB, melodyB1, false, 0);
    const TPattern b2 = full(chordsB2, melodyB2, true, 0);

    // Break: square-wave echoes of the tune in broken chords; the riser leads back in.
    TPattern break1(64, 4);
    const TVoice echo{2, square, 1, 30};
    WriteArpeggio(break1, 0, 64, "0 1 2 3 4 3 2 1", echo, key, chordsBreak, 0, 53);
    WriteArpChords(break1, 0, 64, chordVoice, key, chordsBreak, 0, 55, 70, "x - - - - - - - x - - - - - - -");
    WriteBass(break1, 0, Bars("1 - - - 1 - - - 1 - - - 1 - - -"), bassVoice, key, chordsBreak, 0, bassLow);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrums(break1, 0, bar * 16, "K.......S.......", kit);
    TPattern break2(64, 4);
    WriteArpeggio(break2, 0, 64, "0 2 4 2 1 3 4 3", echo, key, chordsBreak, 0, 53);
    WriteArpChords(break2, 0, 64, chordVoice, key, chordsBreak, 0, 55, 70, "x - - - - - - - x - - - - - - -");
    WriteBass(break2, 0, Bars("1 - - - 1 - - - 1 - - - 1 - - -"), bassVoice, key, chordsBreak, 0, bassLow);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrums(break2, 0, bar * 16, bar == 3 ? "W.......S.S.SSRR" : "K...S...K...S...", kit);

    // The last round a whole step higher.
    const TPattern a1Up = full(chordsA, melodyA1, false, 2);
    const TPattern a2Up = full(chordsA, melodyA2, true, 2);
    TPattern outro(32, 4);
    TVoice endChord = chordVoice;
    endChord.Transpose = 2;
    const std::vector<TChord> home = progression("I I");
    WriteArpChords(outro, 0, 32, endChord, key, home, 0, 55, 70);
    WriteDrums(outro, 0, 0, "K.h.S.h.K.h.S.h.K...............", kit);
    TVoice endBass = bassVoice;
    endBass.Transpose = 2;
    WriteBass(outro, 0, "1 - - - - - - - 8 - - - 1 - - - - - - - - - - - - - - - - - - -", endBass, key, home,
              0, bassLow);
    TVoice endLead = leadVoice;
    endLead.Transpose = 2;
    WriteMelody(outro, 0, "8 - 5 - 3 - 5 - 8 - ~ ~ ~ ~ ~ ~", endLead, key);
    SlideVolume(outro, 2, 16, 31, 0x02);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro, &a1, &a2, &b1, &b2, &a1, &a2, &break1, &break2, &b1, &b2, &a1Up, &a2Up, &outro})
        Play(m, *p);
    m.TargetBytes = 138432;
    return m;
}

} // namespace qv::music
