// Tune 3, "Ironwood": a dark, epic march in C harmonic minor at 96 BPM, with horns, choir and
// pizzicato strings.
#include "tools/music/Songs.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "jukebox/TuneTable.h"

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
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 1600,
                                 .CutoffEnd = 600,
                                 .CutoffTime = 0.1f,
                                 .Drive = 0.5f,
                                 .Decay = 0.3f,
                                 .Sustain = 0.7f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "iron bass", 48, 56);

    const TPluckRecipe pizzRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(60, ModA4),
                                  .Seconds = 0.5,
                                  .Brightness = 0.35f,
                                  .Damping = 0.985f};
    const uint8_t pizz = AddInstrument(m, SynthPluck(pizzRecipe), "pizzicato", 60, 42);

    const TToneRecipe hornRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.4,
                                 .Saw = 1.0f,
                                 .Square = 0.2f,
                                 .Voices = 2,
                                 .DetuneCents = 6,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 500,
                                 .CutoffEnd = 1800,
                                 .CutoffTime = 0.08f,
                                 .Attack = 0.04f,
                                 .Decay = 0.4f,
                                 .Sustain = 0.85f,
                                 .Loop = TLoop::Crossfade,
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
                             .Filter = TFilter::LowPass,
                             .CutoffStart = 1600,
                             .CutoffEnd = 1600,
                             .Attack = 0.25f,
                             .Sustain = 0.9f,
                             .Loop = TLoop::Crossfade,
                             .LoopSeconds = 1.4};
    TSample strMinor = SynthChord(stringRecipe, {0, 3, 7});
    const uint8_t stringsMinor = AddInstrument(m, strMinor, "strings min", 60, 40);
    stringRecipe.Seed = 77;
    const uint8_t stringsMajor = AddInstrument(m, SynthChord(stringRecipe, {0, 4, 7}), "strings maj", 60, 40);
    TSample boom = SynthCymbal(ModRate(12), 1.6, 0.6f, 5);
    boom.Padding = true;
    const uint8_t gong = AddInstrument(m, boom, "gong", 60, 48);
    return {kick, tom, snare, hat, bass, pizz, horn, choir, stringsMinor, stringsMajor, gong};
}

// What every part of the tune is written with: key, kit, voices, chords and its line writers.
struct TMaterial {
    explicit TMaterial(const TInstruments& instruments);

    // Four bars of drums: a, b, a, then the last bar.
    void Drums(TPattern& p, std::string_view a, std::string_view b, std::string_view last) const {
        WriteDrumBars(p, 0, Kit, {.First = a, .Second = b, .Last = last});
    }
    // The string chords over the whole pattern.
    void Strings(TPattern& p, const std::vector<TChord>& chords) const {
        WriteChordSamples(p, 0, 64, String, In.StringsMajor, In.StringsMinor, Key, chords, 0, 53);
    }
    // The pizzicato ostinato through the chords.
    void Ostinato(TPattern& p, const TVoice& voice, const std::vector<TChord>& chords) const {
        WriteArpeggio(p, 0, 64, "0 0 1 0 2 0 1 0", voice, Key, chords, 0, 48);
    }
    // A one-bar bass line played four times.
    void BassLine(TPattern& p, std::string_view bar, const std::vector<TChord>& chords) const {
        WriteBass(p, 0, Bars(std::string(bar)), Bass, Key, chords, 0, BassLow);
    }
    std::vector<TChord> Progression(std::string_view text) const { return ParseProgression(text, Key.Scale); }

    TInstruments In;
    TKey Key{60, HarmonicMinor}; // C4
    TKit Kit;
    TVoice Bass, Horn, Choir, SoftChoir, Pizz, PizzLead, String;
    int BassLow = 36; // MIDI, the lowest root of the bass
    std::vector<TChord> ChordsA, ChordsA2, ChordsB, ChordsC;
};

constexpr std::string_view March = "K...h.h.S...h.kh";
constexpr std::string_view March2 = "K.k.h.h.S...h.SS";
constexpr std::string_view Half = "K.......S.......";
constexpr std::string_view FillToms = "K...S...T.T.t.tt";
constexpr std::string_view Roll = "S.s.S.s.SSSSRRRR";
constexpr std::string_view BassMarch = "1 - - 1 5 - 1 - 1 - - 1 8 - 5 -";
constexpr std::string_view BassLong = "1 - - - - - - - 5 - - - - - - -";

constexpr std::string_view MelodyA1 =
    "1 - - 2 3 - 5 - | 6 - 5 - 4 - 3 - | 2 - 7, - 5, - 7, - | 1 - ~ ~ ~ ~ . .";
constexpr std::string_view MelodyA2 =
    "5 - - 6 5 - 3 - | 4 - 3 - 2 - 1 - | 7, - 2 - 5 - 4 - | 3 - ~ ~ 1 - ~ ~";
constexpr std::string_view MelodyB1 =
    "8 - ~ ~ 6 - ~ ~ | b7 - ~ ~ 4 - ~ ~ | 5 - ~ ~ 3 - ~ ~ | 7, - ~ ~ 2 - ~ ~";
constexpr std::string_view MelodyB2 =
    "3' - ~ ~ 8 - ~ ~ | 4' - ~ ~ 2' - ~ ~ | 5' - ~ ~ 3' - ~ ~ | 2' - ~ ~ 7 - ~ ~";
constexpr std::string_view MelodyC2 =
    "8 - 8 8 8 - 7 - | 6 - 6 6 6 - 5 - | 4 - 4 4 3 - 4 - | 5 - ~ ~ ~ ~ 7, -";

TMaterial::TMaterial(const TInstruments& instruments) : In(instruments) {
    Kit = MakeKit({.Kick = In.Kick,
                   .KickVolume = 64,
                   .GhostKickVolume = 40,
                   .Snare = In.Snare,
                   .SnareVolume = 54,
                   .GhostSnareVolume = 22,
                   .Hat = In.Hat,
                   .HatVolume = 22},
                  {{'T', {.Instrument = In.Tom, .Note = 60, .Volume = 56}},
                   {'t', {.Instrument = In.Tom, .Note = 55, .Volume = 50}},
                   {'G', {.Instrument = In.Gong, .Note = 60, .Volume = 48}}});
    ChordsA = Progression("i iv V i");
    ChordsA2 = Progression("i VI iv V");
    ChordsB = Progression("VI bVII i V");
    ChordsC = Progression("i i VI V");

    Bass = {.Channel = 1, .Instrument = In.Bass, .StepRows = 1, .Volume = 54, .Accent = 62, .Soft = 40};
    Horn = {.Channel = 2,
            .Instrument = In.Horn,
            .StepRows = 2,
            .Volume = 50,
            .Accent = 60,
            .Soft = 36,
            .Vibrato = 0x34,
            .Porta = 0x14};
    Choir = {.Channel = 2,
             .Instrument = In.Choir,
             .StepRows = 2,
             .Volume = 50,
             .Accent = 60,
             .Soft = 36,
             .Vibrato = 0x23};
    SoftChoir = Choir;
    SoftChoir.Volume = 36;
    Pizz = {.Channel = 3, .Instrument = In.Pizz, .StepRows = 1, .Volume = 42, .Accent = 52, .Soft = 28};
    PizzLead = {.Channel = 2, .Instrument = In.Pizz, .StepRows = 1, .Volume = 40, .Accent = 50, .Soft = 26};
    String = {.Channel = 3, .Instrument = In.StringsMajor, .StepRows = 1, .Volume = 40};
}

// Intro: the pizzicato ostinato alone, then with the drums of war.
std::array<TPattern, 2> Intro(const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    s.Ostinato(p[0], s.Pizz, s.ChordsA);
    WriteDrums(p[0], 0, 0, "G", s.Kit);
    s.Ostinato(p[1], s.Pizz, s.ChordsA);
    s.Drums(p[1], Half, Half, FillToms);
    s.BassLine(p[1], BassLong, s.ChordsA);
    return p;
}

// A theme pattern: at half time (Half drums, long bass, the ostinato) or marching (the march, its
// bass and the strings).
struct TTheme {
    std::string_view Melody;
    std::string_view Groove;  // Half or March
    std::string_view LastBar; // the drums' last bar
    bool Strings = false;     // the strings, else the pizzicato ostinato
};

TPattern Theme(const TMaterial& s, const std::vector<TChord>& chords, const TVoice& voice, const TTheme& t) {
    TPattern p(64, 4);
    const bool half = t.Groove == Half;
    s.Drums(p, t.Groove, half ? Half : March2, t.LastBar);
    s.BassLine(p, half ? BassLong : BassMarch, chords);
    WriteMelody(p, 0, t.Melody, voice, s.Key);
    if (t.Strings)
        s.Strings(p, chords);
    else
        s.Ostinato(p, s.Pizz, chords);
    return p;
}

// Break: strings and choir alone and hushed, the drums silent but for a far-off tom, then the kick
// returns and the band swells back.
std::array<TPattern, 2> Break(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    s.Strings(p[0], s.ChordsB);
    WriteMelody(p[0], 0, MelodyB1, s.SoftChoir, s.Key);
    s.BassLine(p[0], BassLong, s.ChordsB);
    WriteDrumBars(p[0], 0, s.Kit, {.First = "t...............", .Last = "t.......t...t.t."});
    s.Strings(p[1], s.ChordsA2);
    WriteMelody(p[1], 0, MelodyA2, s.SoftChoir, s.Key);
    s.BassLine(p[1], BassLong, s.ChordsA2);
    s.Drums(p[1], "K.......K.......", "K.......K...K...", Roll);
    ScaleVolumes(m, p[0], 0.5);
    ScaleVolumes(m, p[1], 0.6, 0, 32);
    ScaleVolumes(m, p[1], 0.8, 32);
    return p;
}

// The march: pizzicato takes the tune's place, the strings hold, snare rolls drive it on.
std::array<TPattern, 2> MarchSection(const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    s.Drums(p[0], March, March2, March2);
    s.BassLine(p[0], BassMarch, s.ChordsC);
    WriteArpeggio(p[0], 0, 64, "0 1 2 3 2 1 0 1", s.PizzLead, s.Key, s.ChordsC, 0, 60);
    s.Strings(p[0], s.ChordsC);
    s.Drums(p[1], March, March2, Roll);
    s.BassLine(p[1], BassMarch, s.ChordsC);
    WriteMelody(p[1], 0, MelodyC2, s.Horn, s.Key);
    s.Strings(p[1], s.ChordsC);
    return p;
}

// Outro: the intro's ostinato under the strings, then the last chord with the gong.
// The last chord rings over `rows` rows, easing down but never to silence.
std::array<TPattern, 2> Outro(const TModule& m, const TMaterial& s, int rows) {
    if (rows < 32 || rows > 64) throw std::runtime_error("Ironwood: last chord of 32..64 rows");
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(rows, 4)};
    s.Strings(p[0], s.ChordsA);
    s.Ostinato(p[0], s.Pizz, s.ChordsA);
    s.BassLine(p[0], BassLong, s.ChordsA);
    s.Drums(p[0], Half, Half, FillToms);
    const std::vector<TChord> home = s.Progression("i i");
    WriteChordSamples(p[1], 0, rows, s.String, s.In.StringsMajor, s.In.StringsMinor, s.Key, home, 0, 53);
    WriteDrums(p[1], 0, 0, "G", s.Kit);
    WriteBass(p[1], 0, "1", s.Bass, s.Key, home, 0, s.BassLow);
    WriteMelody(p[1], 0, "1 - ~ ~ ~ ~ ~ ~", s.Horn, s.Key);
    EaseOut(m, p[1], 3, 8, 24);
    EaseOut(m, p[1], 1, 8, 24);
    EaseOut(m, p[1], 2, 16, 24);
    return p;
}

} // namespace

TModule BuildIronwood() {
    TModule m;
    m.Name = "Ironwood";
    m.Speed = 6;
    m.Tempo = 96;
    const TMaterial s(AddInstruments(m));

    const auto [intro1, intro2] = Intro(s);
    const TPattern a1 = Theme(s, s.ChordsA, s.Horn, {.Melody = MelodyA1, .Groove = Half, .LastBar = Half});
    const TPattern a2 =
        Theme(s, s.ChordsA, s.Horn, {.Melody = MelodyA2, .Groove = Half, .LastBar = FillToms});
    const TPattern a1m =
        Theme(s, s.ChordsA, s.Horn, {.Melody = MelodyA1, .Groove = March, .LastBar = March, .Strings = true});
    const TPattern a2m =
        Theme(s, s.ChordsA2, s.Horn, {.Melody = MelodyA2, .Groove = March, .LastBar = Roll, .Strings = true});
    const TPattern b1 = Theme(s, s.ChordsB, s.Choir,
                              {.Melody = MelodyB1, .Groove = March, .LastBar = March, .Strings = true});
    const TPattern b2 = Theme(s, s.ChordsB, s.Choir,
                              {.Melody = MelodyB2, .Groove = March, .LastBar = FillToms, .Strings = true});
    const auto [break1, break2] = Break(m, s);
    const auto [c1, c2] = MarchSection(s);
    // The march and the themes once more after the second break, then the close.
    for (const TPattern* p :
         {&intro1, &intro2, &a1, &a2, &a1m, &a2m, &b1,     &b2,     &break1, &break2, &c1,  &c2,  &c1, &c2,
          &a1m,    &a2m,    &b1, &b2, &b1,  &b2,  &break1, &break2, &c1,     &c2,     &a1m, &a2m, &b1, &b2})
        Play(m, *p);
    const auto [outro1, outro2] = Outro(m, s, RowsLeft(m, TuneTable[2].Seconds) - 64);
    Play(m, outro1);
    Play(m, outro2);
    SetStage(m, {0x30, 0xA0, 0x70, 0x90});
    m.TargetBytes = 186038;
    return m;
}

} // namespace qv::music
