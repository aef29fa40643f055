// Tune 8, "Tundra Lullaby": a waltz-time lullaby in G major at 84 BPM: a music box, a breathy
// flute and a soft pad; 48-row patterns of four 3/4 bars, each ending in a pattern break.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildTundraLullaby() {
    TModule m;
    m.Name = "Tundra Lullaby";
    m.Speed = 6;
    m.Tempo = 84;
    const TKey key{67, Major};   // G4
    constexpr int BarSteps = 12; // three beats of four rows
    constexpr int Rows = 4 * BarSteps;

    TFmSpec boxSpec;
    boxSpec.Rate = ModRate(0);
    boxSpec.Frequency = MidiHz(60, ModA4);
    boxSpec.Ratio = 4.0f;
    boxSpec.Index = 1.0f;
    boxSpec.IndexDecay = 0.15f;
    boxSpec.AmpDecay = 0.6f;
    boxSpec.Seconds = 1.4;
    const uint8_t box = AddInstrument(m, SynthFm(boxSpec), "music box - halvard", 60, 44);

    TToneSpec fluteSpec = ModTone(60, 0);
    fluteSpec.Saw = 0;
    fluteSpec.Sine = 1.0f;
    fluteSpec.Triangle = 0.4f;
    fluteSpec.Noise = 0.04f;
    fluteSpec.Filter = EFilter::LowPass;
    fluteSpec.CutoffStart = 3000;
    fluteSpec.CutoffEnd = 3000;
    fluteSpec.Attack = 0.06f;
    fluteSpec.Sustain = 0.85f;
    fluteSpec.Seconds = 0.4;
    fluteSpec.Loop = ELoop::Crossfade;
    fluteSpec.LoopSeconds = 0.6;
    const uint8_t flute = AddInstrument(m, SynthTone(fluteSpec), "flute", 60, 52);

    TToneSpec padSpec = ModTone(60, 0);
    padSpec.Saw = 0.3f;
    padSpec.Triangle = 1.0f;
    padSpec.Voices = 3;
    padSpec.DetuneCents = 14;
    padSpec.Filter = EFilter::LowPass;
    padSpec.CutoffStart = 1200;
    padSpec.CutoffEnd = 1200;
    padSpec.Attack = 0.5f;
    padSpec.Sustain = 0.9f;
    padSpec.Seconds = 0.8;
    padSpec.Loop = ELoop::Crossfade;
    padSpec.LoopSeconds = 1.5;
    const uint8_t padMajor = AddInstrument(m, SynthChord(padSpec, {0, 4, 7, 12}), "snow pad maj", 60, 40);
    padSpec.Seed = 31;
    const uint8_t padMinor = AddInstrument(m, SynthChord(padSpec, {0, 3, 7, 12}), "snow pad min", 60, 40);

    TToneSpec bassSpec = ModTone(48, 0);
    bassSpec.Saw = 0;
    bassSpec.Sine = 1.0f;
    bassSpec.Triangle = 0.3f;
    bassSpec.Decay = 0.6f;
    bassSpec.Sustain = 0.6f;
    bassSpec.Seconds = 0.8;
    bassSpec.Loop = ELoop::Cycle;
    const uint8_t bass = AddInstrument(m, SynthTone(bassSpec), "soft bass", 48, 50);

    TKickSpec kickSpec;
    kickSpec.Rate = ModRate(12);
    kickSpec.StartHz = 90;
    kickSpec.EndHz = 45;
    kickSpec.AmpDecay = 0.2f;
    kickSpec.Click = 0.02f;
    kickSpec.Drive = 0;
    const uint8_t kick = AddInstrument(m, SynthKick(kickSpec), "felt kick", 60, 48);
    TSnareSpec rimSpec;
    rimSpec.Rate = ModRate(12);
    rimSpec.ToneHz = 500;
    rimSpec.ToneDecay = 0.015f;
    rimSpec.NoiseLevel = 0.4f;
    rimSpec.NoiseDecay = 0.04f;
    rimSpec.Seconds = 0.12;
    const uint8_t rim = AddInstrument(m, SynthSnare(rimSpec), "rim", 60, 36);
    THatSpec shakerSpec;
    shakerSpec.Rate = ModRate(19);
    shakerSpec.Seconds = 0.1;
    shakerSpec.Decay = 0.035f;
    shakerSpec.Metal = 0.05f;
    shakerSpec.Cutoff = 5000;
    TSample shaker = SynthHat(shakerSpec);
    shaker.Padding = true;
    const uint8_t shake = AddInstrument(m, shaker, "shaker - moe-aas", 60, 26);

    const TKit kit{
        {'K', {kick, 60, 48}}, {'S', {rim, 60, 34}}, {'h', {shake, 60, 22}}, {'H', {shake, 60, 32}}};
    const auto progression = [&](std::string_view text) {
        return ParseProgression(text, key.Scale, BarSteps);
    };
    const std::vector<TChord> chordsA = progression("I IV I V");
    const std::vector<TChord> chordsA2 = progression("I IV V I");
    const std::vector<TChord> chordsB = progression("vi iii IV V");
    const std::vector<TChord> chordsB2 = progression("vi iii ii V");

    const TVoice boxVoice{0, box, 2, 34};
    const TVoice bassVoice{1, bass, 1, 50};
    const TVoice fluteVoice{2, flute, 2, 48, 56, 34, 0x34, 0x10};
    const TVoice padVoice{3, padMajor, 1, 36};
    const int bassLow = 38;
    const std::string waltzBass = "1 - - - 5 - - - 5 - - -";
    const std::string longBass = "1 - - - - - - - - - - -";
    const std::string waltzDrums = "K...S.h.S.h.";
    const std::string boxOrder = "0 2 4 3 4 2";

    const std::string melodyA1 = "3 - - 2 1 - | 4 - - 3 2 - | 3 - 5 - 8 - | 7 - ~ ~ 5 -";
    const std::string melodyA2 = "3 - - 2 1 - | 4 - - 3 2 - | 2 - 3 - 7, - | 1 - ~ ~ ~ -";
    const std::string melodyB1 = "3 - 5 - 6 - | 7 - ~ ~ 5 - | 4 - 3 - 1 - | 2 - ~ ~ ~ -";
    const std::string melodyB2 = "3 - 5 - 6 - | 7 - ~ ~ 8 - | 6 - 5 - 4 - | 2 - ~ ~ 7, -";

    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, Rows, padVoice, padMajor, padMinor, key, chords, 0, 55);
    };
    const auto verse = [&](const std::vector<TChord>& chords, const std::string& melody, bool drums) {
        TPattern p(Rows, 4);
        pads(p, chords);
        WriteMelody(p, 0, melody, fluteVoice, key);
        WriteBass(p, 0, Bars(drums ? waltzBass : longBass), bassVoice, key, chords, 0, bassLow);
        if (drums)
            WriteDrums(p, 0, 0, Bars(waltzDrums), kit);
        else
            WriteArpeggio(p, 0, Rows, boxOrder, boxVoice, key, chords, 0, 55);
        return p;
    };

    TPattern intro1(Rows, 4);
    WriteArpeggio(intro1, 0, Rows, boxOrder, boxVoice, key, chordsA, 0, 55);
    TPattern intro2(Rows, 4);
    WriteArpeggio(intro2, 0, Rows, boxOrder, boxVoice, key, chordsA2, 0, 55);
    pads(intro2, chordsA2);
    WriteBass(intro2, 0, Bars(longBass), bassVoice, key, chordsA2, 0, bassLow);

    const TPattern a1 = verse(chordsA, melodyA1, false);
    const TPattern a2 = verse(chordsA2, melodyA2, false);
    const TPattern b1 = verse(chordsB, melodyB1, false);
    const TPattern b2 = verse(chordsB2, melodyB2, false);
    const TPattern a1d = verse(chordsA, melodyA1, true);
    const TPattern a2d = verse(chordsA2, melodyA2, true);
    const TPattern b1d = verse(chordsB, melodyB1, true);
    const TPattern b2d = verse(chordsB2, melodyB2, true);

    // Break: the music box takes the tune an octave up, the flute rests.
    TPattern break1(Rows, 4);
    pads(break1, chordsB);
    TVoice highBox = boxVoice;
    highBox.Channel = 2;
    highBox.Volume = 40;
    WriteMelody(break1, 0, melodyB1, highBox, key);
    WriteArpeggio(break1, 0, Rows, "0 - 2 - 1 -", boxVoice, key, chordsB, 0, 48);
    WriteBass(break1, 0, Bars(longBass), bassVoice, key, chordsB, 0, bassLow);
    TPattern break2(Rows, 4);
    pads(break2, chordsA2);
    WriteMelody(break2, 0, melodyA2, highBox, key);
    WriteArpeggio(break2, 0, Rows, "0 - 2 - 1 -", boxVoice, key, chordsA2, 0, 48);
    WriteBass(break2, 0, Bars(longBass), bassVoice, key, chordsA2, 0, bassLow);

    TPattern outro(Rows, 4);
    pads(outro, chordsA2);
    WriteArpeggio(outro, 0, Rows, boxOrder, boxVoice, key, chordsA2, 0, 55);
    WriteBass(outro, 0, Bars(longBass), bassVoice, key, chordsA2, 0, bassLow);
    SlideVolume(outro, 3, 24, 47, 0x01);
    SlideVolume(outro, 1, 24, 47, 0x01);
    TPattern last(24, 4);
    WriteChordSamples(last, 0, 24, padVoice, padMajor, padMinor, key, progression("I I"), 0, 55);
    WriteMelody(last, 0, "8 - - - - - | > > > > > >", highBox, key);
    SlideVolume(last, 3, 2, 22, 0x01);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &a1,  &a2,  &b1, &b2, &a1d, &a2d, &b1d,   &b2d,
             &break1, &break2, &a1d, &a2d, &b1, &b2, &a1,  &a2,  &outro, &last})
        Play(m, *p);
    m.TargetBytes = 130204;
    return m;
}

} // namespace qv::music
