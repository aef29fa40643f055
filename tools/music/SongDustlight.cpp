// Tune 10, "Dustlight": warm nu-disco in D major at 122 BPM, the first tune a viewer hears. Its
// colour is borrowed from the minor: the iv under the first theme, bVI and bVII lifting the second.
#include "tools/music/Songs.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "jukebox/TuneTable.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Snare, Hat, OpenHat, KickCrash, Bass, PadMajor, PadMinor, Lead, Piano;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{.Rate = ModRate(12), .StartHz = 150, .EndHz = 48, .AmpDecay = 0.14f};
    const TSample kickSample = SynthKick(kickRecipe);
    const uint8_t kick = AddInstrument(m, kickSample, "kick - joo", 60, 64);
    const TSnareRecipe snareRecipe{
        .Rate = ModRate(12), .ToneHz = 200, .NoiseDecay = 0.09f, .NoiseLevel = 0.75f};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "snare", 60, 56);
    THatRecipe hatRecipe{.Rate = ModRate(21), .Seconds = 0.06, .Decay = 0.018f};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "hat", 60, 40);
    hatRecipe.Seconds = 0.32;
    hatRecipe.Decay = 0.11f;
    hatRecipe.Seed = 23;
    const uint8_t openHat = AddInstrument(m, SynthHat(hatRecipe), "open hat", 60, 34);
    // Kick and crash in one sample: the drum channel can strike both at a section's first beat.
    TSample crash = SynthCymbal(ModRate(12), 1.3, 0.45f, 31);
    for (size_t i = 0; i < crash.Data.size(); ++i)
        crash.Data[i] =
            0.55f * crash.Data[i] + (i < kickSample.Data.size() ? 0.8f * kickSample.Data[i] : 0.0f);
    crash.Padding = true;
    const uint8_t kickCrash = AddInstrument(m, crash, "kick+crash", 60, 64);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.5,
                                 .Saw = 0.8f,
                                 .Square = 0.35f,
                                 .PulseWidth = 0.4f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 2200,
                                 .CutoffEnd = 520,
                                 .CutoffTime = 0.07f,
                                 .Resonance = 0.35f,
                                 .Decay = 0.18f,
                                 .Sustain = 0.55f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "finger bass", 48, 58);

    const uint8_t padMajor = AddInstrument(
        m, LushPad(ModRate(12), MidiHz(60, ModA4), {0, 4, 7, 12}, 2000, 22, 3), "warm pad maj", 60, 40);
    const uint8_t padMinor = AddInstrument(
        m, LushPad(ModRate(12), MidiHz(60, ModA4), {0, 3, 7, 12}, 2000, 22, 5), "warm pad min", 60, 40);

    const TToneRecipe leadRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.35,
                                 .Saw = 0.6f,
                                 .Square = 0.5f,
                                 .PulseWidth = 0.3f,
                                 .Voices = 2,
                                 .DetuneCents = 9,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 3800,
                                 .CutoffEnd = 2300,
                                 .CutoffTime = 0.12f,
                                 .Decay = 0.3f,
                                 .Sustain = 0.72f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.45};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "dust lead", 60, 50);

    const TFmRecipe epRecipe{.Rate = ModRate(0),
                             .Frequency = MidiHz(60, ModA4),
                             .Seconds = 1.4,
                             .Ratio = 1.0f,
                             .Index = 2.0f,
                             .IndexDecay = 0.2f,
                             .AmpDecay = 0.7f};
    const uint8_t piano = AddInstrument(m, SynthFm(epRecipe), "e-piano", 60, 30);
    return {kick, snare, hat, openHat, kickCrash, bass, padMajor, padMinor, lead, piano};
}

// What every part of the tune is written with: key, kit, voices, chords and its line writers.
struct TMaterial {
    explicit TMaterial(const TInstruments& instruments);

    // Four bars of a groove with its own last bar, the first struck with the kick and crash.
    void Drums(TPattern& p, std::string_view bar, std::string_view last, bool crashFirst) const;
    // The chord pad over the whole pattern.
    void Pads(TPattern& p, const std::vector<TChord>& chords) const;
    // A one-bar bass line played four times.
    void BassLine(TPattern& p, std::string_view bar, const std::vector<TChord>& chords) const;
    std::vector<TChord> Progression(std::string_view text) const { return ParseProgression(text, Key.Scale); }

    TInstruments In;
    TKey Key{62, Major}; // D4
    TKit Kit;
    TVoice Pad, Bass, Lead, Piano;
    TVoice SoftLead, HighLead; // the lead quieter for the break, fuller for the return
    int BassLow = 38;          // MIDI, the lowest root of the bass
    std::vector<TChord> ChordsA, ChordsA2, ChordsB, ChordsB2, ChordsBreak;
};

constexpr std::string_view Groove = "K.h.S.hhK.hKS.ho";
constexpr std::string_view GrooveB = "K.hoS.hhK.hoS.hk";
constexpr std::string_view Fill = "K.h.S.hsK.S.SsSS";
constexpr std::string_view Roll = "S.s.S.s.SSSSRRRR";

// The bass: a pushed sixteenth line for theme A, a driving one with a lead-in for theme B.
constexpr std::string_view BassOctaves = "1 - . 1 8 . 1 . . 1 - 8 . 5 8 .";
constexpr std::string_view BassSync = "1 - - 1 . 1 8 . 1 - - 1 . 5 8 p";
constexpr std::string_view BassLong = "1 - - - - - - - - - - - 5 - - -";
constexpr std::string_view ArpOrder = "0 1 2 3 4 3 2 1";

// The lead in sixteenths, one bar per group. Theme A, over I iii IV iv: the hook, a call that
// leaps up an octave in a three-three-two rhythm and its echo falling from the third; then an
// answer that comes in late over IV and a fall through the borrowed sixth. The second time it
// turns over ii and V.
constexpr std::string_view MelodyA1 = "1 - . 5 - . 8 - 7 - 8 - - - . . | 3' - . 2' - . 7 - 5 - 7 - ~ ~ . . | "
                                      ". . 4' - 3' - 8 - - 6 - 4 - ~ ~ . | 8 - 7 - b6 - - 4 - - 5 - ~ ~ . .";
constexpr std::string_view MelodyA2 = "1 - . 5 - . 8 - 7 - 8 - - - . . | 3' - . 2' - . 7 - 5 - 7 - ~ ~ . . | "
                                      "9 - . 6 - . 4 - 2 - 4 - 6 - 9 - | 7 - ~ ~ 5 - . 2 - . 3 - 5 - - -";
constexpr std::string_view MelodyA2Up =
    "1 - . 5 - . 8 - 7 - 8 - - - . . | 3' - . 2' - . 7 - 5 - 7 - ~ ~ . . | "
    "9 - . 6 - . 4 - 2 - 4 - 6 - 9 - | 8 - 7 - 5 - . 3 - . 2 - ~ ~ . .";
// Theme B over bVI bVII I vi: long notes that climb by fourths and fifths to the high fifth.
constexpr std::string_view MelodyB1 =
    "8 - - - - - b6 - 8 - b3' - - - 2' - | 2' - - - - - b7 - 2' - 4' - - - 2' - | "
    "3' - - - - - 8 - 5 - 8 - 3' - 5' - | 4' - 3' - 2' - 8 - - - 6 - ~ ~ . .";
constexpr std::string_view MelodyB2 =
    "8 - - - - - b6 - 8 - b3' - - - 2' - | 2' - - - - - b7 - 2' - 4' - - - 2' - | "
    "4' - 3' - 2' - 8 - 7 - 8 - 2' - 7 - | 8 - - - ~ ~ ~ ~ ~ ~ ~ ~ > > > >";
// The break's sung line over vi V IV iii, in eighths.
constexpr std::string_view MelodyBreak =
    "6, - - - 3 - 2 - | 1 - - - 7, - 5, - | 4, - - - 6, - 1 - | 7, - - - ~ ~ ~ ~";
constexpr std::string_view MelodyBreak2 =
    "6, - - - 3 - 2 - | 5 - - - 3 - 2 - | 1 - - - 6, - 4, - | /7, - ~ ~ ~ ~ . .";

TMaterial::TMaterial(const TInstruments& instruments) : In(instruments) {
    Kit = MakeKit({.Kick = In.Kick,
                   .KickVolume = 64,
                   .GhostKickVolume = 40,
                   .Snare = In.Snare,
                   .SnareVolume = 56,
                   .GhostSnareVolume = 20,
                   .Hat = In.Hat,
                   .HatVolume = 26,
                   .AccentHatVolume = 44,
                   .OpenHat = In.OpenHat,
                   .OpenHatVolume = 34},
                  {{'X', {.Instrument = In.KickCrash, .Note = 60, .Volume = 64}}});
    ChordsA = Progression("I iii IV iv");
    ChordsA2 = Progression("I iii ii V");
    ChordsB = Progression("bVI bVII I vi");
    ChordsB2 = Progression("bVI bVII IV,V I");
    ChordsBreak = Progression("vi V IV iii");

    Pad = {.Channel = 3, .Instrument = In.PadMajor, .StepRows = 1, .Volume = 36};
    Bass = {.Channel = 1, .Instrument = In.Bass, .StepRows = 1, .Volume = 50, .Accent = 58, .Soft = 40};
    Lead = {.Channel = 2,
            .Instrument = In.Lead,
            .StepRows = 1,
            .Volume = 46,
            .Accent = 56,
            .Soft = 34,
            .Vibrato = 0x44,
            .Porta = 0x18,
            .Fade = 0x02};
    Piano = {.Channel = 2, .Instrument = In.Piano, .StepRows = 2, .Volume = 30, .Accent = 40, .Soft = 22};
    SoftLead = Lead;
    SoftLead.StepRows = 2;
    SoftLead.Volume = 36;
    HighLead = Lead;
    HighLead.Volume = 54;
    HighLead.Vibrato = 0x46;
}

void TMaterial::Drums(TPattern& p, std::string_view bar, std::string_view last, bool crashFirst) const {
    WriteDrumBars(p, 0, Kit, {.First = bar, .Last = last});
    if (crashFirst) WriteDrums(p, 0, 0, "X", Kit);
}

void TMaterial::Pads(TPattern& p, const std::vector<TChord>& chords) const {
    WriteChordSamples(p, 0, 64, Pad, In.PadMajor, In.PadMinor, Key, chords, 0, 55);
}

void TMaterial::BassLine(TPattern& p, std::string_view bar, const std::vector<TChord>& chords) const {
    const std::string line(bar);
    WriteBass(p, 0, line + " " + line + " " + line + " " + line, Bass, Key, chords, 0, BassLow);
}

// Intro, quietly: the pad swells in under a soft e-piano arpeggio; then kick, hats and long bass
// notes join, still held back.
std::array<TPattern, 2> Intro(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(64, 4)};
    TVoice farPad = s.Pad;
    farPad.Volume = 22;
    WriteChordSamples(p[0], 0, 64, farPad, s.In.PadMajor, s.In.PadMinor, s.Key, s.ChordsA, 0, 55);
    // The pad swells in from a row after the downbeat, which sets the stage.
    std::swap(p[0].At(0, 3), p[0].At(1, 3));
    p[0].At(1, 3).Volume = 10;
    for (int r = 4; r < 12; r += 4)
        PutEffect(p[0], r, 3, FxVolumeSlide, 0x10);
    WriteArpeggio(p[0], 0, 64, ArpOrder, s.Piano, s.Key, s.ChordsA, 0, 57);
    s.Pads(p[1], s.ChordsA);
    WriteArpeggio(p[1], 0, 64, ArpOrder, s.Piano, s.Key, s.ChordsA, 0, 57);
    s.BassLine(p[1], BassLong, s.ChordsA);
    WriteDrumBars(p[1], 0, s.Kit, {.First = "K...h...K...h.h.", .Last = "K...h...K.K.S.SS"});
    ScaleVolumes(m, p[1], 0.65);
    return p;
}

// The lines of one full-band pattern of a theme.
struct TThemeLines {
    std::string_view Groove, LastBar; // drum bars: the groove three times, then LastBar
    bool Crash = false;               // the kick and crash on the first step
    std::string_view Bass;            // one bar, four times
    std::string_view Melody;
};

// Drums, bass, pad and lead: every pattern of themes A and B.
TPattern Theme(const TMaterial& s, const std::vector<TChord>& chords, const TThemeLines& lines,
               const TVoice& lead) {
    TPattern p(64, 4);
    s.Drums(p, lines.Groove, lines.LastBar, lines.Crash);
    s.BassLine(p, lines.Bass, chords);
    s.Pads(p, chords);
    WriteMelody(p, 0, lines.Melody, lead, s.Key);
    return p;
}

// Break: drums out and hushed, the e-piano plays tracker chords, then the lead sings softly and the
// kick brings the band back.
std::array<TPattern, 4> Break(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 4> p{TPattern(64, 4), TPattern(64, 4), TPattern(64, 4), TPattern(64, 4)};
    for (TPattern& each : p) {
        s.Pads(each, s.ChordsBreak);
        s.BassLine(each, BassLong, s.ChordsBreak);
    }
    WriteArpChords(p[0], 0, 64, s.Piano, s.Key, s.ChordsBreak, 0, 57, 72, "x - - x - - x -");
    WriteDrumBars(p[0], 0, s.Kit, {.First = "....h.......h..."});
    WriteDrumBars(p[1], 0, s.Kit, {.First = "....h.......h.h."});
    WriteArpeggio(p[1], 0, 64, "0 1 2 1 3 1 2 1", s.Piano, s.Key, s.ChordsBreak, 0, 57);
    WriteMelody(p[2], 0, MelodyBreak, s.SoftLead, s.Key);
    WriteDrumBars(p[2], 0, s.Kit, {.First = "k...h...k...h..."});
    WriteMelody(p[3], 0, MelodyBreak2, s.SoftLead, s.Key);
    for (int b = 0; b < 4; ++b)
        WriteDrums(p[3], 0, b * 16, b == 3 ? Roll : (b == 2 ? "K...K...K.K.K.K." : "K...h...K...h..."),
                   s.Kit);
    ScaleVolumes(m, p[0], 0.5);
    ScaleVolumes(m, p[1], 0.5);
    ScaleVolumes(m, p[2], 0.65);
    ScaleVolumes(m, p[3], 0.8);
    return p;
}

// Outro: the hook a last time over the full band, turning to V with a fill; then the written
// ending over `rows` rows: the tonic struck with kick and crash, the lead's octave and the pad
// ringing out, then a falling e-piano figure echoing away over the fading pad, and silence.
std::array<TPattern, 2> Outro(const TModule& m, const TMaterial& s, int rows) {
    if (rows < 40 || rows > 64) throw std::runtime_error("Dustlight: ending of 40..64 rows");
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(rows, 4)};
    const std::vector<TChord> last = s.Progression("I iii IV V");
    s.Drums(p[0], Groove, Fill, true);
    s.BassLine(p[0], BassOctaves, last);
    s.Pads(p[0], last);
    WriteMelody(p[0], 0,
                Line({"1 - . 5 - . 8 - 7 - 8 - - - . .", "3' - . 2' - . 7 - 5 - 7 - ~ ~ . .",
                      "4' - . 3' - . 8 - 6 - 4 - 3 - 4 -", "5 - - 2' - - 7 - ~ ~ 5 - 6 - 7 -"}),
                s.Lead, s.Key);
    TPattern& end = p[1];
    const std::vector<TChord> home = s.Progression("I I I I");
    WriteBass(end, 0, "1 - - - - - - - - - - - - - - - 8", s.Bass, s.Key, home, 0, s.BassLow);
    WriteDrums(end, 0, 0, "X", s.Kit);
    WriteMelody(end, 0, "8 - - - ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~", s.HighLead, s.Key);
    const int cut = rows - QuietRows(m);
    // The e-piano's falling figure over and over, each note softer, like an echo dying away.
    WriteArpeggio(end, 16, cut - 16, "5 - 4 - 3 - 2 - 1 - - - 0 - - -", s.Piano, s.Key, home, 0, 57);
    for (int r = 17; r < cut; ++r)
        ScaleVolumes(m, end, 1.0 - static_cast<double>(r - 16) / (cut - 16), r, r + 1);
    WriteChordSamples(end, 0, cut, s.Pad, s.In.PadMajor, s.In.PadMinor, s.Key, home, 0, 55);
    FadeChannelOut(m, end, 3, 8, cut, s.Pad.Volume);
    FadeChannelOut(m, end, 1, 18, cut - 8, s.Bass.Volume);
    CutToSilence(end, cut);
    return p;
}

} // namespace

TModule BuildDustlight() {
    TModule m;
    m.Format = TFormat::Mod;
    m.Name = "Dustlight";
    m.Channels = 4;
    m.Speed = 6;
    m.Tempo = 122;
    const TMaterial s(AddInstruments(m));

    const auto [intro1, intro2] = Intro(m, s);
    // Theme A, then its answer with the turnaround; theme B, the soaring part over bVI and bVII.
    const TPattern a1 =
        Theme(s, s.ChordsA,
              {.Groove = Groove, .LastBar = Groove, .Crash = true, .Bass = BassOctaves, .Melody = MelodyA1},
              s.Lead);
    const TPattern a2 = Theme(
        s, s.ChordsA2, {.Groove = Groove, .LastBar = Fill, .Bass = BassOctaves, .Melody = MelodyA2}, s.Lead);
    const TPattern b1 = Theme(
        s, s.ChordsB,
        {.Groove = GrooveB, .LastBar = GrooveB, .Crash = true, .Bass = BassSync, .Melody = MelodyB1}, s.Lead);
    const TPattern b2 = Theme(
        s, s.ChordsB2, {.Groove = GrooveB, .LastBar = Roll, .Bass = BassSync, .Melody = MelodyB2}, s.Lead);
    const auto [break1, break2, break3, break4] = Break(m, s);
    // The return: theme A with the lead at its fullest, and B ending in the fill instead of the roll.
    const TPattern a1Up =
        Theme(s, s.ChordsA,
              {.Groove = Groove, .LastBar = Groove, .Crash = true, .Bass = BassOctaves, .Melody = MelodyA1},
              s.HighLead);
    const TPattern a2Up =
        Theme(s, s.ChordsA2, {.Groove = Groove, .LastBar = Fill, .Bass = BassOctaves, .Melody = MelodyA2Up},
              s.HighLead);
    const TPattern b2Last = Theme(
        s, s.ChordsB2, {.Groove = GrooveB, .LastBar = Fill, .Bass = BassSync, .Melody = MelodyB2}, s.Lead);
    // After the return a second, shorter break (its sung half) before the last A, then the close.
    for (const TPattern* p :
         {&intro1, &intro2, &a1,   &a2, &b1, &b2, &a1,     &a2,     &break1, &break2, &break3,
          &break4, &a1Up,   &a2Up, &b1, &b2, &b1, &b2Last, &break3, &break4, &a1,     &a2})
        Play(m, *p);
    const auto [outro1, outro2] = Outro(m, s, RowsLeft(m, TuneTable[9].Seconds) - 64);
    Play(m, outro1);
    Play(m, outro2);
    SetStage(m, {0x70, 0x68, 0x60, 0xE0});
    ClosePass(m, TuneTable[9].Seconds, 0.0);
    m.TargetBytes = 201712;
    return m;
}

} // namespace qv::music
