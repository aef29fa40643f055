// Tune 3, "Ironwood": a dark, epic march in C harmonic minor at 96 BPM, its second half a tone
// higher, with horns, choir and pizzicato strings.
#include "tools/music/Songs.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "jukebox/TuneTable.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // AddInstruments returns these by position and they all share one type, so a swapped pair
    // would still compile and only be heard as the wrong sound. Keep this order, the brace list at
    // its end and the AddInstrument calls in step.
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
                                 .Voices = 3,
                                 .DetuneCents = 10,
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
                             .Saw = 0.8f,
                             .Triangle = 0.4f,
                             .Voices = 5,
                             .DetuneCents = 20,
                             .DriftCents = 4,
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
    // Its own volume is the soft stroke that opens the tune; the hits in the music are louder.
    const uint8_t gong = AddInstrument(m, boom, "gong", 60, 26);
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
        // Both string samples are handed over, so each chord of the progression can be played with
        // the one that fits it, major or minor. The length is fixed at 64 rows, so Outro calls
        // WriteChordSamples itself for its shorter pattern.
        WriteChordSamples(p, 0, 64, String, In.StringsMajor, In.StringsMinor, Key, chords, 0, 53);
    }
    // The pizzicato ostinato through the chords.
    void Ostinato(TPattern& p, const TVoice& voice, const std::vector<TChord>& chords) const {
        // The figures pick tones of the current chord, not degrees of the key, so the same figure
        // follows any progression. At one row a step its eight steps last half a bar.
        WriteArpeggio(p, 0, 64, "0 0 1 0 2 0 1 0", voice, Key, chords, 0, 48);
    }
    // A one-bar bass line played four times.
    void BassLine(TPattern& p, std::string_view bar, const std::vector<TChord>& chords) const {
        // A string_view does not turn into a std::string by itself, hence the explicit copy for
        // Bars.
        WriteBass(p, 0, Bars(std::string(bar)), Bass, Key, chords, 0, BassLow);
    }
    // Numerals are read against Key.Scale. In harmonic minor the seventh degree is raised, B
    // natural in C, so the chord on B flat has to be written bVII.
    std::vector<TChord> Progression(std::string_view text) const { return ParseProgression(text, Key.Scale); }

    TInstruments In;
    TKey Key{60, HarmonicMinor}; // C4
    TKit Kit;
    // Horn, Choir, SoftChoir and PizzLead share channel 2; Pizz and String share channel 3. A
    // channel plays one note at a time, so two voices of the same channel compete for the same
    // cells.
    TVoice Bass, Horn, Choir, SoftChoir, Pizz, PizzLead, String;
    int BassLow = 36; // MIDI, the lowest root of the bass
    std::vector<TChord> ChordsA, ChordsA2, ChordsB, ChordsC;
};

// A drum bar is 16 characters, one a row, with '.' leaving the row empty. Here the kick falls on
// row 0, the snare on row 8 and a ghost kick, the small k, on row 14. A bar of another length
// would shift what follows it.
constexpr std::string_view March = "K...h.h.S...h.kh";
constexpr std::string_view March2 = "K.k.h.h.S...h.SS";
constexpr std::string_view Half = "K.......S.......";
constexpr std::string_view FillToms = "K...S...T.T.t.tt";
constexpr std::string_view Roll = "S.s.S.s.SSSSRRRR";
// Sixteen steps of one row each. The figures count from the root of the current chord: 1 is the
// root, 5 its fifth and 8 the octave, while '-' holds the note.
constexpr std::string_view BassMarch = "1 - - 1 5 - 1 - 1 - - 1 8 - 5 -";
constexpr std::string_view BassLong = "1 - - - - - - - 5 - - - - - - -";

// The horn in sixteenths, one bar per group. The hook (bars 1 and 2): a fanfare up a fourth and
// a fifth from the low G in a dotted rhythm, stepping down to the minor third and held; its
// answer rises through V and comes home with a pickup. The second time the hook's fall turns up
// to the octave over VI and the answer ends open on the leading note.
constexpr std::string_view Hook1 = "5, - - 1 - - 5 - - - - - 4 - 3 -";
constexpr std::string_view Hook2 = "4 - - - 3 - 2 - 3 - ~ ~ . . . .";
constexpr std::string_view Hook2Up = "6 - - - 5 - 6 - 8 - ~ ~ . . 8 7";
constexpr std::string_view Answer1 = ". . 7, - 2 - 5 - - - 4 - 2 - 7, -";
constexpr std::string_view Answer2 = "1 - - - ~ ~ ~ ~ . . . . 5, - 7, -";
constexpr std::string_view Open1 = ". . 4 - 6 - 8 - - - 6 - 4 - 3 -";
constexpr std::string_view Open2 = "2 - - - ~ ~ 7, - ~ ~ . . . . 5, 7,";
// The choir's theme over VI bVII i V, in half notes, and its climb the second time.
constexpr std::string_view ChoirB1 =
    "8 - ~ ~ 6 - ~ ~ | b7 - ~ ~ 4 - ~ ~ | 5 - ~ ~ 3 - ~ ~ | 7, - ~ ~ 2 - ~ ~";
constexpr std::string_view ChoirB2 =
    "3' - ~ ~ 8 - ~ ~ | 4' - ~ ~ 2' - ~ ~ | 5' - ~ ~ 3' - ~ ~ | 2' - ~ ~ 7 - ~ ~";
// The same theme on the horn, in dotted rhythm with a pickup into each bar.
constexpr std::string_view HornB = "8 - - - - - 6 - ~ ~ . . . . 5 6 | b7 - - - - - 4 - ~ ~ . . . . 4 5 | "
                                   "5 - - - - - 3 - ~ ~ 4 - 3 - 2 - | 7, - - - ~ ~ 2 - ~ ~ . . . . 5, 7,";
// The march's horn line over i i VI V: the hook's rhythm hammered out on one note, then a fall.
constexpr std::string_view MarchHorn = "8 - - 8 - - 8 - - - 7 - 8 - - - | 5 - - 5 - - 5 - - - 4 - 3 - - - | "
                                       "6 - - 6 - - 6 - - - 5 - 4 - 3 - | 2 - - - ~ ~ ~ ~ 5, - - - 7, - - -";
// The choir sings the hook slowly over the march.
constexpr std::string_view ChoirHook =
    "5 - ~ ~ 8 - ~ ~ | 7 - ~ ~ 6 - 5 - | 6 - ~ ~ 4 - ~ ~ | 2 - ~ ~ 7, - ~ ~";

// Counter-melodies for the choir under the horn's themes, in half notes: over i iv V i it climbs
// against the hook's fall; over i VI iv V it falls while the horn climbs.
constexpr std::string_view CounterA = "3 - ~ ~ 5 - ~ ~ | 4 - ~ ~ 6 - ~ ~ | 5 - ~ ~ 7 - ~ ~ | 8 - ~ ~ ~ ~ 5 -";
constexpr std::string_view CounterA2 =
    "5 - ~ ~ ~ ~ 3 - | 3 - ~ ~ ~ ~ 1 - | 1 - ~ ~ 4 - ~ ~ | 2 - ~ ~ 7, - ~ ~";
// A third march groove, the snare on the off-beats, and a tom-driven one for the new harmony.
constexpr std::string_view March3 = "K.h.S.h.K.K.S.hS";
constexpr std::string_view TomMarch = "K...T.h.S...t.T.";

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
                   {'G', {.Instrument = In.Gong, .Note = 60, .Volume = 48}},
                   {'g', {.Instrument = In.Gong, .Note = 60, .Volume = -1}}});
    ChordsA = Progression("i iv V i");
    ChordsA2 = Progression("i VI iv V");
    ChordsB = Progression("VI bVII i V");
    ChordsC = Progression("i i VI V");

    Bass = {.Channel = 1, .Instrument = In.Bass, .StepRows = 1, .Volume = 54, .Accent = 62, .Soft = 40};
    Horn = {.Channel = 2,
            .Instrument = In.Horn,
            .StepRows = 1,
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

// Intro: the pizzicato ostinato over hushed strings, swelling out of a soft gong stroke, then
// with the drums of war, the bass and the hook's first bar on the horn from far away.
std::array<TPattern, 2> Intro(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    s.Ostinato(p[0], s.Pizz, s.ChordsA);
    p[0].At(0, 3) = TCell{}; // the gong alone on the downbeat, where the channel's pan goes
    // A hushed string bed under the pizzicato from the second row, on the free horn channel.
    TVoice bed = s.String;
    bed.Channel = 2;
    bed.Volume = 46;
    WriteChordSamples(p[0], 1, 63, bed, s.In.StringsMajor, s.In.StringsMinor, s.Key, s.ChordsA, 1, 53);
    for (int bar = 0; bar < 4; ++bar)
        ScaleVolumes(m, p[0], 0.85 + 0.05 * bar, bar * 16, bar * 16 + 16);
    WriteDrums(p[0], 0, 0, "g", s.Kit); // a soft stroke: the tune comes in out of the gong's swell
    s.Ostinato(p[1], s.Pizz, s.ChordsA);
    s.Drums(p[1], Half, Half, FillToms);
    s.BassLine(p[1], BassLong, s.ChordsA);
    TVoice farHorn = s.Horn;
    farHorn.Volume = 30;
    WriteMelody(p[1], 0, Line({Hook1, Hook2, Answer1, "1 - - - ~ ~ ~ ~ . . . . . . . ."}), farHorn, s.Key);
    ScaleVolumes(m, p[1], 0.8);
    return p;
}

// A theme pattern: at half time (Half drums, long bass, the ostinato) or marching (the march, its
// bass and the strings).
struct TTheme {
    std::string Melody;
    std::string_view Groove;  // Half or March
    std::string_view LastBar; // the drums' last bar
    bool Strings = false;     // the strings, else the pizzicato ostinato
    bool Gong = false;        // the gong on the first beat
};

TPattern Theme(const TMaterial& s, const std::vector<TChord>& chords, const TVoice& voice, const TTheme& t) {
    TPattern p(64, 4);
    const bool half = t.Groove == Half;
    s.Drums(p, t.Groove, half ? Half : March2, t.LastBar);
    if (t.Gong) WriteDrums(p, 0, 0, "G", s.Kit);
    s.BassLine(p, half ? BassLong : BassMarch, chords);
    WriteMelody(p, 0, t.Melody, voice, s.Key);
    if (t.Strings)
        s.Strings(p, chords);
    else
        s.Ostinato(p, s.Pizz, chords);
    return p;
}

// Break: strings and choir alone and hushed, the drums silent but for a far-off tom, then the kick
// returns under the hook on the choir and the band swells back.
std::array<TPattern, 2> Break(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    s.Strings(p[0], s.ChordsB);
    WriteMelody(p[0], 0, ChoirB1, s.SoftChoir, s.Key);
    s.BassLine(p[0], BassLong, s.ChordsB);
    WriteDrumBars(p[0], 0, s.Kit, {.First = "t...............", .Last = "t.......t...t.t."});
    s.Strings(p[1], s.ChordsA2);
    WriteMelody(p[1], 0, ChoirHook, s.SoftChoir, s.Key);
    s.BassLine(p[1], BassLong, s.ChordsA2);
    s.Drums(p[1], "K.......K.......", "K.......K...K...", Roll);
    ScaleVolumes(m, p[0], 0.5);
    ScaleVolumes(m, p[1], 0.6, 0, 32);
    ScaleVolumes(m, p[1], 0.8, 32);
    return p;
}

// The march: pizzicato takes the tune's place, the strings hold, snare rolls drive it on; then
// the horn hammers the hook's rhythm, and the choir sings the hook slowly over a tom-driven march.
std::array<TPattern, 3> MarchSection(const TMaterial& s) {
    std::array<TPattern, 3> p{TPattern(64, 4), TPattern(64, 4), TPattern(64, 4)};
    s.Drums(p[0], March, March2, March2);
    s.BassLine(p[0], BassMarch, s.ChordsC);
    WriteArpeggio(p[0], 0, 64, "0 1 2 3 2 1 0 1", s.PizzLead, s.Key, s.ChordsC, 0, 60);
    s.Strings(p[0], s.ChordsC);
    s.Drums(p[1], March, March2, Roll);
    s.BassLine(p[1], BassMarch, s.ChordsC);
    WriteMelody(p[1], 0, MarchHorn, s.Horn, s.Key);
    s.Strings(p[1], s.ChordsC);
    s.Drums(p[2], March, "K.k.h.T.S...t.SS", FillToms);
    s.BassLine(p[2], BassMarch, s.ChordsC);
    WriteMelody(p[2], 0, ChoirHook, s.Choir, s.Key);
    s.Strings(p[2], s.ChordsC);
    return p;
}

// The second half, a tone higher (in `up`), where every part comes back changed: the themes with
// the choir's counter-melodies, the second idea over a new harmony, the hook broadened to twice
// its length, a break with the hook on the pizzicato, and the march with the horn answering the
// choir. Fourteen patterns, in the order they play.
std::vector<TPattern> SecondHalf(const TModule& m, const TMaterial& up) {
    const std::string themeA = Line({Hook1, Hook2, Answer1, Answer2});
    const std::string themeA2 = Line({Hook1, Hook2Up, Open1, Open2});
    TVoice counter = up.SoftChoir;
    counter.Channel = 3;
    const auto withCounter = [&](const std::vector<TChord>& chords, const std::string& melody,
                                 std::string_view counterLine, std::string_view last, bool gong) {
        TPattern p(64, 4);
        up.Drums(p, March, March2, last);
        if (gong) WriteDrums(p, 0, 0, "G", up.Kit);
        up.BassLine(p, BassMarch, chords);
        WriteMelody(p, 0, melody, up.Horn, up.Key);
        WriteMelody(p, 0, counterLine, counter, up.Key);
        return p;
    };
    std::vector<TPattern> out;
    // Theme A in the new key, with the gong, then A2 under the choir's falling counter-melody.
    out.push_back(
        Theme(up, up.ChordsA, up.Horn,
              {.Melody = themeA, .Groove = March, .LastBar = March, .Strings = true, .Gong = true}));
    out.push_back(withCounter(up.ChordsA2, themeA2, CounterA2, Roll, false));
    // The second idea on the horn over iv bVII III V, on the toms; then the choir's climb.
    const std::vector<TChord> chordsB2 = up.Progression("iv bVII III V");
    TPattern b(64, 4);
    up.Drums(b, TomMarch, March2, TomMarch);
    up.BassLine(b, BassMarch, chordsB2);
    WriteMelody(b, 0, HornB, up.Horn, up.Key);
    up.Strings(b, chordsB2);
    out.push_back(b);
    out.push_back(
        Theme(up, up.ChordsB, up.Choir,
              {.Melody = std::string(ChoirB2), .Groove = March3, .LastBar = FillToms, .Strings = true}));
    // The hook broadened: each note twice as long over two bars of each chord, half-time drums.
    TVoice broad = up.Horn;
    broad.StepRows = 2;
    broad.Accent = 64;
    const std::vector<TChord> broadChords1 = up.Progression("i i iv iv");
    const std::vector<TChord> broadChords2 = up.Progression("V V i V");
    TPattern h1(64, 4), h2(64, 4);
    up.Drums(h1, Half, "K.......S...K...", Half);
    WriteDrums(h1, 0, 0, "G", up.Kit);
    up.BassLine(h1, BassLong, broadChords1);
    WriteMelody(h1, 0, Line({Hook1, Hook2}), broad, up.Key);
    up.Strings(h1, broadChords1);
    up.Drums(h2, Half, "K.......S...K...", Roll);
    up.BassLine(h2, BassLong, broadChords2);
    WriteMelody(h2, 0, Line({Answer1, "1 - - - ~ ~ ~ ~ ~ ~ ~ ~ 5, - 7, -"}), broad, up.Key);
    up.Strings(h2, broadChords2);
    out.push_back(h1);
    out.push_back(h2);
    // Break: the hook on the pizzicato alone over the strings, hushed, only far-off toms; then the
    // choir's climb over the pizzicato ostinato, the bass and the kick coming back.
    TPattern k1(64, 4), k2(64, 4);
    up.Strings(k1, up.ChordsA2);
    WriteMelody(k1, 0, themeA2, up.PizzLead, up.Key);
    WriteDrumBars(k1, 0, up.Kit, {.First = "t.......t.......", .Last = "t.......t...t.t."});
    ScaleVolumes(m, k1, 0.55);
    up.Ostinato(k2, up.Pizz, up.ChordsB);
    WriteMelody(k2, 0, ChoirB2, up.SoftChoir, up.Key);
    up.BassLine(k2, BassLong, up.ChordsB);
    up.Drums(k2, "K.......K.......", "K.......K...K...", Roll);
    ScaleVolumes(m, k2, 0.65, 0, 32);
    ScaleVolumes(m, k2, 0.85, 32);
    out.push_back(k1);
    out.push_back(k2);
    // The march on the new groove: the pizzicato's climb over the strings, then the choir's slow
    // hook with the horn's hammered line under it in place of the strings.
    TPattern c1(64, 4), c2(64, 4);
    up.Drums(c1, March3, March2, March3);
    up.BassLine(c1, BassMarch, up.ChordsC);
    WriteArpeggio(c1, 0, 64, "0 2 1 3 2 1 0 1", up.PizzLead, up.Key, up.ChordsC, 0, 60);
    up.Strings(c1, up.ChordsC);
    up.Drums(c2, March, "K.k.h.T.S...t.SS", FillToms);
    up.BassLine(c2, BassMarch, up.ChordsC);
    WriteMelody(c2, 0, ChoirHook, up.Choir, up.Key);
    TVoice lowHorn = up.Horn;
    lowHorn.Channel = 3;
    lowHorn.Volume = 44;
    WriteMelody(c2, 0, MarchHorn, lowHorn, up.Key);
    out.push_back(c1);
    out.push_back(c2);
    // The last statement: theme A under the choir's climbing counter-melody, A2 with the gong and
    // the strings, the second idea on the horn over the pizzicato, and the choir's climb once more.
    out.push_back(withCounter(up.ChordsA, themeA, CounterA, March, true));
    out.push_back(Theme(up, up.ChordsA2, up.Horn,
                        {.Melody = themeA2, .Groove = March3, .LastBar = FillToms, .Strings = true}));
    TPattern b3(64, 4);
    up.Drums(b3, March, March3, March2);
    up.BassLine(b3, BassMarch, up.ChordsB);
    WriteMelody(b3, 0, HornB, up.Horn, up.Key);
    TVoice pizzCounter = up.Pizz;
    WriteArpeggio(b3, 0, 64, "0 1 2 1 3 2 1 2", pizzCounter, up.Key, up.ChordsB, 0, 55);
    out.push_back(b3);
    out.push_back(Theme(up, up.ChordsB, up.Choir,
                        {.Melody = std::string(ChoirB2), .Groove = March, .LastBar = Roll, .Strings = true}));
    return out;
}

// Outro: the hook a last time on the horn over the strings and the half-time drums, its answer
// held on V and leading to the tonic; then the written ending over `rows` rows: the last chord
// struck with the gong under the horn, the intro's pizzicato taking over and dying away over the
// fading strings, and silence to the end of the pass.
std::array<TPattern, 2> Outro(const TModule& m, const TMaterial& s, int rows) {
    if (rows < 32 || rows > 64) throw std::runtime_error("Ironwood: last chord of 32..64 rows");
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(rows, 4)};
    const std::vector<TChord> last = s.Progression("i iv V V");
    s.Strings(p[0], last);
    s.BassLine(p[0], BassLong, last);
    s.Drums(p[0], Half, Half, FillToms);
    WriteMelody(p[0], 0, Line({Hook1, Hook2, Answer1, "2 - - - ~ ~ ~ ~ 5, - - - 7, - - -"}), s.Horn, s.Key);
    const std::vector<TChord> home = s.Progression("i i i i");
    const int cut = rows - QuietRows(m);
    WriteChordSamples(p[1], 0, cut, s.String, s.In.StringsMajor, s.In.StringsMinor, s.Key, home, 0, 53);
    WriteDrums(p[1], 0, 0, "G", s.Kit);
    WriteBass(p[1], 0, "1", s.Bass, s.Key, home, 0, s.BassLow);
    WriteMelody(p[1], 0, "1 - - - - - - - ~ ~ ~ ~ ~ ~ ~ ~", s.Horn, s.Key);
    FadeChannelOut(m, p[1], 2, 16, 24, s.Horn.Volume / 2);
    // The intro's pizzicato ostinato takes over from the horn and dies away, each note softer.
    TVoice lastPizz = s.Pizz;
    lastPizz.Channel = 2;
    WriteArpeggio(p[1], 24, cut - 24, "0 0 1 0 2 0 1 0", lastPizz, s.Key, home, 0, 48);
    for (int r = 25; r < cut; ++r)
        ScaleVolumes(m, p[1], 1.0 - static_cast<double>(r - 24) / (cut - 24), r, r + 1);
    FadeChannelOut(m, p[1], 3, 4, cut, s.String.Volume);
    FadeChannelOut(m, p[1], 1, 2, cut - 4, s.Bass.Volume);
    CutToSilence(p[1], cut);
    return p;
}

} // namespace

TModule BuildIronwood() {
    TModule m;
    m.Name = "Ironwood";
    m.Speed = 6;
    m.Tempo = 96;
    const TMaterial s(AddInstruments(m));

    const auto [intro1, intro2] = Intro(m, s);
    const std::string themeA = Line({Hook1, Hook2, Answer1, Answer2});
    const std::string themeA2 = Line({Hook1, Hook2Up, Open1, Open2});
    const TPattern a1 = Theme(s, s.ChordsA, s.Horn, {.Melody = themeA, .Groove = Half, .LastBar = Half});
    const TPattern a2 =
        Theme(s, s.ChordsA2, s.Horn, {.Melody = themeA2, .Groove = Half, .LastBar = FillToms});
    const TPattern a1m =
        Theme(s, s.ChordsA, s.Horn, {.Melody = themeA, .Groove = March, .LastBar = March, .Strings = true});
    const TPattern a2m =
        Theme(s, s.ChordsA2, s.Horn, {.Melody = themeA2, .Groove = March, .LastBar = Roll, .Strings = true});
    const TPattern b1 =
        Theme(s, s.ChordsB, s.Choir,
              {.Melody = std::string(ChoirB1), .Groove = March, .LastBar = March, .Strings = true});
    const TPattern b2 =
        Theme(s, s.ChordsB, s.Choir,
              {.Melody = std::string(ChoirB2), .Groove = March, .LastBar = FillToms, .Strings = true});
    const auto [break1, break2] = Break(m, s);
    const auto [c1, c2, c3] = MarchSection(s);
    // Themes A and B, the break and the march; then the second half a tone up, and the outro home.
    for (const TPattern* p :
         {&intro1, &intro2, &a1, &a2, &a1m, &a2m, &b1, &b2, &break1, &break2, &c1, &c2, &c3, &c2})
        Play(m, *p);
    TMaterial up = s;
    up.Key.Tonic += 2;
    for (const TPattern& p : SecondHalf(m, up))
        Play(m, p);
    const auto [outro1, outro2] = Outro(m, s, RowsLeft(m, TuneTable[2].Seconds) - 64);
    Play(m, outro1);
    Play(m, outro2);
    SetStage(m, {0x30, 0xA0, 0x70, 0x90});
    ClosePass(m, TuneTable[2].Seconds, 0.0);
    m.TargetBytes = 186038;
    return m;
}

} // namespace qv::music
