// Tune 1, "Neon Harbour": a six-channel XM, night-drive synth pop in E minor at 118 BPM (speed 5).
// The hook is a call in 3+3+2 that the pluck answers in the same rhythm. The form: a cold open on
// the hook, two verses, the pre-chorus, a chorus that turns the hook's rhythm round, a break with
// no lead where the pluck plays the hook over its own echo, a build over VI and VII, the hook
// harmonised, the pre-chorus, the chorus twice more a tone higher, and an outro that rings out on
// the tonic.
#include "tools/music/Songs.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "jukebox/TuneTable.h"
#include "tools/music/Instruments.h"
#include "tools/music/Synth.h"

namespace qv::music {
namespace {

TEnvelope Adsr(uint16_t attackTicks, uint16_t decayTicks, uint8_t sustain) {
    TEnvelope e;
    e.Points = {{0, attackTicks == 0 ? uint8_t{64} : uint8_t{0}},
                {attackTicks, 64},
                {static_cast<uint16_t>(attackTicks + decayTicks), sustain}};
    e.Sustain = 2;
    return e;
}

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Snare, Hat, OpenHat, Bass, Lead, Pluck, PadMajor, PadMinor;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = 22050, .Seconds = 0.32, .StartHz = 170, .EndHz = 45, .AmpDecay = 0.15f};
    TSample kickSample = SynthKick(kickRecipe);
    kickSample.SixteenBit = true;
    const uint8_t kick = AddInstrument(m, kickSample, "kick by zy", 60, 64);
    // The stereo stage: kick and bass in the middle, the clap a little left and the hats right,
    // the lead left of centre against the pad on the right, the arpeggio sweeping across.

    const TSnareRecipe snareRecipe{.Rate = 22050,
                                   .Seconds = 0.22,
                                   .NoiseDecay = 0.1f,
                                   .NoiseLevel = 0.85f,
                                   .NoiseCutoff = 1200,
                                   .Clap = true};
    TSample snareSample = SynthSnare(snareRecipe);
    snareSample.SixteenBit = true;
    snareSample.Panning = 118;
    const uint8_t snare = AddInstrument(m, snareSample, "clap snare", 60, 52);

    THatRecipe hatRecipe{.Rate = 33075, .Seconds = 0.05, .Decay = 0.015f, .Cutoff = 8000};
    TSample hatSample = SynthHat(hatRecipe);
    hatSample.Padding = true; // 8-bit: takes the odd bytes of the padding
    hatSample.Panning = 200;
    const uint8_t hat = AddInstrument(m, hatSample, "hat", 60, 36);
    hatRecipe.Seconds = 0.3;
    hatRecipe.Decay = 0.1f;
    hatRecipe.Seed = 41;
    TSample openHatSample = SynthHat(hatRecipe);
    openHatSample.Panning = 84;
    const uint8_t openHat = AddInstrument(m, openHatSample, "open hat", 60, 28);

    // Bass: a whole-period loop, so the rate is chosen to hold exactly 128 frames per cycle.
    const double bassHz = MidiHz(40);
    const TToneRecipe bassRecipe{.Rate = bassHz * 256.0,
                                 .Frequency = bassHz,
                                 .Seconds = 0.25,
                                 .Saw = 1.0f,
                                 .Sub = 0.5f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 2400,
                                 .CutoffEnd = 700,
                                 .CutoffTime =
                                     0.1f, // closing over several periods: no single bright first edge
                                 .Resonance = 0.4f,
                                 .Decay = 0.12f,
                                 .Sustain = 0.6f,
                                 .Loop = TLoop::Cycle};
    TSample bassSample = SynthTone(bassRecipe);
    bassSample.SixteenBit = true;
    bassSample.VolumeEnvelope = Adsr(0, 12, 44);
    bassSample.Fadeout = 2000;
    bassSample.Panning = 156;
    const uint8_t bass = AddInstrument(m, bassSample, "harbour bass", 40, 56);

    const TToneRecipe leadRecipe{.Rate = 22050,
                                 .Frequency = MidiHz(72),
                                 .Seconds = 0.2,
                                 .Saw = 1.0f,
                                 .Square = 0.3f,
                                 .Voices = 5,
                                 .DetuneCents = 18,
                                 .DriftCents = 4,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 6000,
                                 .CutoffEnd = 3200,
                                 .CutoffTime = 0.15f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.5};
    TSample leadSample = SynthTone(leadRecipe);
    leadSample.SixteenBit = true;
    leadSample.VolumeEnvelope = Adsr(2, 30, 46);
    leadSample.Fadeout = 900;
    leadSample.Panning = 96;
    leadSample.VibratoType = 0;
    leadSample.VibratoSweep = 60;
    leadSample.VibratoDepth = 4;
    leadSample.VibratoRate = 10;
    const uint8_t lead = AddInstrument(m, leadSample, "neon lead", 72, 50);

    const TPluckRecipe pluckRecipe{
        .Rate = 22050, .Frequency = MidiHz(60), .Seconds = 0.45, .Brightness = 0.7f, .Damping = 0.993f};
    TSample pluckSample = SynthPluck(pluckRecipe);
    pluckSample.SixteenBit = true;
    // The arpeggio wanders across the stereo field.
    pluckSample.PanEnvelope.Points = {{0, 10}, {96, 54}, {192, 10}};
    pluckSample.PanEnvelope.LoopStart = 0;
    pluckSample.PanEnvelope.LoopEnd = 2;
    const uint8_t pluck = AddInstrument(m, pluckSample, "glass pluck", 60, 40);

    const TToneRecipe padRecipe{.Rate = 16726,
                                .Frequency = MidiHz(60),
                                .Seconds = 0.12,
                                .Saw = 0.7f,
                                .Triangle = 0.6f,
                                .Voices = 5,
                                .DetuneCents = 24,
                                .DriftCents = 5,
                                .Filter = TFilter::LowPass,
                                .CutoffStart = 1300,
                                .CutoffEnd = 2000,
                                .Attack = 0.01f,
                                .Loop = TLoop::Crossfade,
                                .LoopSeconds = 1.0};
    TSample padMajorSample = SynthChord(padRecipe, {0, 4, 7});
    padMajorSample.SixteenBit = true;
    padMajorSample.VolumeEnvelope = Adsr(24, 30, 52);
    padMajorSample.Fadeout = 300;
    TSample padMinorSample = SynthChord(padRecipe, {0, 3, 7});
    padMinorSample.SixteenBit = true;
    padMinorSample.VolumeEnvelope = padMajorSample.VolumeEnvelope;
    padMinorSample.Fadeout = 300;
    padMajorSample.Panning = padMinorSample.Panning = 212;
    const uint8_t padMajor = AddInstrument(m, padMajorSample, "night pad maj", 60, 40);
    const uint8_t padMinor = AddInstrument(m, padMinorSample, "night pad min", 60, 40);
    return {kick, snare, hat, openHat, bass, lead, pluck, padMajor, padMinor};
}
// What every part of the tune is written with: key, kits, voices, chords and its line writers.
struct TMaterial {
    TMaterial(const TInstruments& instruments, int tonic);

    // The kick on channel 0, every bar; hats and snare on channel 1 with their own last bar.
    void Rhythm(TPattern& p, std::string_view kickBar, std::string_view topBar,
                std::string_view lastTop) const {
        WriteDrumBars(p, 0, Kicks, {.First = kickBar});
        WriteDrumBars(p, 1, Tops, {.First = topBar, .Last = lastTop});
    }
    // The chord pad over `rows` rows.
    void Pads(TPattern& p, const std::vector<TChord>& chords, int rows = 64) const {
        WriteChordSamples(p, 0, rows, Pad, In.PadMajor, In.PadMinor, Key, chords, 0, 52);
    }
    // The plucked arpeggio through the chords.
    void Arp(TPattern& p, const std::vector<TChord>& chords, const TVoice& voice) const {
        WriteArpeggio(p, 0, 64, ArpOrder, voice, Key, chords, 0, 52);
    }
    // A one-bar bass line played four times.
    void BassLine(TPattern& p, std::string_view bar, const std::vector<TChord>& chords) const {
        WriteBass(p, 0, Bars(std::string(bar)), Bass, Key, chords, 0, BassLow);
    }
    std::vector<TChord> Progression(std::string_view text) const { return ParseProgression(text, Key.Scale); }
    // A line on the pluck's channel in place of the arpeggio from `row` for as many rows as it has
    // tokens: the answers to the lead and the harmony under it.
    void PluckLine(TPattern& p, int row, std::string_view line, const TVoice& voice) const {
        const int rows = static_cast<int>(Tokens(line).size());
        for (int r = row; r < std::min(p.Rows, row + rows); ++r)
            p.At(r, voice.Channel) = TCell{};
        WriteMelody(p, row, line, voice, Key);
    }

    static constexpr std::string_view ArpOrder = "0 1 2 3 4 3 2 1";
    TInstruments In;
    TKey Key{64, Minor}; // E4, or a tone higher for the last choruses
    TKit Kicks, Tops;    // channel 0 and channel 1
    TVoice Bass, Lead, SoftLead, Arpeggio, SoftArpeggio, Pad;
    int BassLow = 40; // MIDI, the lowest root of the bass
    std::vector<TChord> ChordsA, ChordsA2, ChordsB, ChordsB2;
};

// The lead in sixteenths, one bar per group. The hook is a call in 3+3+2, 3+3+2: up the minor
// triad to the fifth, then the same rhythm falling by step, landing on the octave with a slide
// and left open for the pluck's answer in the same rhythm. The second call pushes its top a step
// higher over G and lands on the third of D.
constexpr std::string_view HookCall = "8 - - 3' - - 5' - 4' - - 3' - - 2' -";
constexpr std::string_view HookLand = "/8 - - - ~ ~ ~ ~ . . . . . . . .";
constexpr std::string_view HookCall2 = "8 - - 3' - - 5' - 6' - - 5' - - 4' -";
constexpr std::string_view HookLand2 = "/2' - - - ~ ~ ~ ~ . . . . . . . .";
// The second time the fall runs on in straight eighths and comes home, with a pickup.
constexpr std::string_view HookHome1 = "7 - - 2' - - 4' - 3' - 2' - 8 - 7 -";
constexpr std::string_view HookHome2 = "8 - - - ~ ~ ~ ~ ~ ~ > > . . 5 7";
// After the break the first landing leaps to the high fifth (the seventh of C) and turns down.
constexpr std::string_view HookLandHigh = "/5' - - - ~ ~ 4' 3' - - 2' - . . . .";
// The pluck's answers, in the hook's own 3+3+2, inside the lead's held notes: up through C, up
// through D, and the last one falling home.
constexpr std::string_view AnswerC = "3 - - 5 - - 8 -";
constexpr std::string_view AnswerD = "2 - - 4 - - 7 -";
constexpr std::string_view AnswerHome = "5 - - 4 - - 2 -";
// The hook's call harmonised a sixth below on the pluck, for its statement after the break.
constexpr std::string_view HarmonyCall = "3 - - 5 - - 7 - 6 - - 5 - - 4 -";
constexpr std::string_view HarmonyCall2 = "3 - - 5 - - 7 - 8 - - 7 - - 6 -";
// Theme B over C, D, Bm and Em: long notes falling from the high third, each bar answered by a
// quick rising figure; the second time it climbs to the high fifth over G.
constexpr std::string_view B1 = "3' - - - - - 2' - - - 1' - - - 7 -";
constexpr std::string_view B2 = "2' - - - ~ ~ ~ ~ . . 4 - 7 - 2' -";
constexpr std::string_view B3 = "2' - - 1' - - 7 - - - 5 - 7 - 1' -";
constexpr std::string_view B4 = "1' - - - ~ ~ ~ ~ ~ ~ . . . . 7 -";
constexpr std::string_view B3Up = "5' - - 3' - - 2' - - - 1' - 2' - 3' -";
constexpr std::string_view B4Up = "1' - - - ~ ~ ~ ~ > > > > . . 5 7";
// The pluck's counter-melody under theme B's second time: the hook's offbeat rise, low, answering
// each of the lead's long notes.
constexpr std::string_view CounterB =
    ". . 5, - 8, - - 7, - - 5, - 3, - - 2, | - - - - 3, - 5, - 7, - - - . . . . | "
    ". . 5, - 8, - - 7, - - 8, - 2 - - 3 | - - - - 2 - 1 - 7, - - - 5, - - -";
// The bass in the hook's rhythm, for the break and the build.
constexpr std::string_view BassCell = "1 - - 1 - - 8 - 1 - - 5 - - 8 -";
constexpr std::string_view BassDrive = "1 - 1 - 1 - 8 - 1 - 1 - 8 - 1 p";
constexpr std::string_view BassPush = "1 - . 1 - . 8 - 1 - . 1 8 - 5 p";
constexpr std::string_view BassLong = "1 - - - - - - - - - - - 5 - - -";
constexpr std::string_view TopMain = "..h.S.h...h.S.ho";
constexpr std::string_view TopB = "..h.S.hs..h.S.ho";
constexpr std::string_view TopFill = "..h.S.h.S.sSS.RR";
constexpr std::string_view TopTurn = "..h.S.h...h.S.SS";
constexpr std::string_view KickMain = "K...K...K...K...";
constexpr std::string_view KickPush = "K...K...K...K.k.";

TMaterial::TMaterial(const TInstruments& instruments, int tonic) : In(instruments), Key{tonic, Minor} {
    Kicks = MakeKit({.Kick = In.Kick, .KickVolume = 64, .GhostKickVolume = 44});
    Tops = MakeKit({.Snare = In.Snare,
                    .SnareVolume = 56,
                    .GhostSnareVolume = 22,
                    .RollVolume = 40,
                    .Hat = In.Hat,
                    .HatVolume = 24,
                    .AccentHatVolume = 40,
                    .OpenHat = In.OpenHat,
                    .OpenHatVolume = 36});
    ChordsA = Progression("i VI III VII");
    ChordsB = Progression("VI VII v i");
    ChordsB2 = Progression("VI VII III i");
    ChordsA2 = Progression("i VI VII i");

    Bass = {.Channel = 2, .Instrument = In.Bass, .StepRows = 1, .Volume = 50, .Accent = 60, .Soft = 36};
    Lead = {.Channel = 3,
            .Instrument = In.Lead,
            .StepRows = 1,
            .Volume = 48,
            .Accent = 58,
            .Soft = 34,
            .Vibrato = 0x45,
            .Porta = 0x0C,
            .Fade = 0x03};
    SoftLead = Lead;
    SoftLead.Volume = 34;
    Arpeggio = {.Channel = 4, .Instrument = In.Pluck, .StepRows = 1, .Volume = 30, .Accent = 40, .Soft = 20};
    SoftArpeggio = Arpeggio;
    SoftArpeggio.Volume = 18;
    Pad = {.Channel = 5, .Instrument = In.PadMajor, .StepRows = 1, .Volume = 40};
}

// Cold open: the pad swells in under the quiet arpeggio and the hook is heard at once on the soft
// lead, the pluck answering it; long bass notes from the third bar, the hats and a fill in the
// fourth.
TPattern ColdOpen(const TModule& m, const TMaterial& s) {
    TPattern p(64, 6);
    // VII first, so the hook's call comes in on the tonic chord, its landing on VI.
    const std::vector<TChord> chords = s.Progression("VII i VI III");
    s.Pads(p, chords);
    SwellChannel(m, p, 5, 0, 10, s.Pad.Volume, 15);
    s.Arp(p, chords, s.SoftArpeggio);
    TVoice lowBass = s.Bass;
    lowBass.Volume = 34;
    WriteBass(p, 32, Bars(std::string(BassLong), 2), lowBass, s.Key, chords, 32, s.BassLow);
    WriteMelody(p, 16, Line({HookCall, HookLand, HookCall2}), s.SoftLead, s.Key);
    s.PluckLine(p, 40, AnswerC, s.Arpeggio);
    WriteDrums(p, 1, 48, "..h...h...h.S.RR", s.Tops);
    return p;
}

// The lines of one full-band pattern.
struct TVerseLines {
    std::string Melody;
    std::string_view Bass = BassDrive;
    std::string_view Kick = KickMain, KickLast = KickPush;
    std::string_view Top = TopMain, TopLast = TopFill;
    std::string Counter = {}; // the pluck's counter-melody in place of the arpeggio
};

// The whole band: drums, driving bass, the lead's melody, arpeggio and pad.
TPattern Verse(const TMaterial& s, const std::vector<TChord>& chords, const TVerseLines& lines) {
    TPattern p(64, 6);
    WriteDrumBars(p, 0, s.Kicks, {.First = lines.Kick, .Last = lines.KickLast});
    WriteDrumBars(p, 1, s.Tops, {.First = lines.Top, .Last = lines.TopLast});
    s.BassLine(p, lines.Bass, chords);
    WriteMelody(p, 0, lines.Melody, s.Lead, s.Key);
    if (lines.Counter.empty())
        s.Arp(p, chords, s.Arpeggio);
    else
        WriteMelody(p, 0, lines.Counter, s.Arpeggio, s.Key);
    s.Pads(p, chords);
    return p;
}

// The chorus over i, VII, VI, VII: the hook's 3+3+2 turned round, struck twice on the high fifth
// and falling, then a long note shimmering through its chord (0xy) before its vibrato, answered
// inside by the pluck; the third bar falls again from the high third. The second time the pluck
// climbs under the falls, the last bar climbs and a roll leads on.
constexpr std::string_view Chorus1 = "5' - - 5' - - 4' - 3' - - 2' - - 3' -";
constexpr std::string_view Chorus2 = "2' - - - ~ ~ ~ ~ . . . . . . . .";
constexpr std::string_view Chorus3 = "3' - - 3' - - 2' - 8 - - 7 - - 8 -";
constexpr std::string_view Chorus4 = "2' - - - ~ ~ ~ ~ > > > > . . . .";
constexpr std::string_view Chorus4Up = "2' - - - ~ ~ . . 3' - 4' - 5' - 8' -";

TPattern Chorus(const TMaterial& s, bool second) {
    TPattern p(64, 6);
    const std::vector<TChord> chords = s.Progression("i VII VI VII");
    WriteDrumBars(p, 0, s.Kicks, {.First = KickMain, .Last = KickPush});
    WriteDrumBars(p, 1, s.Tops, {.First = TopB, .Last = second ? TopFill : TopTurn});
    s.BassLine(p, BassPush, chords);
    WriteMelody(p, 0, Line({Chorus1, Chorus2, Chorus3, second ? Chorus4Up : Chorus4}), s.Lead, s.Key);
    // Each held F# shimmers through D, its chord (VII).
    EffectSpan(p, 3, 17, 20, FxArpeggio, 0x38);
    EffectSpan(p, 3, 49, 52, FxArpeggio, 0x38);
    s.Arp(p, chords, s.SoftArpeggio);
    s.PluckLine(p, 24, AnswerD, s.Arpeggio);
    if (second) {
        // The second time the pluck climbs against the lead's falls: a counter-line in contrary
        // motion under the first and third bars.
        s.PluckLine(p, 0, "5, - - 1 - - 2 - 3 - - 4 - - 5 -", s.Arpeggio);
        s.PluckLine(p, 32, "1 - - 1 - - 2 - 3 - - 5 - - 3 -", s.Arpeggio);
    } else {
        s.PluckLine(p, 56, "7 - - 4 - - 2 -", s.Arpeggio);
    }
    s.Pads(p, chords);
    return p;
}

// Break: no lead. The pluck takes the hook over the pad and the bass in its rhythm, echoed a dotted
// eighth later on the lead's channel, quiet hats coming in; then the build over VI and VII, the
// arpeggio and the bass in the hook's 3+3+2 over the kick coming back, half time then straight, a
// swelling roll and the lead's pickup.
std::array<TPattern, 2> Break(const TModule& m, const TMaterial& s) {
    TPattern quiet(64, 6);
    s.Pads(quiet, s.ChordsA);
    TVoice softBass = s.Bass;
    softBass.Volume = 38;
    WriteBass(quiet, 0, Bars(std::string(BassCell)), softBass, s.Key, s.ChordsA, 0, s.BassLow);
    // The chorus's last note rings one row into the break.
    WriteMelody(quiet, 0, "- .", s.Lead, s.Key);
    TVoice pluckLead = s.Arpeggio;
    pluckLead.Volume = 44;
    pluckLead.Transpose = -12;
    WriteMelody(
        quiet, 0,
        Line({HookCall, "8 - - - - - - - . . . . . . . .", HookCall2, "2' - - - - - - - - - - - - - - -"}),
        pluckLead, s.Key);
    s.PluckLine(quiet, 24, "3' - - 5' - - 8' -", s.Arpeggio);
    EchoChannel(m, quiet, 4, 3, 3, 0.5);
    WriteDrums(quiet, 1, 32, "..h...h...h...h...h...h...h.h.ho", s.Tops);
    TPattern build(64, 6);
    const std::vector<TChord> lift = s.Progression("VI VII VI VII");
    s.Pads(build, lift);
    WriteArpeggio(build, 0, 64, "0 - - 2 - - 4 - 3 - - 2 - - 1 -", s.Arpeggio, s.Key, lift, 0, 52);
    WriteBass(build, 0, Bars(std::string(BassCell)), s.Bass, s.Key, lift, 0, s.BassLow);
    for (int b = 0; b < 4; ++b)
        WriteDrums(build, 0, b * 16, b < 2 ? "K.......K......." : KickMain, s.Kicks);
    WriteDrums(build, 1, 32, "....S.......S... S.S.S.S.SSSSRRRR", s.Tops);
    for (int r = 32; r < 64; r += 2)
        build.At(r, 1).Volume = std::min(64, 16 + (r - 32) * 3 / 2);
    WriteMelody(build, 56, "5 - - 7 - - 2' -", s.Lead, s.Key);
    return {quiet, build};
}

// Outro over `rows` rows: the hook once more with the whole band, its answer turned home over VII
// to i; then the written ending: the tonic struck with kick, open hat and the lead's octave, the
// pad, arpeggio and bass fading under it to nothing, and silence to the end of the pass.
TPattern Outro(const TModule& m, const TMaterial& s, int rows) {
    if (rows < 120 || rows > 160) throw std::runtime_error("Neon Harbour: outro of 120..160 rows");
    TPattern p(rows, 6);
    const std::vector<TChord> close = s.Progression("i VI VII VII");
    WriteDrumBars(p, 0, s.Kicks, {.First = KickMain, .Last = KickPush});
    WriteDrumBars(p, 1, s.Tops, {.First = TopMain, .Last = TopFill});
    WriteBass(p, 0, Bars(std::string(BassDrive)), s.Bass, s.Key, close, 0, s.BassLow);
    WriteMelody(p, 0, Line({HookCall, HookLandHigh, HookCall2, "2' - - - 8 - 7 - 5 - - 7 - - 2' -"}), s.Lead,
                s.Key);
    WriteArpeggio(p, 0, 64, TMaterial::ArpOrder, s.Arpeggio, s.Key, close, 0, 52);
    s.Pads(p, close);
    // A two-bar tag: the hook's first bar over i and VI, its fall leading to the last note.
    const std::vector<TChord> tag = s.Progression("i VI");
    WriteDrumBars(p, 0, s.Kicks, {.First = KickMain}, 2);
    WriteDrums(p, 1, 64, "..h.S.h...h.S.h...h.S.h.S.sSS.RR", s.Tops);
    WriteBass(p, 64, Bars(std::string(BassDrive), 2), s.Bass, s.Key, tag, 0, s.BassLow);
    WriteArpeggio(p, 64, 32, TMaterial::ArpOrder, s.Arpeggio, s.Key, tag, 0, 52);
    WriteChordSamples(p, 64, 32, s.Pad, s.In.PadMajor, s.In.PadMinor, s.Key, tag, 0, 52);
    WriteMelody(p, 64, Line({HookCall, "/8 - - - ~ ~ ~ ~ 7 - 5 - 7 - 2' -"}), s.Lead, s.Key);
    const int last = 96;
    const int cut = rows - QuietRows(m);
    const std::vector<TChord> home = s.Progression("i i i i i i i i i i i i i i i i");
    WriteChordSamples(p, last, cut - last, s.Pad, s.In.PadMajor, s.In.PadMinor, s.Key, home, 0, 52);
    WriteArpeggio(p, last, 32, "4 - 3 - 2 - 1 - 3 - 2 - 1 - 0 -", s.SoftArpeggio, s.Key, home, 0, 52);
    WriteBass(p, last, "1", s.Bass, s.Key, home, 0, s.BassLow);
    WriteDrums(p, 0, last, "K", s.Kicks);
    WriteDrums(p, 1, last, "o", s.Tops);
    WriteMelody(p, last, "8 - - - - - - - ~ ~ ~ ~ ~ ~ ~ ~", s.Lead, s.Key);
    FadeChannelOut(m, p, 5, last + 2, cut, s.Pad.Volume);
    FadeChannelOut(m, p, 3, last + 16, cut - 2, s.Lead.Volume);
    FadeChannelOut(m, p, 2, last + 4, cut - 6, s.Bass.Volume);
    CutToSilence(p, cut);
    return p;
}

} // namespace

TModule BuildNeonHarbour() {
    TModule m;
    m.Format = TFormat::Xm;
    m.Name = "Neon Harbour";
    m.Channels = 6;
    m.Speed = 5;
    m.Tempo = 98;
    const TInstruments instruments = AddInstruments(m);
    const TMaterial s(instruments, 64);  // E minor
    const TMaterial up(instruments, 66); // F# minor, the last choruses

    const std::string themeA = Line({HookCall, HookLand, HookCall2, HookLand2});
    const std::string themeA2 = Line({HookCall, HookLand, HookHome1, HookHome2});
    // Theme A: the pluck answers both of the hook's landings; the second time only the first, as
    // the lead comes home by itself.
    TPattern a1 = Verse(s, s.ChordsA, {.Melody = themeA, .TopLast = TopTurn});
    s.PluckLine(a1, 24, AnswerC, s.Arpeggio);
    s.PluckLine(a1, 56, AnswerD, s.Arpeggio);
    TPattern a2 = Verse(s, s.ChordsA2, {.Melody = themeA2});
    s.PluckLine(a2, 24, AnswerC, s.Arpeggio);
    const TPattern b1 = Verse(
        s, s.ChordsB, {.Melody = Line({B1, B2, B3, B4}), .Bass = BassPush, .Top = TopB, .TopLast = TopFill});
    const TPattern b2 = Verse(s, s.ChordsB2,
                              {.Melody = Line({B1, B2, B3Up, B4Up}),
                               .Bass = BassPush,
                               .Top = TopB,
                               .Counter = std::string(CounterB)});
    const auto [break1, build] = Break(m, s);
    // The return: the hook with the pushed bass, its calls harmonised a sixth below on the pluck and
    // its first landing leaping to the high fifth; the pre-chorus with the pluck's counter-melody,
    // then the chorus a tone up.
    TPattern a1Push = Verse(s, s.ChordsA,
                            {.Melody = Line({HookCall, HookLandHigh, HookCall2, HookLand2}),
                             .Bass = BassPush,
                             .TopLast = TopTurn});
    s.PluckLine(a1Push, 0, HarmonyCall, s.Arpeggio);
    s.PluckLine(a1Push, 32, HarmonyCall2, s.Arpeggio);
    s.PluckLine(a1Push, 56, AnswerHome, s.Arpeggio);
    Play(m, ColdOpen(m, s));
    for (const TPattern* p : std::initializer_list<const TPattern*>{&a1, &a2, &b1})
        Play(m, *p);
    Play(m, Chorus(s, false));
    Play(m, Chorus(s, true));
    for (const TPattern* p : std::initializer_list<const TPattern*>{&break1, &build, &a1Push, &b2})
        Play(m, *p);
    Play(m, Chorus(up, false));
    Play(m, Chorus(up, true));
    Play(m, Outro(m, up, RowsLeft(m, TuneTable[0].Seconds)));
    ClosePass(m, TuneTable[0].Seconds, 0.0);
    m.TargetBytes = 195014;
    return m;
}

} // namespace qv::music
