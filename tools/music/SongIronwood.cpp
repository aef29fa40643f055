// Tune 3, "Ironwood": a dark, epic march in C harmonic minor at 96 BPM, with horns, choir and
// pizzicato strings.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Tom, Snare, Hat, Bass, Pizz, Horn, Choir, StringsMinor, StringsMajor, Gong;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.45, .StartHz = 140, .EndHz = 40, .AmpDecay = 0.25f, .Drive = 0.6f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "war drum - teki", 60, 64);
    TKickRecipe tomRecipe = kickRecipe;
    tomRecipe.StartHz = 260;
    tomRecipe.EndHz = 110;
    tomRecipe.PitchDecay = 0.08f;
    tomRecipe.AmpDecay = 0.18f;
    tomRecipe.Seed = 3;
    const uint8_t tom = AddInstrument(m, SynthKick(tomRecipe), "tom", 60, 56);
    const TSnareRecipe snareRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.35,
                                   .ToneHz = 170,
                                   .NoiseDecay = 0.16f,
                                   .NoiseLevel = 0.8f,
                                   .NoiseCutoff = 1200};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "field snare", 60, 54);
    const THatRecipe hatRecipe{.Rate = ModRate(19), .Seconds = 0.07, .Decay = 0.025f};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "hat", 60, 30);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.6,
                                 .Saw = 1.0f,
                                 .Square = 0.4f,
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 1600,
                                 .CutoffEnd = 600,
                                 .CutoffTime = 0.1f,
                                 .Drive = 0.5f,
                                 .Decay = 0.3f,
                                 .Sustain = 0.7f,
                                 .Loop = ELoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "iron bass", 48, 56);

    const TPluckRecipe pizzRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(60, ModA4),
                                  .Seconds = 0.5,
                                  .Brightness = 0.35f,
                                  .Damping = 0.985f};
    const uint8_t pizz = AddInstrument(m, SynthPluck(pizzRecipe), "pizzicato", 60, 50);

    const TToneRecipe hornRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.4,
                                 .Saw = 1.0f,
                                 .Square = 0.2f,
                                 .Voices = 2,
                                 .DetuneCents = 6,
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 500,
                                 .CutoffEnd = 1800,
                                 .CutoffTime = 0.08f,
                                 .Attack = 0.04f,
                                 .Decay = 0.4f,
                                 .Sustain = 0.85f,
                                 .Loop = ELoop::Crossfade,
                                 .LoopSeconds = 0.5};
    const uint8_t horn = AddInstrument(m, SynthTone(hornRecipe), "horn", 60, 52);

    const TVowelRecipe choirRecipe{.Rate = ModRate(0),
                                   .Frequency = MidiHz(60, ModA4),
                                   .Seconds = 0.5,
                                   .VowelFrom = 0,
                                   .VowelTo = 0,
                                   .Voices = 4,
                                   .DetuneCents = 16,
                                   .Attack = 0.12f,
                                   .LoopSeconds = 1.2};
    const uint8_t choir = AddInstrument(m, SynthVowel(choirRecipe), "dark choir", 60, 54);

    TToneRecipe stringRecipe{.Rate = ModRate(12),
                             .Frequency = MidiHz(60, ModA4),
                             .Seconds = 0.6,
                             .Voices = 3,
                             .DetuneCents = 14,
                             .Filter = EFilter::LowPass,
                             .CutoffStart = 1600,
                             .CutoffEnd = 1600,
                             .Attack = 0.25f,
                             .Sustain = 0.9f,
                             .Loop = ELoop::Crossfade,
                             .LoopSeconds = 1.4};
    TSample strMinor = SynthChord(stringRecipe, {0, 3, 7});
    const uint8_t stringsMinor = AddInstrument(m, strMinor, "strings min", 60, 40);
    stringRecipe.Seed = 77;
    const uint8_t stringsMajor = AddInstrument(m, SynthChord(stringRecipe, {0, 4, 7}), "strings maj", 60, 40);
    TSample boom = SynthCymbal(ModRate(12), 1.6, 0.6f, 5);
    boom.Padding = true;
    const uint8_t gong = AddInstrument(m, boom, "gong", 60, 40);
    return {kick, tom, snare, hat, bass, pizz, horn, choir, stringsMinor, stringsMajor, gong};
}

} // namespace

TModule BuildIronwood() {
    TModule m;
    m.Name = "Ironwood";
    m.Speed = 6;
    m.Tempo = 96;
    const TKey key{60, HarmonicMinor}; // C4
    const auto [kick, tom, snare, hat, bass, pizz, horn, choir, stringsMinor, stringsMajor, gong] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .GhostKickVolume = 40,
                              .Snare = snare,
                              .SnareVolume = 54,
                              .GhostSnareVolume = 22,
                              .Hat = hat,
                              .HatVolume = 22},
                             {{'T', {.Instrument = tom, .Note = 60, .Volume = 56}},
                              {'t', {.Instrument = tom, .Note = 55, .Volume = 50}},
                              {'G', {.Instrument = gong, .Note = 60, .Volume = 48}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i iv V i");
    const std::vector<TChord> chordsA2 = progression("i VI iv V");
    const std::vector<TChord> chordsB = progression("VI bVII i V");
    const std::vector<TChord> chordsC = progression("i i VI V");

    const TVoice bassVoice{
        .Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 54, .Accent = 62, .Soft = 40};
    const TVoice hornVoice{.Channel = 2,
                           .Instrument = horn,
                           .StepRows = 2,
                           .Volume = 50,
                           .Accent = 60,
                           .Soft = 36,
                           .Vibrato = 0x34,
                           .Porta = 0x14};
    const TVoice choirVoice{.Channel = 2,
                            .Instrument = choir,
                            .StepRows = 2,
                            .Volume = 50,
                            .Accent = 60,
                            .Soft = 36,
                            .Vibrato = 0x23};
    const TVoice pizzVoice{
        .Channel = 3, .Instrument = pizz, .StepRows = 1, .Volume = 42, .Accent = 52, .Soft = 28};
    const TVoice pizzLead{
        .Channel = 2, .Instrument = pizz, .StepRows = 1, .Volume = 40, .Accent = 50, .Soft = 26};
    const TVoice stringVoice{.Channel = 3, .Instrument = stringsMajor, .StepRows = 1, .Volume = 40};
    const int bassLow = 36;

    const std::string march = "K...h.h.S...h.kh";
    const std::string march2 = "K.k.h.h.S...h.SS";
    const std::string half = "K.......S.......";
    const std::string fillToms = "K...S...T.T.t.tt";
    const std::string roll = "S.s.S.s.SSSSRRRR";
    const std::string bassMarch = "1 - - 1 5 - 1 - 1 - - 1 8 - 5 -";
    const std::string bassLong = "1 - - - - - - - 5 - - - - - - -";
    const std::string ostinato = "0 0 1 0 2 0 1 0";

    const std::string melodyA1 = "1 - - 2 3 - 5 - | 6 - 5 - 4 - 3 - | 2 - 7, - 5, - 7, - | 1 - ~ ~ ~ ~ . .";
    const std::string melodyA2 = "5 - - 6 5 - 3 - | 4 - 3 - 2 - 1 - | 7, - 2 - 5 - 4 - | 3 - ~ ~ 1 - ~ ~";
    const std::string melodyB1 = "8 - ~ ~ 6 - ~ ~ | b7 - ~ ~ 4 - ~ ~ | 5 - ~ ~ 3 - ~ ~ | 7, - ~ ~ 2 - ~ ~";
    const std::string melodyB2 =
        "3' - ~ ~ 8 - ~ ~ | 4' - ~ ~ 2' - ~ ~ | 5' - ~ ~ 3' - ~ ~ | 2' - ~ ~ 7 - ~ ~";

    const auto drums = [&](TPattern& p, const std::string& a, const std::string& b, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = a, .Second = b, .Last = last});
    };
    const auto strings = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, stringVoice, stringsMajor, stringsMinor, key, chords, 0, 53);
    };
    const auto ostinatoOn = [&](TPattern& p, const TVoice& voice, const std::vector<TChord>& chords) {
        WriteArpeggio(p, 0, 64, ostinato, voice, key, chords, 0, 48);
    };

    // Intro: the pizzicato ostinato alone, then with the drums of war.
    TPattern intro1(64, 4);
    ostinatoOn(intro1, pizzVoice, chordsA);
    WriteDrums(intro1, 0, 0, "G", kit);
    TPattern intro2(64, 4);
    ostinatoOn(intro2, pizzVoice, chordsA);
    drums(intro2, half, half, fillToms);
    WriteBass(intro2, 0, Bars(bassLong), bassVoice, key, chordsA, 0, bassLow);

    const auto theme = [&](const std::vector<TChord>& chords, const std::string& melody, const TVoice& voice,
                           const std::string& a, const std::string& last, bool withStrings) {
        TPattern p(64, 4);
        drums(p, a, a == half ? half : march2, last);
        WriteBass(p, 0, Bars(a == half ? bassLong : bassMarch), bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, melody, voice, key);
        if (withStrings)
            strings(p, chords);
        else
            ostinatoOn(p, pizzVoice, chords);
        return p;
    };
    const TPattern a1 = theme(chordsA, melodyA1, hornVoice, half, half, false);
    const TPattern a2 = theme(chordsA, melodyA2, hornVoice, half, fillToms, false);
    const TPattern a1m = theme(chordsA, melodyA1, hornVoice, march, march, true);
    const TPattern a2m = theme(chordsA2, melodyA2, hornVoice, march, roll, true);
    const TPattern b1 = theme(chordsB, melodyB1, choirVoice, march, march, true);
    const TPattern b2 = theme(chordsB, melodyB2, choirVoice, march, fillToms, true);

    // Break: strings and choir alone, the drums silent but for a far-off tom.
    TPattern break1(64, 4);
    strings(break1, chordsB);
    TVoice softChoir = choirVoice;
    softChoir.Volume = 36;
    WriteMelody(break1, 0, melodyB1, softChoir, key);
    WriteBass(break1, 0, Bars(bassLong), bassVoice, key, chordsB, 0, bassLow);
    WriteDrumBars(break1, 0, kit, {.First = "t...............", .Last = "t.......t...t.t."});
    TPattern break2(64, 4);
    strings(break2, chordsA2);
    WriteMelody(break2, 0, melodyA2, softChoir, key);
    WriteBass(break2, 0, Bars(bassLong), bassVoice, key, chordsA2, 0, bassLow);
    drums(break2, "K.......K.......", "K.......K...K...", roll);

    // The march: pizzicato takes the tune's place, the strings hold, snare rolls drive it on.
    TPattern c1(64, 4);
    drums(c1, march, march2, march2);
    WriteBass(c1, 0, Bars(bassMarch), bassVoice, key, chordsC, 0, bassLow);
    WriteArpeggio(c1, 0, 64, "0 1 2 3 2 1 0 1", pizzLead, key, chordsC, 0, 60);
    strings(c1, chordsC);
    TPattern c2(64, 4);
    drums(c2, march, march2, roll);
    WriteBass(c2, 0, Bars(bassMarch), bassVoice, key, chordsC, 0, bassLow);
    WriteMelody(c2, 0, "8 - 8 8 8 - 7 - | 6 - 6 6 6 - 5 - | 4 - 4 4 3 - 4 - | 5 - ~ ~ ~ ~ 7, -", hornVoice,
                key);
    strings(c2, chordsC);

    TPattern outro1(64, 4);
    strings(outro1, chordsA);
    ostinatoOn(outro1, pizzVoice, chordsA);
    WriteBass(outro1, 0, Bars(bassLong), bassVoice, key, chordsA, 0, bassLow);
    drums(outro1, half, half, fillToms);
    TPattern outro2(32, 4);
    const std::vector<TChord> home = progression("i i");
    WriteChordSamples(outro2, 0, 32, stringVoice, stringsMajor, stringsMinor, key, home, 0, 53);
    WriteDrums(outro2, 0, 0, "G", kit);
    WriteBass(outro2, 0, Bars("1 - - - - - - - - - - - - - - -", 2), bassVoice, key, home, 0, bassLow);
    WriteMelody(outro2, 0, "1 - ~ ~ ~ ~ ~ ~ | > > > > > > > >", hornVoice, key);
    SlideVolume(outro2, 3, 8, 31, 0x01);
    SlideVolume(outro2, 1, 8, 31, 0x01);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &a1,  &a2, &a1m, &a2m, &b1, &b2,     &break1, &break2, &c1,  &c2,     &c1,
             &c2,     &a1m,    &a2m, &b1, &b2,  &b1,  &b2, &break1, &break2, &a1m,    &a2m, &outro1, &outro2})
        Play(m, *p);
    m.TargetBytes = 186038;
    return m;
}

} // namespace qv::music
