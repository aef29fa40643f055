// Tune 1, "Neon Harbour": a six-channel XM, night-drive synth pop in E minor at 118 BPM.
#include "tools/music/Songs.h"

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

    const TSnareRecipe snareRecipe{.Rate = 22050,
                                   .Seconds = 0.22,
                                   .NoiseDecay = 0.1f,
                                   .NoiseLevel = 0.85f,
                                   .NoiseCutoff = 1200,
                                   .Clap = true};
    TSample snareSample = SynthSnare(snareRecipe);
    snareSample.SixteenBit = true;
    const uint8_t snare = AddInstrument(m, snareSample, "clap snare", 60, 52);

    THatRecipe hatRecipe{.Rate = 33075, .Seconds = 0.05, .Decay = 0.015f, .Cutoff = 8000};
    TSample hatSample = SynthHat(hatRecipe);
    hatSample.Padding = true; // 8-bit: takes the odd bytes of the padding
    const uint8_t hat = AddInstrument(m, hatSample, "hat", 60, 36);
    hatRecipe.Seconds = 0.3;
    hatRecipe.Decay = 0.1f;
    hatRecipe.Seed = 41;
    const uint8_t openHat = AddInstrument(m, SynthHat(hatRecipe), "open hat", 60, 28);

    // Bass: a whole-period loop, so the rate is chosen to hold exactly 128 frames per cycle.
    const double bassHz = MidiHz(40);
    const TToneRecipe bassRecipe{.Rate = bassHz * 256.0,
                                 .Frequency = bassHz,
                                 .Seconds = 0.25,
                                 .Saw = 1.0f,
                                 .Sub = 0.5f,
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 2400,
                                 .CutoffEnd = 700,
                                 .CutoffTime =
                                     0.1f, // closing over several periods: no single bright first edge
                                 .Resonance = 0.4f,
                                 .Decay = 0.12f,
                                 .Sustain = 0.6f,
                                 .Loop = ELoop::Cycle};
    TSample bassSample = SynthTone(bassRecipe);
    bassSample.SixteenBit = true;
    bassSample.VolumeEnvelope = Adsr(0, 12, 44);
    bassSample.Fadeout = 2000;
    const uint8_t bass = AddInstrument(m, bassSample, "harbour bass", 40, 56);

    const TToneRecipe leadRecipe{.Rate = 22050,
                                 .Frequency = MidiHz(72),
                                 .Seconds = 0.2,
                                 .Saw = 1.0f,
                                 .Square = 0.3f,
                                 .Voices = 3,
                                 .DetuneCents = 14,
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 6000,
                                 .CutoffEnd = 3200,
                                 .CutoffTime = 0.15f,
                                 .Loop = ELoop::Crossfade,
                                 .LoopSeconds = 0.5};
    TSample leadSample = SynthTone(leadRecipe);
    leadSample.SixteenBit = true;
    leadSample.VolumeEnvelope = Adsr(2, 30, 46);
    leadSample.Fadeout = 900;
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
    pluckSample.PanEnvelope.Points = {{0, 16}, {96, 48}, {192, 16}};
    pluckSample.PanEnvelope.LoopStart = 0;
    pluckSample.PanEnvelope.LoopEnd = 2;
    const uint8_t pluck = AddInstrument(m, pluckSample, "glass pluck", 60, 40);

    const TToneRecipe padRecipe{.Rate = 16726,
                                .Frequency = MidiHz(60),
                                .Seconds = 0.12,
                                .Voices = 3,
                                .DetuneCents = 20,
                                .Filter = EFilter::LowPass,
                                .CutoffStart = 1800,
                                .CutoffEnd = 1800,
                                .Attack = 0.01f,
                                .Loop = ELoop::Crossfade,
                                .LoopSeconds = 1.0};
    TSample padMajorSample = SynthChord(padRecipe, {0, 4, 7});
    padMajorSample.SixteenBit = true;
    padMajorSample.VolumeEnvelope = Adsr(24, 30, 52);
    padMajorSample.Fadeout = 300;
    TSample padMinorSample = SynthChord(padRecipe, {0, 3, 7});
    padMinorSample.SixteenBit = true;
    padMinorSample.VolumeEnvelope = padMajorSample.VolumeEnvelope;
    padMinorSample.Fadeout = 300;
    const uint8_t padMajor = AddInstrument(m, padMajorSample, "night pad maj", 60, 40);
    const uint8_t padMinor = AddInstrument(m, padMinorSample, "night pad min", 60, 40);
    return {kick, snare, hat, openHat, bass, lead, pluck, padMajor, padMinor};
}
} // namespace

TModule BuildNeonHarbour() {
    TModule m;
    m.Format = EFormat::Xm;
    m.Name = "Neon Harbour";
    m.Channels = 6;
    m.Speed = 6;
    m.Tempo = 118;
    const TKey key{64, Minor}; // E4
    const auto [kick, snare, hat, openHat, bass, lead, pluck, padMajor, padMinor] = AddInstruments(m);

    const TKit kicks = MakeKit({.Kick = kick, .KickVolume = 64, .GhostKickVolume = 44});
    const TKit tops = MakeKit({.Snare = snare,
                               .SnareVolume = 56,
                               .GhostSnareVolume = 22,
                               .RollVolume = 40,
                               .Hat = hat,
                               .HatVolume = 24,
                               .AccentHatVolume = 40,
                               .OpenHat = openHat,
                               .OpenHatVolume = 36});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i VI III VII");
    const std::vector<TChord> chordsB = progression("VI VII v i");
    const std::vector<TChord> chordsB2 = progression("VI VII III i");

    const TVoice bassVoice{
        .Channel = 2, .Instrument = bass, .StepRows = 1, .Volume = 50, .Accent = 60, .Soft = 36};
    const TVoice leadVoice{.Channel = 3,
                           .Instrument = lead,
                           .StepRows = 2,
                           .Volume = 48,
                           .Accent = 58,
                           .Soft = 34,
                           .Vibrato = 0x45,
                           .Porta = 0x20,
                           .Fade = 0x03};
    const TVoice arpVoice{
        .Channel = 4, .Instrument = pluck, .StepRows = 1, .Volume = 30, .Accent = 40, .Soft = 20};
    const TVoice padVoice{.Channel = 5, .Instrument = padMajor, .StepRows = 1, .Volume = 40};
    const int bassLow = 40;

    const std::string melodyA1 = "5 - 3 - 1 - 3 5 | 6 - ~ ~ 5 - 3 - | 2 - 3 - 5 - 7 - | 7 - 6 5 4 - ~ ~";
    const std::string melodyA2 = "5 - 3 - 1 - 3 5 | 6 - ~ ~ 8 - 7 - | 7 - 5 - 3 - 2 - | 2 - ~ ~ ~ ~ . .";
    const std::string melodyB1 =
        "3' - ~ ~ 2' - 1' - | 2' - ~ ~ 1' - 7 - | 1' - ~ ~ 7 - 5 - | 5 - ~ ~ ~ ~ . .";
    const std::string melodyB2 =
        "3' - ~ ~ 2' - 1' - | 2' - ~ ~ 3' - 5' - | 4' - 3' - 2' - 1' - | 1' - ~ ~ ~ ~ > >";
    const std::string bassDrive = "1 - 1 - 1 - 8 - 1 - 1 - 8 - 1 p";
    const std::string bassLong = "1 - - - - - - - - - - - 5 - - -";
    const std::string arpOrder = "0 1 2 3 4 3 2 1";

    const auto bars = [](const std::string& bar) { return bar + " " + bar + " " + bar + " " + bar; };
    const auto rhythm = [&](TPattern& p, const std::string& kickBar, const std::string& topBar,
                            const std::string& lastTop) {
        WriteDrumBars(p, 0, kicks, {.First = kickBar});
        WriteDrumBars(p, 1, tops, {.First = topBar, .Last = lastTop});
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords, int rows = 64) {
        WriteChordSamples(p, 0, rows, padVoice, padMajor, padMinor, key, chords, 0, 52);
    };
    const auto arp = [&](TPattern& p, const std::vector<TChord>& chords, const TVoice& voice) {
        WriteArpeggio(p, 0, 64, arpOrder, voice, key, chords, 0, 52);
    };
    const std::string topMain = "..h.S.h...h.S.ho";
    const std::string topFill = "..h.S.h.S.sSS.RR";

    TPattern intro1(64, 6);
    pads(intro1, chordsA);
    TVoice softArp = arpVoice;
    softArp.Volume = 18;
    arp(intro1, chordsA, softArp);
    TPattern intro2(64, 6);
    pads(intro2, chordsA);
    arp(intro2, chordsA, arpVoice);
    WriteBass(intro2, 0, bars(bassLong), bassVoice, key, chordsA, 0, bassLow);
    WriteDrumBars(intro2, 0, kicks, {.First = "K...K...K...K..."});
    WriteDrums(intro2, 1, 48, topFill, tops);

    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          const std::string& lastTop) {
        TPattern p(64, 6);
        rhythm(p, "K...K...K...K...", topMain, lastTop);
        WriteBass(p, 0, bars(bassDrive), bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, melody, leadVoice, key);
        arp(p, chords, arpVoice);
        pads(p, chords);
        return p;
    };
    const TPattern a1 = full(chordsA, melodyA1, topMain);
    const TPattern a2 = full(chordsA, melodyA2, topFill);
    const TPattern b1 = full(chordsB, melodyB1, topMain);
    const TPattern b2 = full(chordsB2, melodyB2, topFill);

    // Break: no drums, a low pulse of bass, the lead alone over the pad and the arpeggio.
    TPattern break1(64, 6);
    pads(break1, chordsB);
    arp(break1, chordsB, softArp);
    WriteBass(break1, 0, bars(bassLong), bassVoice, key, chordsB, 0, bassLow);
    TVoice softLead = leadVoice;
    softLead.Volume = 34;
    WriteMelody(break1, 0, melodyB1, softLead, key);
    TPattern build = break1;
    for (int b = 0; b < 4; ++b)
        WriteDrums(build, 0, b * 16, b < 2 ? "K.......K......." : "K...K...K...K...", kicks);
    WriteDrums(build, 1, 32, "....S.......S... S.S.S.S.SSSSRRRR", tops);
    for (int r = 32; r < 64; r += 2)
        build.At(r, 1).Volume = std::min(64, 16 + (r - 32) * 3 / 2);

    TPattern outro(32, 6);
    pads(outro, progression("i i"), 32);
    WriteArpeggio(outro, 0, 32, arpOrder, softArp, key, progression("i i"), 0, 52);
    WriteBass(outro, 0, bars("1 - - - - - - -"), bassVoice, key, progression("i i"), 0, bassLow);
    WriteDrums(outro, 0, 0, "K...............", kicks);
    SlideVolume(outro, 5, 4, 31, 0x01);
    SlideVolume(outro, 4, 4, 31, 0x01);
    SlideVolume(outro, 2, 8, 31, 0x02);

    Play(m, intro1);
    Play(m, intro2);
    Play(m, a1);
    Play(m, a2);
    Play(m, b1);
    Play(m, b2);
    Play(m, break1);
    Play(m, build);
    Play(m, a1);
    Play(m, a2);
    Play(m, b1);
    Play(m, b2);
    Play(m, outro);
    m.TargetBytes = 195014;
    return m;
}

} // namespace qv::music
