// Tune 2, "Polar Drift": cold downtempo in D Dorian at 90 BPM, bells over an icy pad.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Rim, Shaker, Bass, Bell, PadMajor, PadMinor;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .StartHz = 120, .EndHz = 46, .AmpDecay = 0.2f, .Click = 0.1f, .Drive = 0.1f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "soft kick - moxie", 60, 60);
    const TSnareRecipe rimRecipe{.Rate = ModRate(12),
                                 .Seconds = 0.15,
                                 .ToneHz = 420,
                                 .ToneDecay = 0.02f,
                                 .NoiseDecay = 0.05f,
                                 .NoiseLevel = 0.5f,
                                 .NoiseCutoff = 3000};
    const uint8_t rim = AddInstrument(m, SynthSnare(rimRecipe), "rim", 60, 44);
    const THatRecipe shakerRecipe{
        .Rate = ModRate(19), .Seconds = 0.09, .Decay = 0.03f, .Metal = 0.1f, .Cutoff = 5000};
    const uint8_t shaker = AddInstrument(m, SynthHat(shakerRecipe), "shaker", 60, 30);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.6,
                                 .Saw = 0,
                                 .Triangle = 0.35f,
                                 .Sine = 1.0f,
                                 .Decay = 0.4f,
                                 .Sustain = 0.8f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "sub - dr. kaltex", 48, 50);

    const TFmRecipe bellRecipe{.Rate = ModRate(0),
                               .Frequency = MidiHz(60, ModA4),
                               .Seconds = 2.2,
                               .Ratio = 3.5f,
                               .Index = 1.6f,
                               .IndexDecay = 0.4f,
                               .AmpDecay = 1.1f};
    TSample bellSample = SynthFm(bellRecipe);
    bellSample.Padding = true;
    const uint8_t bell = AddInstrument(m, bellSample, "ice bell", 60, 48);

    TToneRecipe padRecipe{.Rate = ModRate(12),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.6,
                          .Saw = 0.4f,
                          .Triangle = 1.0f,
                          .Voices = 4,
                          .DetuneCents = 22,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 1400,
                          .CutoffEnd = 1400,
                          .Attack = 0.4f,
                          .Decay = 0.5f,
                          .Sustain = 0.9f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 1.3};
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "polar pad maj", 60, 40);
    padRecipe.Seed = 9;
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 10}), "polar pad min7", 60, 40);
    return {kick, rim, shaker, bass, bell, padMajor, padMinor};
}

} // namespace

TModule BuildPolarDrift() {
    TModule m;
    m.Name = "Polar Drift";
    m.Speed = 6;
    m.Tempo = 89;
    const TKey key{62, Dorian}; // D4
    const auto [kick, rim, shaker, bass, bell, padMajor, padMinor] = AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 60,
                              .GhostKickVolume = 36,
                              .Snare = rim,
                              .SnareVolume = 44,
                              .GhostSnareVolume = 20,
                              .RollRetrigger = 0x92,
                              .Hat = shaker,
                              .HatVolume = 22,
                              .AccentHatVolume = 34});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i IV III IV");
    const std::vector<TChord> chordsB = progression("VII IV i v");

    const TVoice bassVoice{
        .Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 52, .Accent = 60, .Soft = 36};
    const TVoice bellVoice{.Channel = 2,
                           .Instrument = bell,
                           .StepRows = 2,
                           .Volume = 46,
                           .Accent = 56,
                           .Soft = 30,
                           .Vibrato = 0x23};
    const TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 40};
    const int bassLow = 38;
    const std::string groove = "K.h.h.K.S.h.h.h.";
    const std::string groove2 = "K.h.hKh.S.h.K.hs";
    const std::string fill = "K.h.h.K.S.s.SRRR";
    const std::string bassGroove = "1 - - - - - - 1 - - 5 - - - - -";
    const std::string bassLong = "1 - - - - - - - - - - - - - - -";

    const std::string melodyA1 = "5 - - 3 - - 1 - | 6 - - 5 - - 2 - | 3 - - 5 - - 8 - | 7 - - 6 - ~ ~ ~";
    const std::string melodyA2 = "5 - - 3 - - 1 - | 2 - - 4 - - 6 - | 8 - 7 - 5 - 3 - | 2 - ~ ~ ~ ~ . .";
    const std::string melodyB1 = "2' - - - 1' - 7 - | 6 - - - 5 - 4 - | 5 - - - 4 - 3 - | 5 - ~ ~ ~ ~ . .";
    const std::string melodyB2 = "2' - - - 1' - 7 - | 6 - - - 5 - 4 - | 5 - - - 4 - 3 - | 2 - 3 - 5 - ~ ~";

    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 55);
    };
    const auto drums = [&](TPattern& p, const std::string& a, const std::string& b, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = a, .Second = b, .Last = last});
    };
    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          const std::string& last) {
        TPattern p(64, 4);
        drums(p, groove, groove2, last);
        WriteBass(p, 0, Bars(bassGroove), bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, melody, bellVoice, key);
        pads(p, chords);
        return p;
    };

    TPattern intro1(64, 4);
    pads(intro1, chordsA);
    TVoice farBell = bellVoice;
    farBell.Volume = 26;
    WriteMelody(intro1, 0, ". . . . 5 - - - | . . . . 6 - - - | . . . . 8 - - - | . . . . 7 - - -", farBell,
                key);
    TPattern intro2(64, 4);
    pads(intro2, chordsA);
    WriteBass(intro2, 0, Bars(bassLong), bassVoice, key, chordsA, 0, bassLow);
    WriteDrumBars(intro2, 0, kit, {.First = "h.h.h.h.h.h.h.h.", .Last = "h.h.h.h.S.h.SRRR"});
    WriteMelody(intro2, 0, ". . . . 5 - - - | . . . . 6 - - - | . . . . 8 - - - | . . . . 7 - - -", farBell,
                key);

    const TPattern a1 = full(chordsA, melodyA1, groove2);
    const TPattern a2 = full(chordsA, melodyA2, fill);
    const TPattern b1 = full(chordsB, melodyB1, groove2);
    const TPattern b2 = full(chordsB, melodyB2, fill);

    // Break: the bell breaks the chords into a slow arpeggio over the pad and a held bass, quietly.
    TPattern break1(64, 4);
    pads(break1, chordsB);
    WriteBass(break1, 0, Bars(bassLong), bassVoice, key, chordsB, 0, bassLow);
    WriteArpeggio(break1, 0, 64, "0 2 1 3 2 4 3 1", farBell, key, chordsB, 0, 57);
    WriteDrumBars(break1, 0, kit, {.First = "h...h...h...h...", .Last = "h.h.h.h.S.h.SRRR"});
    ScaleVolumes(m, break1, 0.6, 0, 48); // hushed, then the roll brings the band back

    // The tune twice round, the break between; then the close: the tonic held under the bell's
    // falling phrase, easing down over the rows the play length leaves (never to silence: the
    // jukebox moves on, or the tune loops, out of sound).
    for (const TPattern* p : std::initializer_list<const TPattern*>{&intro1, &intro2, &a1, &a2, &b1, &b2,
                                                                    &break1, &a1, &a2, &b1, &b2, &a1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[1].Seconds);
    if (rows < 32 || rows > 64) throw std::runtime_error("Polar Drift: close of 32..64 rows");
    TPattern outro(rows, 4);
    const std::vector<TChord> home = progression("i i i i");
    WriteChordSamples(outro, 0, rows, padVoice, padMajor, padMinor, key, home, 0, 55);
    WriteBass(outro, 0, "1", bassVoice, key, home, 0, bassLow);
    WriteMelody(outro, 0, "5 - - 3 - - 2 - | 1 - ~ ~ ~ ~ ~ ~", bellVoice, key);
    WriteDrums(outro, 0, 0, "K...h...h...h...K", kit);
    EaseOut(m, outro, 3, 16, 20);
    EaseOut(m, outro, 1, 16, 28);
    Play(m, outro);
    SetStage(m, {0x20, 0x70, 0xD0, 0x70});
    m.TargetBytes = 122822;
    return m;
}

} // namespace qv::music
