// Tune 10, "Dustlight": warm, slow nu-disco in D major at 112 BPM, the first tune a viewer hears.
// Its colour is borrowed from the minor: the iv under the first theme, bVI and bVII lifting the
// second. The hook leaps and slides on the lead, the e-piano answers it and chops the chords
// between the hats; disco stops and a third theme over ii7 V7 keep it from going round in circles.
#include "tools/music/Songs.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"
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
    // The narrow pulse's offset decays with the envelope, so the loop's correction leaves the
    // plucked body off centre; a bass struck in sixteenths plays little but that body.
    TSample bassSample = SynthTone(bassRecipe);
    RemoveBodyOffset(bassSample, bassRecipe.Rate / bassRecipe.Frequency);
    const uint8_t bass = AddInstrument(m, bassSample, "finger bass", 48, 58);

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
    TSample leadSample = SynthTone(leadRecipe);
    RemoveBodyOffset(leadSample, leadRecipe.Rate / leadRecipe.Frequency);
    const uint8_t lead = AddInstrument(m, leadSample, "dust lead", 60, 50);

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
// The e-piano's counter-line under the return of theme A's answer, over I iii ii V, in eighths.
constexpr std::string_view CounterA2 =
    "5, - - - 6, - 7, - | 3 - - - 2 - 7, - | 4 - - - 5 - 6 - | 7, - - - 2 - 5 -";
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

// The hook's tracker touches, bar by bar under the melodies above: a quick slide (3xx) up the leap
// to the octave, vibrato on the held notes, a shimmer on the second bar's hold (an arpeggio to the
// chord's seventh and third) and fall-offs (2xx) at the ends of phrases.
constexpr std::string_view HookFx = ". . . . . . 320 . . . . 446 446 201 . . | "
                                    ". . . . . . . . . . 038 038 446 446 . . | "
                                    ". . . . . . . . . . . . 446 446 . . | "
                                    ". . . . . . . . . . . . 446 203 . .";
// The third theme over ii7 V I vi: a fall from the high fifth in long notes, slid into from below
// and bent off at its ends, the e-piano answering each call.
constexpr std::string_view MelodyC1 =
    "5' - - - - - 3' - - - 2' - 8 - 7 - | 6 - - - ~ ~ ~ ~ . . . . . . . . | "
    "4' - - - - - 2' - - - 8 - 7 - 6 - | 7 - - - ~ ~ ~ ~ . . . . . . . .";
constexpr std::string_view MelodyC2 =
    "5' - - - - - 3' - - - 2' - 8 - 7 - | 6 - - - ~ ~ ~ ~ . . . . . . . . | "
    "4' - - - 3' - 2' - - - 8 - 2' - 3' - | 5 - - - ~ ~ ~ ~ ~ ~ > > . . . .";
constexpr std::string_view CFx =
    "310 310 . . . . 202 . . . . . . . . . | . . . . . . . . 203 203 . . . . . . | "
    "310 310 . . . . . . . . . . . . . . | . . . . . . . . 203 203 . . . . . .";
// The e-piano's answers in the gaps the lead leaves, an octave-leaping figure of its own.
constexpr std::string_view AnswerC = ". . . . . . . . . . . . . . . . | . . . . . . . . 3 - 5 - 8 - 5 . | "
                                     ". . . . . . . . . . . . . . . . | . . . . . . . . 2 - 5 - 7 - 5 .";
// The hook's call on the lead in bars one and three; the e-piano answers in two and four.
constexpr std::string_view CallA = "1 - . 5 - . 8 - 7 - 8 - - - . . | . . . . . . . . . . . . . . . . | "
                                   ". . 4' - 3' - 8 - - 6 - 4 - ~ ~ . | . . . . . . . . . . . . . . . .";
constexpr std::string_view AnswerA = ". . . . . . . . . . . . . . . . | 3' - . 2' - . 7 - 5 - 7 - . . . . | "
                                     ". . . . . . . . . . . . . . . . | 8 - 7 - b6 - - 4 - - 5 - . . . .";
// The groove without its hats, which move to the e-piano's channel: kick and snare can ring under them.
constexpr std::string_view Beat = "K.....kKS......k";
constexpr std::string_view BeatB = "K..K..k.S.....kk";
constexpr std::string_view BeatFill = "K.....kKS.S.SsSS";
constexpr std::string_view BeatRoll = "S...S.s.SSSSRRRR";
// The e-piano's chopped chords and the hats between them.
constexpr std::string_view StabRhythm = ". . x - . . . . . . x - . x - .";
constexpr std::string_view GapHats = "h...h.h.h...h..h";
constexpr std::string_view GapHatsOpen = "h...o.h.h...o..h";

// The full band's rhythm section: kick and snare on the drum channel, the chopped e-piano chords
// with the hats between them on the fourth.
void Band(TPattern& p, const TMaterial& s, const std::vector<TChord>& chords, std::string_view beat,
          std::string_view last, bool crash, bool open, bool stabs = true) {
    s.Drums(p, beat, last, crash);
    TVoice keys = s.Piano;
    keys.Channel = 3;
    keys.StepRows = 1;
    keys.Volume = 34;
    if (stabs)
        WriteArpChords(p, 0, 64, keys, s.Key, chords, 0, 57, 72,
                       std::string(StabRhythm) + " " + std::string(StabRhythm));
    for (int bar = 0; bar < 4; ++bar)
        WriteDrumsInGaps(p, 3, bar * 16, open && bar % 2 == 1 ? GapHatsOpen : GapHats, s.Kit);
}

// Intro, quietly: the pad swells in under a soft e-piano arpeggio whose notes echo; half way the
// kick comes in; then hats, long bass notes and the first hint of the hook.
std::array<TPattern, 2> Intro(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(32, 4), TPattern(64, 4)};
    TVoice farPad = s.Pad;
    farPad.Volume = 22;
    WriteChordSamples(p[0], 0, 32, farPad, s.In.PadMajor, s.In.PadMinor, s.Key, s.Progression("I iii"), 0,
                      55);
    // The pad swells in from a row after the downbeat, which sets the stage.
    std::swap(p[0].At(0, 3), p[0].At(1, 3));
    p[0].At(1, 3).Volume = 10;
    for (int r = 4; r < 12; r += 4)
        PutEffect(p[0], r, 3, FxVolumeSlide, 0x10);
    WriteArpeggio(p[0], 0, 32, "0 . 2 . 4 . . . 3 . . . 1 . . .", s.Piano, s.Key, s.ChordsA, 0, 57);
    EchoNotes(m, p[0], 2, 4, 2, 0.5, TEchoInto::Holds);
    WriteDrums(p[0], 0, 16, "k.......k...k.k.", s.Kit);
    s.Pads(p[1], s.ChordsA);
    WriteArpeggio(p[1], 0, 64, ArpOrder, s.Piano, s.Key, s.ChordsA, 0, 57);
    s.BassLine(p[1], BassLong, s.ChordsA);
    WriteDrumBars(p[1], 0, s.Kit, {.First = "K...h...K...h.h.", .Last = "K...h...K.K.S.SS"});
    ScaleVolumes(m, p[1], 0.65);
    TVoice hint = s.SoftLead;
    hint.StepRows = 1;
    hint.Volume = 30;
    WriteMelody(p[1], 32, "1 - . 5 - . /8 - - - ~ ~ ~ ~ . . | . . . . . . . . . . . . . . . .", hint, s.Key);
    EchoNotes(m, p[1], 2, 3, 3, 0.55, TEchoInto::Rests, 32);
    return p;
}

// The lines of one full-band pattern of a theme.
struct TThemeLines {
    std::string_view Groove, LastBar; // drum bars: the groove three times, then LastBar
    bool Crash = false;               // the kick and crash on the first step
    std::string_view Bass;            // one bar, four times
    std::string_view Melody;
    std::string_view Fx = {}; // the lead's effect column
    bool Open = false;        // open hats between the stabs
    // An e-piano counter-line in eighths on the stabs' channel: the chords and hats give way to it.
    std::string_view Counter = {};
};

// Drums, bass, chopped chords with the hats and the lead: every pattern of themes A and B.
TPattern Theme(const TModule& m, const TMaterial& s, const std::vector<TChord>& chords,
               const TThemeLines& lines, const TVoice& lead) {
    TPattern p(64, 4);
    if (lines.Counter.empty()) {
        Band(p, s, chords, lines.Groove, lines.LastBar, lines.Crash, lines.Open);
    } else {
        s.Drums(p, lines.Groove, lines.LastBar, lines.Crash);
        TVoice keys = s.Piano;
        keys.Channel = 3;
        keys.Volume = 40;
        WriteMelody(p, 0, lines.Counter, keys, s.Key);
    }
    s.BassLine(p, lines.Bass, chords);
    WriteMelody(p, 0, lines.Melody, lead, s.Key);
    if (!lines.Fx.empty()) WriteEffects(p, 2, 0, lines.Fx);
    EchoNotes(m, p, 2, 3, 2, 0.5, TEchoInto::Rests);
    return p;
}

// The hook as call and answer: the lead calls, the e-piano answers on its own channel, its chords
// left out where it sings; the hats keep running around both. The last time (`lifted`) the lead
// calls at its fullest over the four-to-the-floor groove, struck in with the crash, open hats
// between its calls.
TPattern Answered(const TModule& m, const TMaterial& s, const std::vector<TChord>& chords,
                  std::string_view call, std::string_view answer, std::string_view last,
                  bool lifted = false) {
    TPattern p(64, 4);
    s.Drums(p, lifted ? Beat : BeatB, last, lifted);
    s.BassLine(p, BassSync, chords);
    WriteMelody(p, 0, call, lifted ? s.HighLead : s.Lead, s.Key);
    WriteEffects(p, 2, 0, HookFx);
    TVoice keys = s.Piano;
    keys.Channel = 3;
    keys.StepRows = 1;
    keys.Volume = 40;
    WriteMelody(p, 0, answer, keys, s.Key);
    EchoNotes(m, p, 3, 3, 1, 0.45, TEchoInto::Holds);
    EchoNotes(m, p, 2, 3, 2, 0.5, TEchoInto::Rests);
    // The hats run on the e-piano's channel while the lead calls.
    for (int bar = 0; bar < 4; bar += 2)
        WriteDrumsInGaps(p, 3, bar * 16, lifted ? GapHatsOpen : GapHats, s.Kit);
    return p;
}

// A disco stop: the band drops to bass and claps, the lead throws a figure in (the hook's leap the
// first time, a fall from the high fifth the second) and lets it echo away, the snare rolls back in.
TPattern Stop(const TModule& m, const TMaterial& s, bool second = false) {
    TPattern p(32, 4);
    const std::vector<TChord> chords = s.Progression("I IV");
    WriteDrums(p, 0, 0, "X...S.......S...S...S.......SSRR", s.Kit);
    WriteBass(p, 0, "1 - . 8 . 1 8 . 1 - . 8 . 5 8 . 1 - . 8 . 1 8 . 5 . 3 . 5 . p .", s.Bass, s.Key, chords,
              0, s.BassLow);
    TVoice shout = s.HighLead;
    if (second) {
        WriteMelody(p, 0, "/5' - - - 3' - . . . . . . . . . . 4' - 3' - 2' - 7 - ~ ~ . . . . . .", shout,
                    s.Key);
        WriteEffects(p, 2, 0, "310 310 310 446 . . . . . . . . . . . . . . . . . . . . 446 446 203");
    } else {
        WriteMelody(p, 0, "/8 - - - 5 - . . . . . . . . . . 3' - 2' - 8 - . . . . . . . . . .", shout, s.Key);
        WriteEffects(p, 2, 0, "310 310 310 446 . . . . . . . . . . . . . . . . 446 446");
    }
    EchoNotes(m, p, 2, 3, 3, 0.55, TEchoInto::Rests);
    WriteDrumsInGaps(p, 3, 0, "....o.......o.......o.......o.o.", s.Kit);
    ScaleVolumes(m, p, 0.75);
    return p;
}

// The third theme: the lead's long falls with the e-piano answering, over a new turn of chords.
TPattern ThemeC(const TMaterial& s, const std::vector<TChord>& chords, std::string_view melody,
                std::string_view last, bool crash) {
    TPattern p(64, 4);
    s.Drums(p, Beat, last, crash);
    s.BassLine(p, BassOctaves, chords);
    WriteMelody(p, 0, melody, s.Lead, s.Key);
    WriteEffects(p, 2, 0, CFx);
    TVoice keys = s.Piano;
    keys.Channel = 3;
    keys.StepRows = 1;
    keys.Volume = 38;
    WriteMelody(p, 0, AnswerC, keys, s.Key);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrumsInGaps(p, 3, bar * 16, bar % 2 == 0 ? "h.h.h.h.h.h.h.h." : "h...h...", s.Kit);
    return p;
}

// Break: the drums out, the pad under the lead's sung line with its echoes, the e-piano turning
// broken chords in eighths on the drums' channel, the bass in half time with a hat in its gaps;
// then the kick and a rising roll bring the band back.
std::array<TPattern, 2> Break(const TModule& m, const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(32, 4)};
    s.Pads(p[0], s.ChordsBreak);
    s.BassLine(p[0], "1 - - - - - . 1 5 - - - 8 - . -", s.ChordsBreak);
    WriteMelody(p[0], 0, MelodyBreak, s.SoftLead, s.Key);
    EchoNotes(m, p[0], 2, 6, 2, 0.5, TEchoInto::Rests);
    TVoice keys = s.Piano;
    keys.Channel = 0;
    keys.StepRows = 1;
    WriteArpeggio(p[0], 0, 64, "0 - 2 - 4 - 3 - 1 - 4 - 2 - 3 -", keys, s.Key, s.ChordsBreak, 0, 57);
    for (int bar = 0; bar < 4; ++bar)
        WriteDrumsInGaps(p[0], 1, bar * 16, "......h.......o.", s.Kit);
    ScaleVolumes(m, p[0], 0.75);
    const std::vector<TChord> build = s.Progression("IV V");
    WriteChordSamples(p[1], 0, 32, s.Pad, s.In.PadMajor, s.In.PadMinor, s.Key, build, 0, 55);
    WriteBass(p[1], 0, "1 . 1 . 1 . 1 . 1 . 1 . 1 1 1 1 1 . 1 . 1 . 1 . 8 8 8 8 8 8 8 8", s.Bass, s.Key,
              build, 0, s.BassLow);
    WriteDrums(p[1], 0, 0, "K...K...K...K...S.S.S.S.SSSSRRRR", s.Kit);
    // The lead's long note bends up a fifth over the roll.
    TVoice riser = s.SoftLead;
    riser.StepRows = 1;
    WriteMelody(p[1], 16, "5, - - - - - - - - - - - - - - -", riser, s.Key);
    WriteEffects(p[1], 2, 17, "104 104 104 104 104 104 104 104 104 104 104 104 104 104 104");
    ScaleVolumes(m, p[1], 0.8, 0, 16);
    return p;
}

// Outro: the hook a last time over the full band, turning to V with a fill; then the written
// ending over `rows` rows: the tonic struck with kick and crash, the lead's octave and the pad
// ringing out, then a falling e-piano figure echoing away over the fading pad, and silence.
std::array<TPattern, 2> Outro(const TModule& m, const TMaterial& s, int rows) {
    if (rows < 40 || rows > 64) throw std::runtime_error("Dustlight: ending of 40..64 rows");
    std::array<TPattern, 2> p{TPattern(64, 4), TPattern(rows, 4)};
    const std::vector<TChord> last = s.Progression("I iii IV V");
    Band(p[0], s, last, Beat, BeatFill, true, true);
    s.BassLine(p[0], BassOctaves, last);
    WriteMelody(p[0], 0,
                Line({"1 - . 5 - . 8 - 7 - 8 - - - . .", "3' - . 2' - . 7 - 5 - 7 - ~ ~ . .",
                      "4' - . 3' - . 8 - 6 - 4 - 3 - 4 -", "5 - - 2' - - 7 - ~ ~ 5 - 6 - 7 -"}),
                s.Lead, s.Key);
    WriteEffects(p[0], 2, 0, HookFx.substr(0, HookFx.size() / 2));
    EchoNotes(m, p[0], 2, 3, 2, 0.5, TEchoInto::Rests, 0, 31);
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
    m.Tempo = 112;
    const TMaterial s(AddInstruments(m));

    const auto [intro1, intro2] = Intro(m, s);
    // Theme A, then its answer with the turnaround; theme B, the soaring part over bVI and bVII.
    const TPattern a1 = Theme(m, s, s.ChordsA,
                              {.Groove = Beat,
                               .LastBar = Beat,
                               .Crash = true,
                               .Bass = BassOctaves,
                               .Melody = MelodyA1,
                               .Fx = HookFx},
                              s.Lead);
    const TPattern a2 = Theme(
        m, s, s.ChordsA2,
        {.Groove = Beat, .LastBar = BeatFill, .Bass = BassOctaves, .Melody = MelodyA2, .Open = true}, s.Lead);
    const TPattern b1 = Theme(
        m, s, s.ChordsB,
        {.Groove = BeatB, .LastBar = BeatB, .Crash = true, .Bass = BassSync, .Melody = MelodyB1}, s.Lead);
    const TPattern b2 = Theme(
        m, s, s.ChordsB2,
        {.Groove = BeatB, .LastBar = BeatRoll, .Bass = BassSync, .Melody = MelodyB2, .Open = true}, s.Lead);
    const TPattern stop = Stop(m, s);
    const TPattern stop2 = Stop(m, s, true);
    const TPattern a3 = Answered(m, s, s.ChordsA, CallA, AnswerA, BeatB);
    const TPattern a4 = Answered(m, s, s.ChordsA2, CallA, AnswerA, BeatFill);
    const TPattern a3Last = Answered(m, s, s.ChordsA, CallA, AnswerA, BeatB, true);
    const TPattern a4Last = Answered(m, s, s.ChordsA2, CallA, AnswerA, BeatFill, true);
    const std::vector<TChord> chordsC = s.Progression("ii7 V I vi");
    const std::vector<TChord> chordsC2 = s.Progression("ii7 V IV V");
    const TPattern c1 = ThemeC(s, chordsC, MelodyC1, Beat, true);
    const TPattern c2 = ThemeC(s, chordsC2, MelodyC2, BeatRoll, false);
    const auto [break1, build] = Break(m, s);
    // The return: theme A with the lead at its fullest, and B ending in the fill instead of the roll.
    const TPattern a1Up = Theme(m, s, s.ChordsA,
                                {.Groove = Beat,
                                 .LastBar = Beat,
                                 .Crash = true,
                                 .Bass = BassOctaves,
                                 .Melody = MelodyA1,
                                 .Fx = HookFx},
                                s.HighLead);
    // Its answer drops the hats and chords for the e-piano's counter-line, rising under the lead.
    const TPattern a2Up = Theme(m, s, s.ChordsA2,
                                {.Groove = Beat,
                                 .LastBar = BeatFill,
                                 .Bass = BassOctaves,
                                 .Melody = MelodyA2Up,
                                 .Counter = CounterA2},
                                s.HighLead);
    const TPattern b2Last =
        Theme(m, s, s.ChordsB2, {.Groove = BeatB, .LastBar = BeatFill, .Bass = BassSync, .Melody = MelodyB2},
              s.Lead);
    const TPattern c3 = ThemeC(s, chordsC2, MelodyC2, BeatFill, true);
    for (const TPattern* p :
         {&intro1, &intro2, &a1,   &a2,   &b1, &b2,     &stop,  &a3, &a4, &c1,     &c2,
          &break1, &build,  &a1Up, &a2Up, &b1, &b2Last, &stop2, &c1, &c3, &a3Last, &a4Last})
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
