// Tune 10, "Dustlight": warm nu-disco in D major at 122 BPM, the first tune a viewer hears.
#include "tools/music/Songs.h"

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
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 2200,
                                 .CutoffEnd = 520,
                                 .CutoffTime = 0.07f,
                                 .Resonance = 0.35f,
                                 .Decay = 0.18f,
                                 .Sustain = 0.55f,
                                 .Loop = ELoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "finger bass", 48, 58);

    TToneRecipe padRecipe{.Rate = ModRate(12),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.7,
                          .Voices = 3,
                          .DetuneCents = 16,
                          .Filter = EFilter::LowPass,
                          .CutoffStart = 900,
                          .CutoffEnd = 2100,
                          .CutoffTime = 0.4f,
                          .Attack = 0.18f,
                          .Decay = 0.6f,
                          .Sustain = 0.8f,
                          .Loop = ELoop::Crossfade,
                          .LoopSeconds = 1.6};
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "warm pad maj", 60, 40);
    padRecipe.Seed = 5;
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 12}), "warm pad min", 60, 40);

    const TToneRecipe leadRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.35,
                                 .Saw = 0.6f,
                                 .Square = 0.5f,
                                 .PulseWidth = 0.3f,
                                 .Voices = 2,
                                 .DetuneCents = 9,
                                 .Filter = EFilter::LowPass,
                                 .CutoffStart = 3800,
                                 .CutoffEnd = 2300,
                                 .CutoffTime = 0.12f,
                                 .Decay = 0.3f,
                                 .Sustain = 0.72f,
                                 .Loop = ELoop::Crossfade,
                                 .LoopSeconds = 0.45};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "dust lead", 60, 50);

    const TFmRecipe epRecipe{.Rate = ModRate(0),
                             .Frequency = MidiHz(60, ModA4),
                             .Seconds = 1.4,
                             .Ratio = 1.0f,
                             .Index = 2.0f,
                             .IndexDecay = 0.2f,
                             .AmpDecay = 0.7f};
    const uint8_t piano = AddInstrument(m, SynthFm(epRecipe), "e-piano", 60, 44);
    return {kick, snare, hat, openHat, kickCrash, bass, padMajor, padMinor, lead, piano};
}

} // namespace

TModule BuildDustlight() {
    TModule m;
    m.Format = EFormat::Mod;
    m.Name = "Dustlight";
    m.Channels = 4;
    m.Speed = 6;
    m.Tempo = 122;
    const TKey key{62, Major}; // D4
    const int stepsPerPattern = 64;
    const auto [kick, snare, hat, openHat, kickCrash, bass, padMajor, padMinor, lead, piano] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .GhostKickVolume = 40,
                              .Snare = snare,
                              .SnareVolume = 56,
                              .GhostSnareVolume = 20,
                              .Hat = hat,
                              .HatVolume = 26,
                              .AccentHatVolume = 44,
                              .OpenHat = openHat,
                              .OpenHatVolume = 34},
                             {{'X', {.Instrument = kickCrash, .Note = 60, .Volume = 64}}});
    const std::string groove = "K.h.S.hhK.hKS.ho";
    const std::string grooveB = "K.hoS.hhK.hoS.hk";
    const std::string fill = "K.h.S.hsK.S.SsSS";
    const std::string roll = "S.s.S.s.SSSSRRRR";

    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("I V vi IV");
    const std::vector<TChord> chordsA2 = progression("I V vi IV,V");
    const std::vector<TChord> chordsB = progression("IV V iii vi");
    const std::vector<TChord> chordsB2 = progression("IV V I I");
    const std::vector<TChord> chordsBreak = progression("vi IV I V");

    TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 36};
    TVoice bassVoice{.Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 50, .Accent = 58, .Soft = 40};
    TVoice leadVoice{.Channel = 2,
                     .Instrument = lead,
                     .StepRows = 2,
                     .Volume = 46,
                     .Accent = 56,
                     .Soft = 34,
                     .Vibrato = 0x44,
                     .Porta = 0x18,
                     .Fade = 0x02};
    TVoice pianoVoice{
        .Channel = 2, .Instrument = piano, .StepRows = 2, .Volume = 30, .Accent = 40, .Soft = 22};
    const int bassLow = 38;

    const std::string bassOctaves = "1 - 8 - 1 - 8 - 1 - 8 - 1 - 8 p";
    const std::string bassSync = "1 - . 1 - . 8 - . 1 - 5 - 8 p -";
    const std::string bassLong = "1 - - - - - - - - - - - 5 - - -";
    const std::string arpOrder = "0 1 2 3 4 3 2 1";

    const std::string melodyA1 = "3 - 5 - . 6 5 3 | 2 - - - . 1 2 3 | 6, - 1 - 2 3 - 2 | 1 - 7, - 6, - ~ ~";
    const std::string melodyA2 = "3 - 5 - . 6 5 3 | 2 - - - . 3 5 6 | 8 - 7 - 6 - 5 3 | 4 - 3 - /2 - ~ ~";
    const std::string melodyB1 = "8 - ~ ~ 7 - 6 - | 7 - ~ ~ 6 - 5 - | 6 - ~ ~ 5 - 3 - | 3 - ~ ~ . 2 3 5";
    const std::string melodyB2 = "8 - ~ ~ 7 - 6 - | 7 - ~ ~ 8 - 9 - | 3' - ~ ~ 9 - 8 - | 8 - ~ ~ ~ ~ > >";
    const std::string melodyBreak =
        "6, - - - 1 - 2 - | 1 - - - 7, - 6, - | 5, - - - 6, - 1 - | 2 - - - ~ ~ ~ ~";
    const std::string melodyBreak2 =
        "6, - - - 1 - 2 - | 3 - - - 2 - 1 - | 5, - - - 6, - 1 - | /2 - ~ ~ ~ ~ . .";

    const auto drums = [&](TPattern& p, const std::string& bar, const std::string& last, bool crashFirst) {
        WriteDrumBars(p, 0, kit, {.First = bar, .Last = last});
        if (crashFirst) WriteDrums(p, 0, 0, "X", kit);
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, stepsPerPattern, padVoice, padMajor, padMinor, key, chords, 0, 55);
    };
    const auto bassLine = [&](TPattern& p, const std::string& bar, const std::vector<TChord>& chords) {
        WriteBass(p, 0, bar + " " + bar + " " + bar + " " + bar, bassVoice, key, chords, 0, bassLow);
    };

    // Intro: the pad swells in under a soft e-piano arpeggio.
    TPattern intro1(64, 4);
    pads(intro1, chordsA);
    intro1.At(0, 3).Volume = 12;
    for (int r = 4; r < 28; r += 4)
        PutEffect(intro1, r, 3, FxVolumeSlide, 0x10);
    WriteArpeggio(intro1, 0, 64, arpOrder, pianoVoice, key, chordsA, 0, 57);
    // Kick, hats and long bass notes join.
    TPattern intro2(64, 4);
    pads(intro2, chordsA);
    WriteArpeggio(intro2, 0, 64, arpOrder, pianoVoice, key, chordsA, 0, 57);
    bassLine(intro2, bassLong, chordsA);
    WriteDrumBars(intro2, 0, kit, {.First = "K...h...K...h.h.", .Last = "K...h...K.K.S.SS"});

    // Theme A, then its answer with the turnaround.
    TPattern a1(64, 4);
    drums(a1, groove, groove, true);
    bassLine(a1, bassOctaves, chordsA);
    pads(a1, chordsA);
    WriteMelody(a1, 0, melodyA1, leadVoice, key);
    TPattern a2(64, 4);
    drums(a2, groove, fill, false);
    bassLine(a2, bassOctaves, chordsA2);
    pads(a2, chordsA2);
    WriteMelody(a2, 0, melodyA2, leadVoice, key);

    // Theme B: the soaring part over the subdominant.
    TPattern b1(64, 4);
    drums(b1, grooveB, grooveB, true);
    bassLine(b1, bassSync, chordsB);
    pads(b1, chordsB);
    WriteMelody(b1, 0, melodyB1, leadVoice, key);
    TPattern b2(64, 4);
    drums(b2, grooveB, roll, false);
    bassLine(b2, bassSync, chordsB2);
    pads(b2, chordsB2);
    WriteMelody(b2, 0, melodyB2, leadVoice, key);

    // Break: drums out, the e-piano plays tracker chords, then the lead sings softly.
    TPattern break1(64, 4);
    pads(break1, chordsBreak);
    bassLine(break1, bassLong, chordsBreak);
    WriteArpChords(break1, 0, 64, pianoVoice, key, chordsBreak, 0, 57, 72, "x - - x - - x -");
    WriteDrumBars(break1, 0, kit, {.First = "....h.......h..."});
    TPattern break2(64, 4);
    pads(break2, chordsBreak);
    bassLine(break2, bassLong, chordsBreak);
    WriteDrumBars(break2, 0, kit, {.First = "....h.......h.h."});
    TPattern break3(64, 4);
    pads(break3, chordsBreak);
    bassLine(break3, bassLong, chordsBreak);
    TVoice softLead = leadVoice;
    softLead.Volume = 36;
    WriteMelody(break3, 0, melodyBreak, softLead, key);
    WriteDrumBars(break3, 0, kit, {.First = "k...h...k...h..."});
    TPattern break4(64, 4);
    pads(break4, chordsBreak);
    bassLine(break4, bassLong, chordsBreak);
    WriteMelody(break4, 0, melodyBreak2, softLead, key);
    for (int b = 0; b < 4; ++b)
        WriteDrums(break4, 0, b * 16, b == 3 ? roll : (b == 2 ? "K...K...K.K.K.K." : "K...h...K...h..."),
                   kit);
    WriteArpeggio(break2, 0, 64, "0 1 2 1 3 1 2 1", pianoVoice, key, chordsBreak, 0, 57);

    // The return: theme A with the lead an octave up in its second half.
    TPattern a1Up(64, 4);
    drums(a1Up, groove, groove, true);
    bassLine(a1Up, bassOctaves, chordsA);
    pads(a1Up, chordsA);
    TVoice highLead = leadVoice;
    highLead.Transpose = 12;
    highLead.Volume = 42;
    WriteMelody(a1Up, 0, melodyA1, highLead, key);
    TPattern a2Up(64, 4);
    drums(a2Up, groove, fill, false);
    bassLine(a2Up, bassOctaves, chordsA2);
    pads(a2Up, chordsA2);
    WriteMelody(a2Up, 0, "3 - 5 - . 6 5 3 | 2 - - - . 3 5 6 | 5 - 3 - 2 - 1 6, | 4 - 3 - /2 - ~ ~", highLead,
                key);

    TPattern b2Last(64, 4);
    drums(b2Last, grooveB, fill, false);
    bassLine(b2Last, bassSync, chordsB2);
    pads(b2Last, chordsB2);
    WriteMelody(b2Last, 0, melodyB2, leadVoice, key);

    // Outro: the arpeggio alone over the pad, fading, and a half-length last pattern.
    TPattern outro1(64, 4);
    pads(outro1, chordsA);
    bassLine(outro1, bassLong, chordsA);
    WriteArpeggio(outro1, 0, 64, arpOrder, pianoVoice, key, chordsA, 0, 57);
    for (int b = 0; b < 4; ++b)
        WriteDrums(outro1, 0, b * 16, b == 0 ? "X...h...K...h..." : "K...h...K...h...", kit);
    TPattern outro2(32, 4);
    WriteChordSamples(outro2, 0, 32, padVoice, padMajor, padMinor, key, progression("I I"), 0, 55);
    WriteArpeggio(outro2, 0, 16, arpOrder, pianoVoice, key, progression("I"), 0, 57);
    WriteBass(outro2, 0, "1 - - - - - - - - - - - - - - -", bassVoice, key, progression("I"), 0, bassLow);
    SlideVolume(outro2, 3, 8, 30, 0x01);
    SlideVolume(outro2, 1, 8, 30, 0x02);
    SlideVolume(outro2, 2, 16, 30, 0x02);

    Play(m, intro1);
    Play(m, intro2);
    Play(m, a1);
    Play(m, a2);
    Play(m, b1);
    Play(m, b2);
    Play(m, a1);
    Play(m, a2);
    Play(m, break1);
    Play(m, break2);
    Play(m, break3);
    Play(m, break4);
    Play(m, a1Up);
    Play(m, a2Up);
    Play(m, b1);
    Play(m, b2);
    Play(m, b1);
    Play(m, b2Last);
    Play(m, a1);
    Play(m, a2);
    Play(m, outro1);
    Play(m, outro2);
    m.TargetBytes = 201712;
    return m;
}

} // namespace qv::music
