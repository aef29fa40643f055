// Tune 5, "Glass Cathedral": a slow ballad in F major at 70 BPM: choir, glass bells, strings and
// a fretless bass, the drums joining only for the second half.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Brush, Ride, Bass, Glass, Choir, StrMajor, StrMinor;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .StartHz = 110, .EndHz = 45, .AmpDecay = 0.22f, .Click = 0.05f, .Drive = 0.05f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "soft kick - orrin", 60, 56);
    const TSnareRecipe brushRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.35,
                                   .ToneHz = 180,
                                   .ToneDecay = 0.03f,
                                   .NoiseDecay = 0.2f,
                                   .NoiseLevel = 0.9f,
                                   .NoiseCutoff = 2500};
    const uint8_t brush = AddInstrument(m, SynthSnare(brushRecipe), "brush", 60, 40);
    const THatRecipe rideRecipe{
        .Rate = ModRate(19), .Seconds = 0.4, .Decay = 0.16f, .Metal = 0.7f, .Cutoff = 5000};
    const uint8_t ride = AddInstrument(m, SynthHat(rideRecipe), "ride - lumina", 60, 24);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.8,
                                 .Saw = 0.3f,
                                 .Sine = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 900,
                                 .CutoffEnd = 500,
                                 .CutoffTime = 0.2f,
                                 .Decay = 0.5f,
                                 .Sustain = 0.7f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "fretless", 48, 52);

    const TFmRecipe glassRecipe{.Rate = ModRate(0),
                                .Frequency = MidiHz(60, ModA4),
                                .Seconds = 2.0,
                                .Ratio = 2.0f,
                                .Index = 1.2f,
                                .IndexDecay = 0.5f,
                                .AmpDecay = 1.4f};
    TSample glassSample = SynthFm(glassRecipe);
    glassSample.Padding = true;
    const uint8_t glass = AddInstrument(m, glassSample, "glass bell - lumina", 60, 20);

    const TVowelRecipe choirRecipe{.Rate = ModRate(0),
                                   .Frequency = MidiHz(60, ModA4),
                                   .Seconds = 0.6,
                                   .VowelFrom = 3,
                                   .VowelTo = 3,
                                   .Breath = 0.15f,
                                   .Voices = 5,
                                   .DetuneCents = 18,
                                   .Attack = 0.2f,
                                   .LoopSeconds = 1.5};
    const uint8_t choir = AddInstrument(m, SynthVowel(choirRecipe), "cathedral choir", 60, 56);

    TToneRecipe stringRecipe{.Rate = ModRate(0),
                             .Frequency = MidiHz(60, ModA4),
                             .Seconds = 0.7,
                             .Voices = 4,
                             .DetuneCents = 18,
                             .Filter = TFilter::LowPass,
                             .CutoffStart = 1300,
                             .CutoffEnd = 1300,
                             .Attack = 0.45f,
                             .Sustain = 0.9f,
                             .Loop = TLoop::Crossfade,
                             .LoopSeconds = 1.1};
    const uint8_t strMajor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 4, 7, 12}), "strings maj - lumina", 60, 26);
    stringRecipe.Seed = 21;
    const uint8_t strMinor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 3, 7, 12}), "strings min - lumina", 60, 26);
    return {kick, brush, ride, bass, glass, choir, strMajor, strMinor};
}

} // namespace

TModule BuildGlassCathedral() {
    TModule m;
    m.Name = "Glass Cathedral";
    m.Speed = 6;
    m.Tempo = 70;
    const TKey key{65, Major}; // F4
    const auto [kick, brush, ride, bass, glass, choir, strMajor, strMinor] = AddInstruments(m);

    // The ride stands in for the hats: "r" and its accent, "o".
    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 56,
                              .GhostKickVolume = 34,
                              .Snare = brush,
                              .SnareVolume = 40,
                              .GhostSnareVolume = 20,
                              .OpenHat = ride,
                              .OpenHatVolume = 32},
                             {{'r', {.Instrument = ride, .Note = 60, .Volume = 22}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("I iii vi IV");
    const std::vector<TChord> chordsB = progression("IV V iii vi");
    const std::vector<TChord> chordsB2 = progression("ii V I I");

    const TVoice bassVoice{.Channel = 1,
                           .Instrument = bass,
                           .StepRows = 1,
                           .Volume = 50,
                           .Accent = 58,
                           .Soft = 36,
                           .Vibrato = 0x23,
                           .Porta = 0x10};
    const TVoice choirVoice{.Channel = 2,
                            .Instrument = choir,
                            .StepRows = 2,
                            .Volume = 50,
                            .Accent = 60,
                            .Soft = 36,
                            .Vibrato = 0x24,
                            .Porta = 0x10};
    const TVoice glassVoice{
        .Channel = 2, .Instrument = glass, .StepRows = 2, .Volume = 46, .Accent = 56, .Soft = 30};
    const TVoice stringVoice{.Channel = 3, .Instrument = strMajor, .StepRows = 1, .Volume = 40};
    const int bassLow = 38;
    const std::string ballad = "K...r...S...r.r.";
    const std::string ballad2 = "K...r..kS...r.ro";
    const std::string fill = "K...r...S.s.SRRR";
    const std::string bassWalk = "1 - - - - - - - 5 - - - 3 - p -";
    const std::string bassLong = "1 - - - - - - - - - - - - - - -";

    // The hook: the home chord climbed in a dotted rise to the octave, the seventh held over iii
    // with a pickup; its second half falls by steps. The second time it reaches the ninth.
    const std::string melodyA1 = "1 - - 3 5 - 8 - | 7 - ~ ~ 5 - . 3 | 6 - - 5 4 - 3 - | 4 - ~ ~ ~ ~ . 5,";
    const std::string melodyA2 = "1 - - 3 5 - 8 - | 7 - ~ ~ 9 - 8 - | 6 - - 5 4 - 2 - | 1 - ~ ~ ~ ~ . .";
    // The second idea: long notes entering off the beat, answering the hook from above.
    const std::string melodyB1 = "8 - - - 7 - 6 - | . 5 - - 6 - 7 - | 5 - ~ ~ 3 - 2 - | 3 - ~ ~ ~ ~ . 5";
    const std::string melodyB2 = "4 - - 5 6 - 8 - | 7 - - 6 5 - 9 - | 8 - ~ ~ ~ ~ 7 6 | 8 - ~ ~ > > > >";
    const auto strings = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, stringVoice, strMajor, strMinor, key, chords, 0, 53);
    };
    const auto section = [&](const std::vector<TChord>& chords, const std::string& melody,
                             const TVoice& voice, bool drums, const std::string& last) {
        TPattern p(64, 4);
        strings(p, chords);
        WriteMelody(p, 0, melody, voice, key);
        WriteBass(p, 0, Bars(drums ? bassWalk : bassLong), bassVoice, key, chords, 0, bassLow);
        if (drums) WriteDrumBars(p, 0, kit, {.First = ballad, .Second = ballad2, .Last = last});
        return p;
    };

    // Intro: the glass arpeggio from the first beat, the strings swelling in under it, the bass
    // in the second bar and the choir's pickup into the hook in the fourth: at the tune's level
    // by the third bar.
    TPattern intro(64, 4);
    TVoice farGlass = glassVoice;
    farGlass.Volume = 30;
    TVoice softGlass = glassVoice;
    softGlass.Volume = -1;
    WriteArpeggio(intro, 0, 56, "0 1 2 4 3 2 1 2", softGlass, key, chordsA, 0, 53);
    WriteChordSamples(intro, 1, 63, stringVoice, strMajor, strMinor, key, chordsA, 1, 53);
    intro.At(1, 3).Volume = 24;
    for (int r = 2; r < 14; r += 2)
        PutEffect(intro, r, 3, FxVolumeSlide, 0x10);
    WriteBass(intro, 16, Bars(bassLong, 3), bassVoice, key, chordsA, 16, bassLow);
    WriteMelody(intro, 56, ". 5, 6, 7,", choirVoice, key);
    // The first two bars hold back; the choir's first verse too, so the drums' entry lifts.
    ScaleVolumes(m, intro, 0.6, 1, 32);
    TPattern intro2(64, 4);
    WriteChordSamples(intro2, 0, 64, stringVoice, strMajor, strMinor, key, chordsA, 0, 53);
    WriteArpeggio(intro2, 0, 56, "0 1 2 4 3 2 1 2", farGlass, key, chordsA, 0, 53);
    WriteBass(intro2, 0, Bars(bassLong), bassVoice, key, chordsA, 0, bassLow);
    WriteDrums(intro2, 0, 48, "K...r...S...SRRR", kit);
    WriteMelody(intro2, 56, ". 5, 6, 7,", choirVoice, key);
    ScaleVolumes(m, intro2, 0.8);

    const TPattern a1 = section(chordsA, melodyA1, choirVoice, false, "");
    const TPattern a2 = section(chordsA, melodyA2, choirVoice, false, "");
    TPattern a1q = a1, a2q = a2;
    ScaleVolumes(m, a1q, 0.7);
    ScaleVolumes(m, a2q, 0.75);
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
    ScaleVolumes(m, break1, 0.5);

    // After the break the B theme twice, then the A theme once more on glass and the choir's A to
    // close: the home chord struck once more and left to ring out, the glass slowing over it.
    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro, &a1q, &a2q, &b1, &b2, &a1g, &a2g, &break1, &intro2,
                                                &b1, &b2, &a1, &a2, &b1, &b2, &a1g, &a2g, &a1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[4].Seconds);
    if (rows < 32 || rows > 64) throw std::runtime_error("Glass Cathedral: close of 32..64 rows");
    TPattern outro(rows, 4);
    const std::vector<TChord> home = progression("IV I I I");
    // The stage rearranged for the close: the choir in the middle, the glass that rings longest on
    // the left against the strings and the bass on the right.
    TVoice lastStrings = stringVoice;
    lastStrings.Channel = 3;
    lastStrings.Volume = 30;
    TVoice lastChoir = choirVoice;
    lastChoir.Channel = 1;
    WriteChordSamples(outro, 0, rows, lastStrings, strMajor, strMinor, key, home, 0, 53);
    WriteMelody(outro, 0, "4 - ~ ~ 3 - 2 - | 1 - ~ ~ ~ ~ > > | > > > > > > > >", lastChoir, key);
    TVoice lastGlass = farGlass;
    lastGlass.Channel = 2;
    lastGlass.Volume = 38;
    TVoice lastBass = bassVoice;
    lastBass.Channel = 0;
    WriteArpeggio(outro, 0, 32, "0 1 2 4 3 2 1 2", lastGlass, key, home, 0, 53);
    WriteArpeggio(outro, 32, rows - 32, "4 - - - 2 - - - 1 - - - 0 - - -", lastGlass, key, home, 32, 53);
    WriteBass(outro, 0, "1 - - - - - - - - - - - - - - - 1", lastBass, key, home, 0, bassLow);
    EaseOut(m, outro, 3, 16, 40);
    EaseOut(m, outro, 0, 16, 40);
    Play(m, outro);
    SetStage(m, {0xE0, 0x78, 0x60, 0xE0});
    ClosePass(m, TuneTable[4].Seconds, 1.5);
    m.TargetBytes = 108954;
    return m;
}

} // namespace qv::music
