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

} // namespace

TModule BuildNeonHarbour() {
    TModule m;
    m.Format = EFormat::Xm;
    m.Name = "Neon Harbour";
    m.Channels = 6;
    m.Speed = 6;
    m.Tempo = 118;
    const TKey key{64, Minor}; // E4

    TKickRecipe kickRecipe;
    kickRecipe.Rate = 22050;
    kickRecipe.StartHz = 170;
    kickRecipe.EndHz = 45;
    kickRecipe.AmpDecay = 0.15f;
    kickRecipe.Seconds = 0.32;
    TSample kickSample = SynthKick(kickRecipe);
    kickSample.SixteenBit = true;
    const uint8_t kick = AddInstrument(m, kickSample, "kick by zy", 60, 64);

    TSnareRecipe snareRecipe;
    snareRecipe.Rate = 22050;
    snareRecipe.Clap = true;
    snareRecipe.NoiseDecay = 0.1f;
    snareRecipe.NoiseLevel = 0.85f;
    snareRecipe.NoiseCutoff = 1200;
    snareRecipe.Seconds = 0.22;
    TSample snareSample = SynthSnare(snareRecipe);
    snareSample.SixteenBit = true;
    const uint8_t snare = AddInstrument(m, snareSample, "clap snare", 60, 52);

    THatRecipe hatRecipe;
    hatRecipe.Rate = 33075;
    hatRecipe.Seconds = 0.05;
    hatRecipe.Decay = 0.015f;
    hatRecipe.Cutoff = 8000;
    TSample hatSample = SynthHat(hatRecipe);
    hatSample.Padding = true; // 8-bit: takes the odd bytes of the padding
    const uint8_t hat = AddInstrument(m, hatSample, "hat", 60, 36);
    hatRecipe.Seconds = 0.3;
    hatRecipe.Decay = 0.1f;
    hatRecipe.Seed = 41;
    const uint8_t openHat = AddInstrument(m, SynthHat(hatRecipe), "open hat", 60, 28);

    // Bass: a whole-period loop, so the rate is chosen to hold exactly 128 frames per cycle.
    TToneRecipe bassRecipe;
    bassRecipe.Frequency = MidiHz(40);
    bassRecipe.Rate = bassRecipe.Frequency * 256.0;
    bassRecipe.Saw = 1.0f;
    bassRecipe.Sub = 0.5f;
    bassRecipe.Filter = EFilter::LowPass;
    bassRecipe.CutoffStart = 2400;
    bassRecipe.CutoffEnd = 700;
    bassRecipe.CutoffTime = 0.1f; // closing over several periods: no single bright first edge
    bassRecipe.Resonance = 0.4f;
    bassRecipe.Decay = 0.12f;
    bassRecipe.Sustain = 0.6f;
    bassRecipe.Seconds = 0.25;
    bassRecipe.Loop = ELoop::Cycle;
    TSample bassSample = SynthTone(bassRecipe);
    bassSample.SixteenBit = true;
    bassSample.VolumeEnvelope = Adsr(0, 12, 44);
    bassSample.Fadeout = 2000;
    const uint8_t bass = AddInstrument(m, bassSample, "harbour bass", 40, 56);

    TToneRecipe leadRecipe;
    leadRecipe.Rate = 22050;
    leadRecipe.Frequency = MidiHz(72);
    leadRecipe.Saw = 1.0f;
    leadRecipe.Square = 0.3f;
    leadRecipe.Voices = 3;
    leadRecipe.DetuneCents = 14;
    leadRecipe.Filter = EFilter::LowPass;
    leadRecipe.CutoffStart = 6000;
    leadRecipe.CutoffEnd = 3200;
    leadRecipe.CutoffTime = 0.15f;
    leadRecipe.Seconds = 0.2;
    leadRecipe.Loop = ELoop::Crossfade;
    leadRecipe.LoopSeconds = 0.5;
    TSample leadSample = SynthTone(leadRecipe);
    leadSample.SixteenBit = true;
    leadSample.VolumeEnvelope = Adsr(2, 30, 46);
    leadSample.Fadeout = 900;
    leadSample.VibratoType = 0;
    leadSample.VibratoSweep = 40;
    leadSample.VibratoDepth = 3;
    leadSample.VibratoRate = 10;
    const uint8_t lead = AddInstrument(m, leadSample, "neon lead", 72, 50);

    TPluckRecipe pluckRecipe;
    pluckRecipe.Rate = 22050;
    pluckRecipe.Frequency = MidiHz(60);
    pluckRecipe.Seconds = 0.45;
    pluckRecipe.Brightness = 0.7f;
    pluckRecipe.Damping = 0.993f;
    TSample pluckSample = SynthPluck(pluckRecipe);
    pluckSample.SixteenBit = true;
    // The arpeggio wanders across the stereo field.
    pluckSample.PanEnvelope.Points = {{0, 16}, {96, 48}, {192, 16}};
    pluckSample.PanEnvelope.LoopStart = 0;
    pluckSample.PanEnvelope.LoopEnd = 2;
    const uint8_t pluck = AddInstrument(m, pluckSample, "glass pluck", 60, 40);

    TToneRecipe padRecipe;
    padRecipe.Rate = 16726;
    padRecipe.Frequency = MidiHz(60);
    padRecipe.Voices = 3;
    padRecipe.DetuneCents = 20;
    padRecipe.Filter = EFilter::LowPass;
    padRecipe.CutoffStart = 1800;
    padRecipe.CutoffEnd = 1800;
    padRecipe.Attack = 0.01f;
    padRecipe.Seconds = 0.12;
    padRecipe.Loop = ELoop::Crossfade;
    padRecipe.LoopSeconds = 1.0;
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

    const TKit kicks{{'K', {kick, 60, 64}}, {'k', {kick, 60, 44}}};
    const TKit tops{
        {'h', {hat, 60, 24}},   {'H', {hat, 60, 40}},   {'o', {openHat, 60, 36}},
        {'S', {snare, 60, 56}}, {'s', {snare, 60, 22}}, {'R', {snare, 60, 40, FxExtended, 0x93}},
    };
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i VI III VII");
    const std::vector<TChord> chordsB = progression("VI VII v i");
    const std::vector<TChord> chordsB2 = progression("VI VII III i");

    const TVoice bassVoice{2, bass, 1, 50, 60, 36};
    const TVoice leadVoice{3, lead, 2, 48, 58, 34, 0x45, 0x20, 0x03};
    const TVoice arpVoice{4, pluck, 1, 30, 40, 20};
    const TVoice padVoice{5, padMajor, 1, 40};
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
        for (int b = 0; b < 4; ++b) {
            WriteDrums(p, 0, b * 16, kickBar, kicks);
            WriteDrums(p, 1, b * 16, b == 3 ? lastTop : topBar, tops);
        }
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
    for (int b = 0; b < 4; ++b)
        WriteDrums(intro2, 0, b * 16, "K...K...K...K...", kicks);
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
