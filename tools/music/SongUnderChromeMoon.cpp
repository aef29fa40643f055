// Tune 9, "Under Chrome Moon": dark acid electro in B Phrygian at 112 BPM: a resonant sliding
// bass, hard drums, minor stabs and a cold lead.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Snare, Hat, Acid, StabMinor, StabMajor, PadMinor, PadMajor, Lead, Cymbal;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.35, .StartHz = 230, .EndHz = 42, .AmpDecay = 0.16f, .Drive = 0.9f};
    TSample kickSample = SynthKick(kickRecipe);
    kickSample.Padding = true;
    const uint8_t kick = AddInstrument(m, kickSample, "hard kick - vixennes", 60, 64);
    const TSnareRecipe snareRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.3,
                                   .ToneHz = 210,
                                   .NoiseDecay = 0.13f,
                                   .NoiseLevel = 0.8f,
                                   .Clap = true};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "chrome snare", 60, 54);
    const THatRecipe hatRecipe{.Rate = ModRate(21), .Seconds = 0.06, .Decay = 0.02f, .Metal = 0.8f};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "metal hat", 60, 32);

    const TToneRecipe acidRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.5,
                                 .Saw = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 3000,
                                 .CutoffEnd = 350,
                                 .CutoffTime = 0.09f,
                                 .Resonance = 0.85f,
                                 .Drive = 0.4f,
                                 .Decay = 0.25f,
                                 .Sustain = 0.3f,
                                 .Loop = TLoop::Cycle};
    const uint8_t acid = AddInstrument(m, SynthTone(acidRecipe), "acid line", 48, 34);

    TToneRecipe stabRecipe{.Rate = ModRate(0),
                           .Frequency = MidiHz(60, ModA4),
                           .Seconds = 0.45,
                           .Voices = 3,
                           .DetuneCents = 18,
                           .Filter = TFilter::LowPass,
                           .CutoffStart = 5000,
                           .CutoffEnd = 900,
                           .CutoffTime = 0.08f,
                           .Decay = 0.2f,
                           .Sustain = 0.0f};
    const uint8_t stabMinor = AddInstrument(m, SynthChord(stabRecipe, {0, 3, 7}), "stab min", 60, 44);
    stabRecipe.Seed = 14;
    const uint8_t stabMajor = AddInstrument(m, SynthChord(stabRecipe, {0, 4, 7}), "stab maj", 60, 44);

    TToneRecipe padRecipe{.Rate = ModRate(0),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.8,
                          .Voices = 4,
                          .DetuneCents = 26,
                          .DriftCents = 6,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 900,
                          .CutoffEnd = 900,
                          .Resonance = 0.4f,
                          .Attack = 0.5f,
                          .Sustain = 0.9f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 1.6};
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 12}), "moon pad min", 60, 40);
    padRecipe.Seed = 15;
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "moon pad maj", 60, 40);

    const TToneRecipe leadRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.3,
                                 .Saw = 0,
                                 .Square = 1.0f,
                                 .PulseWidth = 0.2f,
                                 .Voices = 2,
                                 .DetuneCents = 12,
                                 .DriftCents = 3,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 2600,
                                 .CutoffEnd = 2600,
                                 .Attack = 0.01f,
                                 .Sustain = 0.8f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.5};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "cold lead", 60, 46);
    TSample crash = SynthCymbal(ModRate(12), 1.5, 0.6f, 91);
    crash.Padding = true;
    // Its own volume is the soft stroke the intro opens with; the crashes in the music are louder.
    const uint8_t cymbal = AddInstrument(m, crash, "crash", 60, 34);
    return {kick, snare, hat, acid, stabMinor, stabMajor, padMinor, padMajor, lead, cymbal};
}

} // namespace

TModule BuildUnderChromeMoon() {
    TModule m;
    m.Name = "Under Chrome Moon";
    m.Speed = 6;
    m.Tempo = 114;
    const TKey key{59, Phrygian}; // B3
    const auto [kick, snare, hat, acid, stabMinor, stabMajor, padMinor, padMajor, lead, cymbal] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .GhostKickVolume = 40,
                              .Snare = snare,
                              .SnareVolume = 54,
                              .GhostSnareVolume = 20,
                              .Hat = hat,
                              .HatVolume = 24,
                              .AccentHatVolume = 40},
                             {{'C', {.Instrument = cymbal, .Note = 60, .Volume = 44}},
                              {'c', {.Instrument = cymbal, .Note = 60, .Volume = -1}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i II i i");
    const std::vector<TChord> chordsB = progression("VI vii i i");
    const std::vector<TChord> chordsC = progression("iv VI II i");

    const TVoice acidVoice{.Channel = 1,
                           .Instrument = acid,
                           .StepRows = 1,
                           .Volume = 48,
                           .Accent = 62,
                           .Soft = 30,
                           .Vibrato = 0x34,
                           .Porta = 0x60};
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 2,
                           .Volume = 44,
                           .Accent = 54,
                           .Soft = 30,
                           .Vibrato = 0x36,
                           .Porta = 0x18,
                           .Fade = 0x03};
    const TVoice stabVoice{.Channel = 2, .Instrument = stabMajor, .StepRows = 1, .Volume = 48};
    const TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 38};
    TVoice hookVoice = leadVoice;
    hookVoice.StepRows = 1;
    const int bassLow = 36;
    const std::string acid1 = "1! 1 8 1 /8 1 3 1 1! 8 1 /5 1 8 /7 1";
    const std::string acid2 = "1! . 1 8! . 1 /3 . 1 1 8 . /7! 5 1 .";
    const std::string acid3 = "1! . 8 1 . 1 /3 . 1! 8 . 1 /5 . 7 p";
    const std::string beat = "K.h.S.hKK.h.S.hh";
    const std::string beat2 = "K.hHS.hKK.hkS.Hh";
    const std::string fill = "K.h.S.hKS.SSSRRR";
    const std::string fill2 = "K.h.S.hKK.hkS.SS";
    const std::string stabs = "x . . x . . x . . . x . . x . .";

    const auto drums = [&](TPattern& p, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = beat, .Second = beat2, .Last = last});
    };
    const auto acidLine = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteBass(p, 0, acid1 + " " + acid2 + " " + acid1 + " " + acid3, acidVoice, key, chords, 0, bassLow);
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 54);
    };

    // The hook: a dotted rise from the fifth to the Phrygian flat second above the octave, falling
    // back to the fifth; then the same call reaching higher and coming home to the tonic.
    const std::string hook = "5! - - 6 - - 5 - 2' - - - 1' - 7 - | 5 - - - ~ ~ ~ ~ . . . . 3 - 4 - | "
                             "5! - - 6 - - 5 - 2' - - - 3' - 2' - | 1' - - - ~ ~ ~ ~ ~ ~ > > . . . .";
    const std::string hook2 = "5! - - 6 - - 5 - 2' - - - 1' - 7 - | 5 - - - ~ ~ ~ ~ . . 8 - 7 - 6 - | "
                              "5! - - 6 - - 8 - 7 - 6 - 5 - 4 - | 2 - - - 1 - - - ~ ~ ~ ~ . . 5, 7,";
    // The second idea: long tied notes against the stabs, answering from above.
    const std::string second = "3' - - - - - 2' - - - 1' - 7 - 6 - | 7 - - - ~ ~ ~ ~ . . 6 7 1' - 2' - | "
                               "3' - - - ~ ~ 2' 1' - - 7 - - - 5 - | 5 - - - ~ ~ ~ ~ ~ ~ > > . . . .";
    const std::string third = "4 - . 5 . 6 - - 6 - 5 - 3 - - - | 6 - . 5 . 3 - - 2 - - - ~ ~ . . | "
                              "2 - . 3 . 4 - - 6 - 5 - 4 - 2 - | 1 - - - ~ ~ ~ ~ ~ ~ > > > > . .";

    // Intro: the pads swell in across the stage with a cymbal, the acid line comes in from afar
    // in the third bar, the hats in the fourth; then the kick under the full acid line.
    TPattern intro1(64, 4);
    TVoice swell = padVoice;
    swell.Volume = 14;
    WriteChordSamples(intro1, 1, 63, swell, padMajor, padMinor, key, chordsA, 1, 54);
    TVoice swell2 = swell;
    swell2.Channel = 2;
    WriteChordSamples(intro1, 1, 63, swell2, padMajor, padMinor, key, chordsA, 1, 66);
    for (int r = 2; r < 40; r += 2) {
        PutEffect(intro1, r, 2, FxVolumeSlide, 0x10);
        PutEffect(intro1, r, 3, FxVolumeSlide, 0x10);
    }
    WriteDrums(intro1, 0, 0, "c", kit);
    WriteDrums(intro1, 0, 48, "..h...h...h.hhHH", kit);
    TVoice farAcid = acidVoice;
    farAcid.Volume = 22;
    farAcid.Accent = 32;
    farAcid.Soft = 14;
    WriteBass(intro1, 32, acid1 + " " + acid2, farAcid, key, chordsA, 32, bassLow);
    TPattern intro2(64, 4);
    acidLine(intro2, chordsA);
    WriteDrumBars(intro2, 0, kit, {.First = "K...K...K...K...", .Second = "K.h.K.h.K.h.K.hh", .Last = fill});
    pads(intro2, chordsA);

    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          const std::string& last, bool withStabs) {
        TPattern p(64, 4);
        drums(p, last);
        WriteDrums(p, 0, 0, "C", kit);
        acidLine(p, chords);
        pads(p, chords);
        if (withStabs)
            WriteChordSamples(p, 0, 64, stabVoice, stabMajor, stabMinor, key, chords, 0, 54, stabs);
        else
            WriteMelody(p, 0, melody, hookVoice, key);
        return p;
    };
    const TPattern a1 = full(chordsA, "", beat2, true);
    const TPattern a2 = full(chordsA, hook, fill2, false);
    const TPattern a3 = full(chordsA, hook2, fill, false);
    const TPattern b1 = full(chordsB, second, fill2, false);
    const TPattern b2 = full(chordsB, "", fill, true);
    const TPattern c1 = full(chordsC, third, fill, false);

    // Break: the drums drop out, the acid line rings alone under the pad, the lead echoes the hook.
    TPattern break1(64, 4);
    acidLine(break1, chordsB);
    pads(break1, chordsB);
    WriteMelody(break1, 0,
                "5 - - 6 - - 5 - . . . . . . . . | . . . . . . . . 2' - - - 1' - 7 - | "
                "5 - - - ~ ~ ~ ~ ~ ~ ~ ~ > > > > | . . . . . . . . . . . . . . . .",
                hookVoice, key);
    ScaleVolumes(m, break1, 0.4);
    TPattern build(64, 4);
    acidLine(build, chordsA);
    pads(build, chordsA);
    WriteDrumBars(build, 0, kit,
                  {.First = "K...K...K...K...", .Second = "K...K...K...K.K.", .Last = "S.S.S.S.SSSSRRRR"});
    ScaleVolumes(m, build, 0.5, 0, 32);
    ScaleVolumes(m, build, 0.75, 32);

    // The close: the hook's call once more over thinning drums, then the tonic struck with the
    // cymbal and left to ring.
    TPattern outro1(64, 4);
    WriteDrumBars(outro1, 0, kit, {.First = beat, .Second = "K...K...K...K...", .Last = "K.......K......."});
    WriteDrums(outro1, 0, 0, "C", kit);
    acidLine(outro1, chordsA);
    pads(outro1, chordsA);
    WriteMelody(outro1, 0, hook, hookVoice, key);
    ScaleVolumes(m, outro1, 0.8, 32);

    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro1, &intro2, &a1, &a2, &a3, &b1, &b2, &break1, &build,
                                                &a2, &a3, &c1, &b1, &b2, &a1, &a2, &a3, &outro1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[8].Seconds);
    if (rows < 24 || rows > 64) throw std::runtime_error("Under Chrome Moon: close of 24..64 rows");
    TPattern outro(rows, 4);
    WriteChordSamples(outro, 0, rows, padVoice, padMajor, padMinor, key, progression("i i i i"), 0, 54, "x");
    WriteBass(outro, 0, "1! - - - - - - - - - - - - - - -", acidVoice, key, progression("i"), 0, bassLow);
    WriteDrums(outro, 0, 0, "C", kit);
    TVoice lastLead = hookVoice;
    lastLead.Fade = 0x01;
    std::string ring = "1'";
    for (int r = 1; r < rows; ++r)
        ring += r < 8 ? " -" : " >";
    WriteMelody(outro, 0, ring, lastLead, key);
    EaseOut(m, outro, 1, 2, 48);
    EaseOut(m, outro, 3, 2, 40);
    Play(m, outro);
    SetStage(m, {0x60, 0x90, 0x20, 0xE0});
    ClosePass(m, TuneTable[8].Seconds, 1.0);
    m.TargetBytes = 257900;
    return m;
}

} // namespace qv::music
