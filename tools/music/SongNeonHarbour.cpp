// Tune 1, "Neon Harbour": a six-channel XM, night-drive synth pop in E minor at 118 BPM.
#include "tools/music/Songs.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "jukebox/TuneTable.h"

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
    snareSample.Panning = 108;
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
    openHatSample.Panning = 64;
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
    bassSample.Panning = 140;
    const uint8_t bass = AddInstrument(m, bassSample, "harbour bass", 40, 56);

    const TToneRecipe leadRecipe{.Rate = 22050,
                                 .Frequency = MidiHz(72),
                                 .Seconds = 0.2,
                                 .Saw = 1.0f,
                                 .Square = 0.3f,
                                 .Voices = 3,
                                 .DetuneCents = 14,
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
    leadSample.Panning = 116;
    leadSample.VibratoType = 0;
    leadSample.VibratoSweep = 40;
    leadSample.VibratoDepth = 3;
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
                                .Voices = 3,
                                .DetuneCents = 20,
                                .Filter = TFilter::LowPass,
                                .CutoffStart = 1800,
                                .CutoffEnd = 1800,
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
    explicit TMaterial(const TInstruments& instruments);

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

    static constexpr std::string_view ArpOrder = "0 1 2 3 4 3 2 1";
    TInstruments In;
    TKey Key{64, Minor}; // E4
    TKit Kicks, Tops;    // channel 0 and channel 1
    TVoice Bass, Lead, SoftLead, Arpeggio, SoftArpeggio, Pad;
    int BassLow = 40; // MIDI, the lowest root of the bass
    std::vector<TChord> ChordsA, ChordsB, ChordsB2;
};

constexpr std::string_view MelodyA1 = "5 - 3 - 1 - 3 5 | 6 - ~ ~ 5 - 3 - | 2 - 3 - 5 - 7 - | 7 - 6 5 4 - ~ ~";
constexpr std::string_view MelodyA2 = "5 - 3 - 1 - 3 5 | 6 - ~ ~ 8 - 7 - | 7 - 5 - 3 - 2 - | 2 - ~ ~ ~ ~ . .";
constexpr std::string_view MelodyB1 =
    "3' - ~ ~ 2' - 1' - | 2' - ~ ~ 1' - 7 - | 1' - ~ ~ 7 - 5 - | 5 - ~ ~ ~ ~ . .";
constexpr std::string_view MelodyB2 =
    "3' - ~ ~ 2' - 1' - | 2' - ~ ~ 3' - 5' - | 4' - 3' - 2' - 1' - | 1' - ~ ~ ~ ~ > >";
constexpr std::string_view MelodyEnd =
    "5 - 3 - 1 - 3 5 | 6 - ~ ~ 8 - 7 - | 7 - 5 - 2' - 1' - | 2' - ~ ~ 7 - 2' -";
constexpr std::string_view BassDrive = "1 - 1 - 1 - 8 - 1 - 1 - 8 - 1 p";
constexpr std::string_view BassLong = "1 - - - - - - - - - - - 5 - - -";
constexpr std::string_view TopMain = "..h.S.h...h.S.ho";
constexpr std::string_view TopFill = "..h.S.h.S.sSS.RR";

TMaterial::TMaterial(const TInstruments& instruments) : In(instruments) {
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

    Bass = {.Channel = 2, .Instrument = In.Bass, .StepRows = 1, .Volume = 50, .Accent = 60, .Soft = 36};
    Lead = {.Channel = 3,
            .Instrument = In.Lead,
            .StepRows = 2,
            .Volume = 48,
            .Accent = 58,
            .Soft = 34,
            .Vibrato = 0x45,
            .Porta = 0x20,
            .Fade = 0x03};
    SoftLead = Lead;
    SoftLead.Volume = 34;
    Arpeggio = {.Channel = 4, .Instrument = In.Pluck, .StepRows = 1, .Volume = 30, .Accent = 40, .Soft = 20};
    SoftArpeggio = Arpeggio;
    SoftArpeggio.Volume = 18;
    Pad = {.Channel = 5, .Instrument = In.PadMajor, .StepRows = 1, .Volume = 40};
}

// Intro: pad and arpeggio, long bass notes from the third bar; then the four-to-the-floor kick and
// a fill.
std::array<TPattern, 2> Intro(const TMaterial& s) {
    std::array<TPattern, 2> p{TPattern(64, 6), TPattern(64, 6)};
    s.Pads(p[0], s.ChordsA);
    s.Arp(p[0], s.ChordsA, s.Arpeggio);
    TVoice lowBass = s.Bass;
    lowBass.Volume = 34;
    WriteBass(p[0], 32, Bars(std::string(BassLong), 2), lowBass, s.Key, s.ChordsA, 32, s.BassLow);
    s.Pads(p[1], s.ChordsA);
    s.Arp(p[1], s.ChordsA, s.Arpeggio);
    s.BassLine(p[1], BassLong, s.ChordsA);
    WriteDrumBars(p[1], 0, s.Kicks, {.First = "K...K...K...K..."});
    WriteDrums(p[1], 1, 48, TopFill, s.Tops);
    return p;
}

// The whole band: drums, driving bass, the lead's melody, arpeggio and pad.
TPattern Verse(const TMaterial& s, const std::vector<TChord>& chords, std::string_view melody,
               std::string_view lastTop) {
    TPattern p(64, 6);
    s.Rhythm(p, "K...K...K...K...", TopMain, lastTop);
    s.BassLine(p, BassDrive, chords);
    WriteMelody(p, 0, melody, s.Lead, s.Key);
    s.Arp(p, chords, s.Arpeggio);
    s.Pads(p, chords);
    return p;
}

// Break: no drums, a low pulse of bass, the lead alone over the pad and the arpeggio; then the
// same with the kick coming back and a snare roll swelling.
std::array<TPattern, 2> Break(const TMaterial& s) {
    TPattern quiet(64, 6);
    s.Pads(quiet, s.ChordsB);
    s.Arp(quiet, s.ChordsB, s.SoftArpeggio);
    s.BassLine(quiet, BassLong, s.ChordsB);
    WriteMelody(quiet, 0, MelodyB1, s.SoftLead, s.Key);
    TPattern build = quiet;
    for (int b = 0; b < 4; ++b)
        WriteDrums(build, 0, b * 16, b < 2 ? "K.......K......." : "K...K...K...K...", s.Kicks);
    WriteDrums(build, 1, 32, "....S.......S... S.S.S.S.SSSSRRRR", s.Tops);
    for (int r = 32; r < 64; r += 2)
        build.At(r, 1).Volume = std::min(64, 16 + (r - 32) * 3 / 2);
    return {quiet, build};
}

// Outro over `rows` rows: four bars of the band closing the A theme on the tonic through VI and
// VII, then the home chord held under the lead's long tonic, the kick and one open hat, the pad
// and arpeggio easing down (never to silence: the jukebox moves on, or the tune loops, from here).
TPattern Outro(const TMaterial& s, int rows) {
    if (rows < 80) throw std::runtime_error("Neon Harbour: outro too short");
    TPattern p(rows, 6);
    const std::vector<TChord> close = s.Progression("i VI VII VII");
    s.Rhythm(p, "K...K...K...K...", TopMain, TopFill);
    WriteBass(p, 0, Bars(std::string(BassDrive)), s.Bass, s.Key, close, 0, s.BassLow);
    WriteMelody(p, 0, MelodyEnd, s.Lead, s.Key);
    WriteArpeggio(p, 0, 64, TMaterial::ArpOrder, s.Arpeggio, s.Key, close, 0, 52);
    s.Pads(p, close);
    const int held = rows - 64;
    const std::vector<TChord> home = s.Progression("i i i i i i i i i i i i i i i i");
    WriteChordSamples(p, 64, held, s.Pad, s.In.PadMajor, s.In.PadMinor, s.Key, home, 0, 52);
    WriteArpeggio(p, 64, held, TMaterial::ArpOrder, s.SoftArpeggio, s.Key, home, 0, 52);
    WriteBass(p, 64, "1", s.Bass, s.Key, home, 0, s.BassLow);
    WriteDrums(p, 0, 64, "K", s.Kicks);
    WriteDrums(p, 1, 64, "o", s.Tops);
    std::string hold = "1'";
    for (int r = 2; r < held; r += 2)
        hold += r < 8 ? " -" : " ~";
    WriteMelody(p, 64, hold, s.Lead, s.Key);
    for (int r = 72; r < rows; r += 12) {
        PutEffect(p, r, 5, FxVolumeSlide, 0x01);
        PutEffect(p, r, 3, FxVolumeSlide, 0x01);
        PutEffect(p, r + 6 < rows ? r + 6 : r, 2, FxVolumeSlide, 0x01);
    }
    return p;
}

} // namespace

TModule BuildNeonHarbour() {
    TModule m;
    m.Format = TFormat::Xm;
    m.Name = "Neon Harbour";
    m.Channels = 6;
    m.Speed = 6;
    m.Tempo = 118;
    const TMaterial s(AddInstruments(m));

    const auto [intro1, intro2] = Intro(s);
    const TPattern a1 = Verse(s, s.ChordsA, MelodyA1, TopMain);
    const TPattern a2 = Verse(s, s.ChordsA, MelodyA2, TopFill);
    const TPattern b1 = Verse(s, s.ChordsB, MelodyB1, TopMain);
    const TPattern b2 = Verse(s, s.ChordsB2, MelodyB2, TopFill);
    const auto [break1, build] = Break(s);
    for (const TPattern* p : {&intro1, &intro2, &a1, &a2, &b1, &b2, &break1, &build, &a1, &a2, &b1, &b2})
        Play(m, *p);
    Play(m, Outro(s, RowsLeft(m, TuneTable[0].Seconds)));
    m.TargetBytes = 195014;
    return m;
}

} // namespace qv::music
