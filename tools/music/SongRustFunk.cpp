// Tune 6, "Rust Funk": E Dorian funk at 104 BPM: slap bass, clavinet chords, ghost-note drums
// and a bluesy lead with slides.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildRustFunk() {
    TModule m;
    m.Name = "Rust Funk";
    m.Speed = 6;
    m.Tempo = 104;
    const TKey key{64, Dorian}; // E4

    TKickSpec kickSpec;
    kickSpec.Rate = ModRate(12);
    kickSpec.StartHz = 200;
    kickSpec.EndHz = 55;
    kickSpec.AmpDecay = 0.1f;
    kickSpec.Seconds = 0.25;
    kickSpec.Click = 0.5f;
    const uint8_t kick = AddInstrument(m, SynthKick(kickSpec), "tight kick - wobbler", 60, 62);
    TSnareSpec snareSpec;
    snareSpec.Rate = ModRate(12);
    snareSpec.ToneHz = 230;
    snareSpec.NoiseDecay = 0.07f;
    snareSpec.NoiseLevel = 0.7f;
    snareSpec.NoiseCutoff = 2000;
    snareSpec.Seconds = 0.2;
    const uint8_t snare = AddInstrument(m, SynthSnare(snareSpec), "snappy snare", 60, 56);
    THatSpec hatSpec;
    hatSpec.Rate = ModRate(21);
    hatSpec.Seconds = 0.05;
    hatSpec.Decay = 0.014f;
    const uint8_t hat = AddInstrument(m, SynthHat(hatSpec), "hat", 60, 34);
    hatSpec.Seconds = 0.25;
    hatSpec.Decay = 0.08f;
    hatSpec.Seed = 51;
    const uint8_t openHat = AddInstrument(m, SynthHat(hatSpec), "open hat", 60, 30);

    TPluckSpec slapSpec;
    slapSpec.Rate = ModRate(0);
    slapSpec.Frequency = MidiHz(48, ModA4);
    slapSpec.Seconds = 0.7;
    slapSpec.Brightness = 0.9f;
    slapSpec.Damping = 0.994f;
    TSample slap = SynthPluck(slapSpec);
    slap.Padding = true;
    const uint8_t bass = AddInstrument(m, slap, "slap bass", 48, 60);

    TToneSpec clavSpec = ModTone(60, 0);
    clavSpec.Saw = 0;
    clavSpec.Square = 1.0f;
    clavSpec.PulseWidth = 0.15f;
    clavSpec.Filter = EFilter::BandPass;
    clavSpec.CutoffStart = 3500;
    clavSpec.CutoffEnd = 1200;
    clavSpec.CutoffTime = 0.05f;
    clavSpec.Resonance = 0.5f;
    clavSpec.Decay = 0.12f;
    clavSpec.Sustain = 0.0f;
    clavSpec.Seconds = 0.35;
    const uint8_t clav = AddInstrument(m, SynthTone(clavSpec), "clav", 60, 58);

    TToneSpec brassSpec = ModTone(60, 0);
    brassSpec.Voices = 3;
    brassSpec.DetuneCents = 10;
    brassSpec.Filter = EFilter::LowPass;
    brassSpec.CutoffStart = 4000;
    brassSpec.CutoffEnd = 1500;
    brassSpec.CutoffTime = 0.1f;
    brassSpec.Attack = 0.01f;
    brassSpec.Decay = 0.25f;
    brassSpec.Sustain = 0.0f;
    brassSpec.Seconds = 0.5;
    const uint8_t brassMinor =
        AddInstrument(m, SynthChord(brassSpec, {0, 3, 7, 10}), "brass stab min7", 60, 44);
    brassSpec.Seed = 8;
    const uint8_t brassMajor =
        AddInstrument(m, SynthChord(brassSpec, {0, 4, 7, 10}), "brass stab dom7", 60, 44);

    TToneSpec leadSpec = ModTone(60, 0);
    leadSpec.Saw = 0.5f;
    leadSpec.Square = 0.7f;
    leadSpec.PulseWidth = 0.35f;
    leadSpec.Filter = EFilter::LowPass;
    leadSpec.CutoffStart = 3000;
    leadSpec.CutoffEnd = 1800;
    leadSpec.Resonance = 0.3f;
    leadSpec.Decay = 0.2f;
    leadSpec.Sustain = 0.7f;
    leadSpec.Seconds = 0.3;
    leadSpec.Voices = 2;
    leadSpec.DetuneCents = 7;
    leadSpec.Loop = ELoop::Crossfade;
    leadSpec.LoopSeconds = 0.35;
    const uint8_t lead = AddInstrument(m, SynthTone(leadSpec), "funk lead", 60, 50);

    const TKit kit{{'K', {kick, 60, 62}},    {'k', {kick, 60, 40}},
                   {'S', {snare, 60, 56}},   {'s', {snare, 60, 18}},
                   {'h', {hat, 60, 26}},     {'H', {hat, 60, 42}},
                   {'o', {openHat, 60, 32}}, {'R', {snare, 60, -1, FxExtended, 0x93}}};
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i7 IV7 i7 IV7");
    const std::vector<TChord> chordsB = progression("III IV i7 i7");

    const TVoice bassVoice{1, bass, 1, 54, 64, 30, 0x22, 0x40};
    const TVoice leadVoice{2, lead, 2, 48, 58, 34, 0x46, 0x30, 0x04};
    const TVoice clavVoice{3, clav, 1, -1};
    const TVoice brassVoice{3, brassMajor, 1, 46};
    const int bassLow = 40;
    const std::string groove = "K.hsS.hKs.K.S.hs";
    const std::string groove2 = "K.hsS.hKs.KoS.Hs";
    const std::string fill = "K.hsS.sSK.SsSRRR";
    const std::string bassFunk = "1! - . 1? . . 8 . . 1 . 5? 7 . 8 .";
    const std::string bassFunk2 = "1! - . 1? . 8? . 1 . 7 . 8 . 5 /7 .";
    const std::string clavRhythm = ". x . x . . x . . x . x . . x .";

    const std::string melodyA1 = "8 - 7 - 5 - /3 - | 4 - 3 - 1 - ~ ~ | . 5 - 7 8 - 7 5 | 6 - ~ ~ 5 - . .";
    const std::string melodyA2 = "8 - 7 - 5 - /3 - | 4 - 3 - 1 - ~ ~ | . 5 - 7 /3' - 2' 8 | 7 - 6 - 5 - 4 -";
    const std::string melodyB1 = "5 - 5 - 7 - 8 - | 2' - 8 - 6 - 5 - | 5 - ~ ~ 3 - 1 - | . . 1 3 4 #4 5 -";
    const std::string melodyB2 = "5 - 5 - 7 - 8 - | 2' - 8 - 6 - 5 - | 3' - ~ ~ 2' - 8 - | 8 - ~ ~ ~ ~ . .";

    const auto drums = [&](TPattern& p, const std::string& last) {
        for (int bar = 0; bar < 4; ++bar)
            WriteDrums(p, 0, bar * 16, bar == 3 ? last : (bar % 2 ? groove2 : groove), kit);
    };
    const auto funk = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteBass(p, 0, bassFunk + " " + bassFunk2 + " " + bassFunk + " " + bassFunk2, bassVoice, key, chords,
                  0, bassLow);
    };
    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          const std::string& last, bool brass) {
        TPattern p(64, 4);
        drums(p, last);
        funk(p, chords);
        WriteMelody(p, 0, melody, leadVoice, key);
        if (brass)
            WriteChordSamples(p, 0, 64, brassVoice, brassMajor, brassMinor, key, chords, 0, 52,
                              "x . . x . . . . x . . . . . x .");
        else
            WriteArpChords(p, 0, 64, clavVoice, key, chords, 0, 55, 70, clavRhythm);
        return p;
    };

    TPattern intro1(64, 4);
    drums(intro1, fill);
    TPattern intro2(64, 4);
    drums(intro2, fill);
    funk(intro2, chordsA);
    WriteArpChords(intro2, 32, 32, clavVoice, key, chordsA, 32, 55, 70, clavRhythm);

    const TPattern a1 = full(chordsA, melodyA1, groove2, false);
    const TPattern a2 = full(chordsA, melodyA2, fill, false);
    const TPattern b1 = full(chordsB, melodyB1, groove2, true);
    const TPattern b2 = full(chordsB, melodyB2, fill, true);

    // Breakdown: bass and drums trade bars; the clav answers, the brass punctuates.
    TPattern break1(64, 4);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrums(break1, 0, bar * 16, bar % 2 ? "....S.......S..." : "K.....K...K.....", kit);
    funk(break1, chordsA);
    WriteArpChords(break1, 0, 64, clavVoice, key, chordsA, 0, 55, 70, ". . . . . . x . . x . . . . x x");
    TPattern break2(64, 4);
    drums(break2, fill);
    funk(break2, chordsA);
    WriteChordSamples(break2, 0, 64, brassVoice, brassMajor, brassMinor, key, chordsA, 0, 52,
                      "x . . . . . . . . . x . . . . .");
    WriteMelody(break2, 32, ". . . . 8 - 7 5 | 4 - 3 - 1 - ~ ~", leadVoice, key);

    TPattern outro(32, 4);
    for (int bar = 0; bar < 2; ++bar)
        WriteDrums(outro, 0, bar * 16, bar == 0 ? groove : "K...............", kit);
    WriteBass(outro, 0, bassFunk + " 1! - - - - - - - - - - - - - - -", bassVoice, key, progression("i7 i7"),
              0, bassLow);
    WriteChordSamples(outro, 16, 16, brassVoice, brassMajor, brassMinor, key, progression("i7"), 0, 52, "x");

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &a1, &a2, &b1, &b2, &break1, &break2, &a1, &a2, &b1, &b2, &outro})
        Play(m, *p);
    m.TargetBytes = 141110;
    return m;
}

} // namespace qv::music
