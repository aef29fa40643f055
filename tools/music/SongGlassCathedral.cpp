// Tune 5, "Glass Cathedral": a slow ballad in F major at 70 BPM: choir, glass bells, strings and
// a fretless bass, the drums joining only for the second half.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildGlassCathedral() {
    TModule m;
    m.Name = "Glass Cathedral";
    m.Speed = 6;
    m.Tempo = 70;
    const TKey key{65, Major}; // F4

    TKickRecipe kickRecipe;
    kickRecipe.Rate = ModRate(12);
    kickRecipe.StartHz = 110;
    kickRecipe.EndHz = 45;
    kickRecipe.AmpDecay = 0.22f;
    kickRecipe.Click = 0.05f;
    kickRecipe.Drive = 0.05f;
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "soft kick - orrin", 60, 56);
    TSnareRecipe brushRecipe;
    brushRecipe.Rate = ModRate(12);
    brushRecipe.ToneHz = 180;
    brushRecipe.ToneDecay = 0.03f;
    brushRecipe.NoiseDecay = 0.2f;
    brushRecipe.NoiseLevel = 0.9f;
    brushRecipe.NoiseCutoff = 2500;
    brushRecipe.Seconds = 0.35;
    const uint8_t brush = AddInstrument(m, SynthSnare(brushRecipe), "brush", 60, 40);
    THatRecipe rideRecipe;
    rideRecipe.Rate = ModRate(19);
    rideRecipe.Seconds = 0.4;
    rideRecipe.Decay = 0.16f;
    rideRecipe.Metal = 0.7f;
    rideRecipe.Cutoff = 5000;
    const uint8_t ride = AddInstrument(m, SynthHat(rideRecipe), "ride - lumina", 60, 24);

    TToneRecipe bassRecipe = ModTone(48, 0);
    bassRecipe.Saw = 0.3f;
    bassRecipe.Sine = 1.0f;
    bassRecipe.Filter = EFilter::LowPass;
    bassRecipe.CutoffStart = 900;
    bassRecipe.CutoffEnd = 500;
    bassRecipe.CutoffTime = 0.2f;
    bassRecipe.Decay = 0.5f;
    bassRecipe.Sustain = 0.7f;
    bassRecipe.Seconds = 0.8;
    bassRecipe.Loop = ELoop::Cycle;
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "fretless", 48, 52);

    TFmRecipe glassRecipe;
    glassRecipe.Rate = ModRate(0);
    glassRecipe.Frequency = MidiHz(60, ModA4);
    glassRecipe.Ratio = 2.0f;
    glassRecipe.Index = 1.2f;
    glassRecipe.IndexDecay = 0.5f;
    glassRecipe.AmpDecay = 1.4f;
    glassRecipe.Seconds = 2.2;
    TSample glassSample = SynthFm(glassRecipe);
    glassSample.Padding = true;
    const uint8_t glass = AddInstrument(m, glassSample, "glass bell - lumina", 60, 46);

    TVowelRecipe choirRecipe;
    choirRecipe.Rate = ModRate(0);
    choirRecipe.Frequency = MidiHz(60, ModA4);
    choirRecipe.Voices = 5;
    choirRecipe.DetuneCents = 18;
    choirRecipe.VowelFrom = choirRecipe.VowelTo = 3;
    choirRecipe.Breath = 0.15f;
    choirRecipe.Attack = 0.2f;
    choirRecipe.Seconds = 0.6;
    choirRecipe.LoopSeconds = 1.5;
    const uint8_t choir = AddInstrument(m, SynthVowel(choirRecipe), "cathedral choir", 60, 56);

    TToneRecipe stringRecipe = ModTone(60, 0);
    stringRecipe.Voices = 4;
    stringRecipe.DetuneCents = 18;
    stringRecipe.Filter = EFilter::LowPass;
    stringRecipe.CutoffStart = 1300;
    stringRecipe.CutoffEnd = 1300;
    stringRecipe.Attack = 0.45f;
    stringRecipe.Sustain = 0.9f;
    stringRecipe.Seconds = 0.7;
    stringRecipe.Loop = ELoop::Crossfade;
    stringRecipe.LoopSeconds = 1.1;
    const uint8_t strMajor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 4, 7, 12}), "strings maj - lumina", 60, 42);
    stringRecipe.Seed = 21;
    const uint8_t strMinor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 3, 7, 12}), "strings min - lumina", 60, 42);

    const TKit kit{{'K', {kick, 60, 56}},
                   {'k', {kick, 60, 34}},
                   {'S', {brush, 60, 40}},
                   {'s', {brush, 60, 20}},
                   {'r', {ride, 60, 22}},
                   {'o', {ride, 60, 32}},
                   {'R', {brush, 60, -1, FxExtended, 0x93}}};
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("I iii vi IV");
    const std::vector<TChord> chordsB = progression("IV V iii vi");
    const std::vector<TChord> chordsB2 = progression("ii V I I");

    const TVoice bassVoice{1, bass, 1, 50, 58, 36, 0x23, 0x10};
    const TVoice choirVoice{2, choir, 2, 50, 60, 36, 0x24, 0x10};
    const TVoice glassVoice{2, glass, 2, 46, 56, 30};
    const TVoice stringVoice{3, strMajor, 1, 40};
    const int bassLow = 38;
    const std::string ballad = "K...r...S...r.r.";
    const std::string ballad2 = "K...r..kS...r.ro";
    const std::string fill = "K...r...S.s.SRRR";
    const std::string bassWalk = "1 - - - - - - - 5 - - - 3 - p -";
    const std::string bassLong = "1 - - - - - - - - - - - - - - -";

    const std::string melodyA1 = "3 - ~ ~ 2 - 1 - | 3 - ~ ~ 5 - 3 - | 6 - ~ ~ 5 - 3 - | 4 - ~ ~ ~ ~ . .";
    const std::string melodyA2 = "3 - ~ ~ 2 - 1 - | 3 - ~ ~ 7 - 8 - | 6 - 5 - 4 - 3 - | 4 - ~ ~ 2 - 1 -";
    const std::string melodyB1 = "8 - ~ ~ 7 - 6 - | 7 - ~ ~ 6 - 5 - | 5 - ~ ~ 3 - ~ ~ | 6 - ~ ~ ~ ~ . .";
    const std::string melodyB2 = "4 - ~ ~ 5 - 6 - | 7 - ~ ~ 9 - 8 - | 8 - ~ ~ ~ ~ ~ ~ | ~ ~ ~ ~ > > > >";

    const auto strings = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, stringVoice, strMajor, strMinor, key, chords, 0, 53);
    };
    const auto section = [&](const std::vector<TChord>& chords, const std::string& melody,
                             const TVoice& voice, bool drums, const std::string& last) {
        TPattern p(64, 4);
        strings(p, chords);
        WriteMelody(p, 0, melody, voice, key);
        WriteBass(p, 0, Bars(drums ? bassWalk : bassLong), bassVoice, key, chords, 0, bassLow);
        if (drums)
            for (int bar = 0; bar < 4; ++bar)
                WriteDrums(p, 0, bar * 16, bar == 3 ? last : (bar % 2 ? ballad2 : ballad), kit);
        return p;
    };

    // Intro: strings and a slow glass arpeggio.
    TPattern intro(64, 4);
    strings(intro, chordsA);
    TVoice farGlass = glassVoice;
    farGlass.Volume = 30;
    WriteArpeggio(intro, 0, 64, "0 1 2 4 3 2 1 2", farGlass, key, chordsA, 0, 53);
    TPattern intro2 = intro;
    WriteBass(intro2, 0, Bars(bassLong), bassVoice, key, chordsA, 0, bassLow);
    WriteDrums(intro2, 0, 56, "....S.RR", kit);

    const TPattern a1 = section(chordsA, melodyA1, choirVoice, false, "");
    const TPattern a2 = section(chordsA, melodyA2, choirVoice, false, "");
    const TPattern b1 = section(chordsB, melodyB1, choirVoice, true, ballad2);
    const TPattern b2 = section(chordsB2, melodyB2, choirVoice, true, fill);
    const TPattern a1g = section(chordsA, melodyA1, glassVoice, true, ballad2);
    const TPattern a2g = section(chordsA, melodyA2, glassVoice, true, fill);

    // Break: the strings alone with the glass echoing the B theme an octave up.
    TPattern break1(64, 4);
    strings(break1, chordsB);
    TVoice highGlass = farGlass;
    highGlass.Transpose = 0;
    WriteMelody(break1, 0, ". . 5 - . . 3 - | . . 5 - . . 2 - | . . 3 - . . 1 - | . . 3 - . . 6, -",
                highGlass, key);
    WriteBass(break1, 0, Bars(bassLong), bassVoice, key, chordsB, 0, bassLow);

    TPattern outro(32, 4);
    const std::vector<TChord> home = progression("I I");
    WriteChordSamples(outro, 0, 32, stringVoice, strMajor, strMinor, key, home, 0, 53);
    WriteArpeggio(outro, 0, 32, "0 1 2 4 3 2 1 2", farGlass, key, home, 0, 53);
    WriteBass(outro, 0, Bars(bassLong, 2), bassVoice, key, home, 0, bassLow);
    SlideVolume(outro, 3, 8, 30, 0x01);
    SlideVolume(outro, 1, 8, 30, 0x01);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro, &intro2, &a1, &a2, &b1, &b2, &a1g, &a2g, &break1, &b1, &b2, &b1, &b2, &outro})
        Play(m, *p);
    m.TargetBytes = 108954;
    return m;
}

} // namespace qv::music
