// Tune 9, "Under Chrome Moon": dark acid electro in B Phrygian at 112 BPM: a resonant sliding
// bass, hard drums, minor stabs and a cold lead.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildUnderChromeMoon() {
    TModule m;
    m.Name = "Under Chrome Moon";
    m.Speed = 6;
    m.Tempo = 112;
    const TKey key{59, Phrygian}; // B3

    TKickRecipe kickRecipe;
    kickRecipe.Rate = ModRate(12);
    kickRecipe.StartHz = 230;
    kickRecipe.EndHz = 42;
    kickRecipe.AmpDecay = 0.16f;
    kickRecipe.Drive = 0.9f;
    kickRecipe.Seconds = 0.35;
    TSample kickSample = SynthKick(kickRecipe);
    kickSample.Padding = true;
    const uint8_t kick = AddInstrument(m, kickSample, "hard kick - vixennes", 60, 64);
    TSnareRecipe snareRecipe;
    snareRecipe.Rate = ModRate(12);
    snareRecipe.Clap = true;
    snareRecipe.ToneHz = 210;
    snareRecipe.NoiseLevel = 0.8f;
    snareRecipe.NoiseDecay = 0.13f;
    snareRecipe.Seconds = 0.3;
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "chrome snare", 60, 54);
    THatRecipe hatRecipe;
    hatRecipe.Rate = ModRate(21);
    hatRecipe.Seconds = 0.06;
    hatRecipe.Decay = 0.02f;
    hatRecipe.Metal = 0.8f;
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "metal hat", 60, 32);

    TToneRecipe acidRecipe = ModTone(48, 0);
    acidRecipe.Saw = 1.0f;
    acidRecipe.Filter = EFilter::LowPass;
    acidRecipe.CutoffStart = 3000;
    acidRecipe.CutoffEnd = 350;
    acidRecipe.CutoffTime = 0.09f;
    acidRecipe.Resonance = 0.85f;
    acidRecipe.Drive = 0.4f;
    acidRecipe.Decay = 0.25f;
    acidRecipe.Sustain = 0.3f;
    acidRecipe.Seconds = 0.5;
    acidRecipe.Loop = ELoop::Cycle;
    const uint8_t acid = AddInstrument(m, SynthTone(acidRecipe), "acid line", 48, 52);

    TToneRecipe stabRecipe = ModTone(60, 0);
    stabRecipe.Voices = 3;
    stabRecipe.DetuneCents = 18;
    stabRecipe.Filter = EFilter::LowPass;
    stabRecipe.CutoffStart = 5000;
    stabRecipe.CutoffEnd = 900;
    stabRecipe.CutoffTime = 0.08f;
    stabRecipe.Decay = 0.2f;
    stabRecipe.Sustain = 0.0f;
    stabRecipe.Seconds = 0.45;
    const uint8_t stabMinor = AddInstrument(m, SynthChord(stabRecipe, {0, 3, 7}), "stab min", 60, 44);
    stabRecipe.Seed = 14;
    const uint8_t stabMajor = AddInstrument(m, SynthChord(stabRecipe, {0, 4, 7}), "stab maj", 60, 44);

    TToneRecipe padRecipe = ModTone(60, 0);
    padRecipe.Voices = 4;
    padRecipe.DetuneCents = 26;
    padRecipe.Filter = EFilter::LowPass;
    padRecipe.CutoffStart = 900;
    padRecipe.CutoffEnd = 900;
    padRecipe.Resonance = 0.4f;
    padRecipe.Attack = 0.5f;
    padRecipe.Sustain = 0.9f;
    padRecipe.Seconds = 0.8;
    padRecipe.Loop = ELoop::Crossfade;
    padRecipe.LoopSeconds = 1.6;
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 12}), "moon pad min", 60, 40);
    padRecipe.Seed = 15;
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "moon pad maj", 60, 40);

    TToneRecipe leadRecipe = ModTone(60, 0);
    leadRecipe.Saw = 0;
    leadRecipe.Square = 1.0f;
    leadRecipe.PulseWidth = 0.2f;
    leadRecipe.Voices = 2;
    leadRecipe.DetuneCents = 12;
    leadRecipe.Filter = EFilter::LowPass;
    leadRecipe.CutoffStart = 2600;
    leadRecipe.CutoffEnd = 2600;
    leadRecipe.Attack = 0.01f;
    leadRecipe.Sustain = 0.8f;
    leadRecipe.Seconds = 0.3;
    leadRecipe.Loop = ELoop::Crossfade;
    leadRecipe.LoopSeconds = 0.5;
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "cold lead", 60, 46);
    TSample crash = SynthCymbal(ModRate(12), 1.5, 0.6f, 91);
    crash.Padding = true;
    const uint8_t cymbal = AddInstrument(m, crash, "crash", 60, 40);

    const TKit kit{{'K', {kick, 60, 64}},   {'k', {kick, 60, 40}},
                   {'S', {snare, 60, 54}},  {'s', {snare, 60, 20}},
                   {'h', {hat, 60, 24}},    {'H', {hat, 60, 40}},
                   {'C', {cymbal, 60, 44}}, {'R', {snare, 60, -1, FxExtended, 0x93}}};
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i II i i");
    const std::vector<TChord> chordsB = progression("VI vii i i");
    const std::vector<TChord> chordsC = progression("iv VI II i");

    const TVoice acidVoice{1, acid, 1, 48, 62, 30, 0x34, 0x60};
    const TVoice leadVoice{2, lead, 2, 44, 54, 30, 0x36, 0x18, 0x03};
    const TVoice stabVoice{2, stabMajor, 1, 48};
    const TVoice padVoice{3, padMajor, 1, 38};
    const int bassLow = 36;
    const std::string acid1 = "1! 1 8 1 /8 1 3 1 1! 8 1 /5 1 8 /7 1";
    const std::string acid2 = "1! . 1 8! . 1 /3 . 1 1 8 . /7! 5 1 .";
    const std::string beat = "K.h.S.hKK.h.S.hh";
    const std::string beat2 = "K.hHS.hKK.hkS.Hh";
    const std::string fill = "K.h.S.hKS.SSSRRR";
    const std::string stabs = "x . . x . . x . . . x . . x . .";

    const auto drums = [&](TPattern& p, const std::string& last) {
        for (int bar = 0; bar < 4; ++bar)
            WriteDrums(p, 0, bar * 16, bar == 3 ? last : (bar % 2 ? beat2 : beat), kit);
    };
    const auto acidLine = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteBass(p, 0, acid1 + " " + acid2 + " " + acid1 + " " + acid2, acidVoice, key, chords, 0, bassLow);
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 54);
    };

    TPattern intro1(64, 4);
    acidLine(intro1, chordsA);
    TPattern intro2(64, 4);
    acidLine(intro2, chordsA);
    drums(intro2, fill);
    pads(intro2, chordsA);

    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          const std::string& last, bool withStabs) {
        TPattern p(64, 4);
        drums(p, last);
        WriteDrums(p, 0, 0, "C", kit);
        acidLine(p, chords);
        pads(p, chords);
        if (withStabs)
            WriteChordSamples(p, 0, 64, stabVoice, stabMajor, stabMinor, key, chords, 0, 54, stabs);
        else
            WriteMelody(p, 0, melody, leadVoice, key);
        return p;
    };
    const std::string melodyA = "5 - ~ ~ ~ ~ 4 - | 3 - ~ ~ 2 - ~ ~ | 1 - ~ ~ 2 - 3 - | 5 - ~ ~ ~ ~ . .";
    const std::string melodyA2 = "5 - ~ ~ ~ ~ 4 - | 3 - ~ ~ 2 - ~ ~ | 1 - 2 - 3 - 5 - | 8 - ~ ~ 7 - ~ ~";
    const std::string melodyB = "6 - ~ ~ 5 - 3 - | 7 - ~ ~ 6 - 4 - | 5 - ~ ~ ~ ~ 4 - | 2 - 1 - ~ ~ . .";
    const std::string melodyC = "4 - 5 - 6 - ~ ~ | 6 - 5 - 3 - ~ ~ | 2 - 3 - 4 - 2 - | 1 - ~ ~ ~ ~ > >";
    const TPattern a1 = full(chordsA, "", beat2, true);
    const TPattern a2 = full(chordsA, melodyA, beat2, false);
    const TPattern a3 = full(chordsA, melodyA2, fill, false);
    const TPattern b1 = full(chordsB, melodyB, beat2, false);
    const TPattern b2 = full(chordsB, "", fill, true);
    const TPattern c1 = full(chordsC, melodyC, fill, false);

    // Break: the drums drop out, the acid line rings alone under the pad and the lead.
    TPattern break1(64, 4);
    acidLine(break1, chordsB);
    pads(break1, chordsB);
    WriteMelody(break1, 0, melodyB, leadVoice, key);
    TPattern build(64, 4);
    acidLine(build, chordsA);
    pads(build, chordsA);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrums(build, 0, bar * 16, bar == 3 ? "S.S.S.S.SSSSRRRR" : "K...K...K...K...", kit);

    TPattern outro(32, 4);
    WriteChordSamples(outro, 0, 32, padVoice, padMajor, padMinor, key, progression("i i"), 0, 54);
    WriteBass(outro, 0, acid1 + " " + acid2, acidVoice, key, progression("i i"), 0, bassLow);
    WriteDrums(outro, 0, 0, beat + "K...............", kit);
    SlideVolume(outro, 1, 16, 31, 0x04);
    SlideVolume(outro, 3, 8, 31, 0x01);

    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro1, &intro2, &a1, &a2, &a1, &a3, &b1, &b2, &break1,
                                                &build, &a1, &a2, &c1, &b1, &b2, &a3, &outro})
        Play(m, *p);
    m.TargetBytes = 257900;
    return m;
}

} // namespace qv::music
