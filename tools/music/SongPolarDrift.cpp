// Tune 2, "Polar Drift": cold downtempo in D Dorian at 88 BPM (speed 8), bells over an icy pad
// that breathes, restruck every half bar. The hook is a leap from the fifth to the octave that
// falls back through the Dorian sixth in a dotted rhythm; the second theme climbs over C and G in
// syncopated thirds, the pad giving way to bell chords (0xy) and a second drum channel; the drift
// is a slow section of bell notes gliding into each other over new chords.
#include "tools/music/Songs.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"
#include "tools/music/Instruments.h"
#include "tools/music/Kits.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // AddInstruments' return list and the structured binding in BuildPolarDrift match these fields
    // by position, not by name. They share one type, so a swapped pair still compiles and the tune
    // then plays the wrong sample. Change the three places together.
    uint8_t Kick, Rim, Shaker, Bass, Bell, PadMajor, PadMinor;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{.Rate = ModRate(12),
                                 .StartHz = 150,
                                 .EndHz = 46,
                                 .PitchDecay = 0.035f,
                                 .AmpDecay = 0.22f,
                                 .Click = 0.25f,
                                 .Drive = 0.3f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "soft kick - moxie", 60, 60);
    const TSnareRecipe rimRecipe{.Rate = ModRate(12),
                                 .Seconds = 0.18,
                                 .ToneHz = 400,
                                 .ToneDecay = 0.025f,
                                 .NoiseDecay = 0.07f,
                                 .NoiseLevel = 0.6f,
                                 .NoiseCutoff = 2600,
                                 .Clap = true};
    const uint8_t rim = AddInstrument(m, SynthSnare(rimRecipe), "rim clap", 60, 46);
    const THatRecipe shakerRecipe{
        .Rate = ModRate(19), .Seconds = 0.09, .Decay = 0.03f, .Metal = 0.1f, .Cutoff = 5000};
    const uint8_t shaker = AddInstrument(m, SynthHat(shakerRecipe), "shaker", 60, 30);

    // A sub with a little saw behind a closing filter: round, with a soft edge on each note.
    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.6,
                                 .Saw = 0.35f,
                                 .Triangle = 0.3f,
                                 .Sine = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 1600,
                                 .CutoffEnd = 380,
                                 .CutoffTime = 0.09f,
                                 .Resonance = 0.3f,
                                 .Decay = 0.4f,
                                 .Sustain = 0.8f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "sub - dr. kaltex", 48, 50);

    const TFmRecipe bellRecipe{.Rate = ModRate(0),
                               .Frequency = MidiHz(60, ModA4),
                               .Seconds = 2.4,
                               .Ratio = 3.5f,
                               .Index = 1.8f,
                               .IndexDecay = 0.35f,
                               .AmpDecay = 1.0f};
    TSample bellSample = SynthFm(bellRecipe);
    bellSample.Padding = true;
    const uint8_t bell = AddInstrument(m, bellSample, "ice bell", 60, 48);

    const uint8_t padMajor = AddInstrument(
        m, LushPad(ModRate(10), MidiHz(60, ModA4), {0, 4, 7, 12}, 1500, 26, 1), "polar pad maj", 60, 20);
    const uint8_t padMinor = AddInstrument(
        m, LushPad(ModRate(10), MidiHz(60, ModA4), {0, 3, 7, 10}, 1500, 26, 9), "polar pad min7", 60, 20);
    return {kick, rim, shaker, bass, bell, padMajor, padMinor};
}

// The hook (two bars, sixteenths): up from the fifth to the octave, down through the seventh and
// the sixth in dotted steps, a pickup, then the sixth held.
constexpr std::string_view Hook1 = "5 - . 8 - - 7 - 6 - - - . . 4 5";
constexpr std::string_view Hook2 = "6 - - - ~ ~ 5 - ~ ~ . . . . . .";
// The same bar two answering its own leap: up to the high third instead of resting.
constexpr std::string_view Hook2Up = "6 - - 8 - - 2' - ~ ~ 1' - 7 - 6 -";
// Answers: the first stays open on the fifth, the second comes home to the tonic.
constexpr std::string_view Open1 = "3 - . 4 - - 5 - 1' - - - 7 - 6 -";
constexpr std::string_view Open2 = "5 - ~ ~ ~ ~ ~ ~ . . . . . . 4 5";
constexpr std::string_view Home1 = "3 - . 4 - - 5 - 6 - - - 2 - 3 -";
constexpr std::string_view Home2 = "1 - ~ ~ ~ ~ ~ ~ ~ ~ . . . . . .";
// Theme B over C, G, Dm, Am: offbeat climbs through each chord, a long note, then a reply.
constexpr std::string_view B1 = ". . 7 - 2' - 4' - - - 2' - 7 - 2' -";
constexpr std::string_view B2 = "- - 1' - ~ ~ 6 - ~ ~ . . 4 - 6 -";
constexpr std::string_view B3 = "8 - - - 5 - 3 - - - 5 - 8 - - -";
constexpr std::string_view B4 = "7 - ~ ~ ~ ~ 5 - ~ ~ ~ ~ . . . .";
// The hook turned over: down from the octave to the fifth and back up through the sixth and the
// seventh, in the same dotted steps; and the hook late by an eighth, running on down the scale,
// for its last statement, echoed.
constexpr std::string_view Mirror1 = "8 - . 5 - - 6 - 7 - - - . . 2' 1'";
constexpr std::string_view Late1 = ". . 5 - - 8 - - 7 - 6 - - - 4 5";
constexpr std::string_view Late2 = "6 - - - - - 2' - 1' - 7 - 6 - 5 -";
constexpr std::string_view B3Turn = "8 - - - 2' - 3' - - - 2' - 1' - 7 -";
constexpr std::string_view B4Turn = "5 - ~ ~ ~ ~ ~ ~ ~ ~ . . . . 4 5";
// Theme B's last opening: straight up the chord to the high fifth and back, on the beat.
constexpr std::string_view B1High = "7 - 2' - 4' - - 5' - - 4' - 2' - 7 -";

constexpr std::string_view Groove = "K.h.h.K.S.h.h.h.";
constexpr std::string_view Groove2 = "K.h.hKh.S.h.K.hs";
constexpr std::string_view Fill = "K.h.h.K.S.s.SRRR";
constexpr std::string_view Turn = "K.h.h.K.S.h.S.SS";
constexpr std::string_view BassGroove = "1 - - - - - - 1 - - 5 - - - - -";
constexpr std::string_view BassSync = "1 - - - . . 1 - - 8 - - 5 - 1 -";
constexpr std::string_view BassLong = "1 - - - - - - - - - - - - - - -";

} // namespace

TModule BuildPolarDrift() {
    TModule m;
    m.Name = "Polar Drift";
    m.Speed = 8;
    m.Tempo = 118;
    const TKey key{62, Dorian}; // D4
    const auto [kick, rim, shaker, bass, bell, padMajor, padMinor] = AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 60,
                              .GhostKickVolume = 36,
                              .Snare = rim,
                              .SnareVolume = 46,
                              .GhostSnareVolume = 20,
                              .RollRetrigger = 0x92,
                              .Hat = shaker,
                              .HatVolume = 22,
                              .AccentHatVolume = 34});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i IV III IV");
    const std::vector<TChord> chordsA2 = progression("i IV III,IV i");
    const std::vector<TChord> chordsB = progression("VII IV i v");

    const TVoice bassVoice{
        .Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 52, .Accent = 60, .Soft = 36};
    const TVoice bellVoice{.Channel = 2,
                           .Instrument = bell,
                           .StepRows = 1,
                           .Volume = 46,
                           .Accent = 56,
                           .Soft = 30,
                           .Vibrato = 0x23};
    TVoice farBell = bellVoice;
    farBell.Volume = 26;
    const TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 40};
    const int bassLow = 38;

    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 55);
    };
    // The pads' own volume is the intro's quiet start; every written chord sets its level.
    const auto drums = [&](TPattern& p, std::string_view a, std::string_view b, std::string_view last) {
        WriteDrumBars(p, 0, kit, {.First = a, .Second = b, .Last = last});
    };
    const auto bassBars = [&](TPattern& p, std::string_view bar, const std::vector<TChord>& chords) {
        WriteBass(p, 0, Bars(std::string(bar)), bassVoice, key, chords, 0, bassLow);
    };
    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody,
                          std::string_view bassBar, std::string_view last) {
        TPattern p(64, 4);
        drums(p, Groove, Groove2, last);
        bassBars(p, bassBar, chords);
        WriteMelody(p, 0, melody, bellVoice, key);
        pads(p, chords);
        return p;
    };

    // Intro: the pad swells in alone under the hook, far away; a roll leads to the band.
    TPattern intro1(64, 4);
    TVoice introPad = padVoice;
    introPad.Volume = 50;
    WriteChordSamples(intro1, 0, 64, introPad, padMajor, padMinor, key, chordsA, 0, 55);
    SwellChannel(m, intro1, 3, 0, -1, introPad.Volume, 8); // from the pad's own quiet volume
    // The bell from the bass's place near the middle, which is free until the bass comes in.
    TVoice middleBell = farBell;
    middleBell.Channel = 1;
    WriteMelody(intro1, 16, Line({Hook1, Hook2, "8 - . 5 - - ~ ~ . . . . . . . ."}), middleBell, key);
    WriteDrums(intro1, 0, 48, "h.h.h.h.S.h.SRRR", kit);

    // The pad breathes: restruck every half bar, so its slow attack swells each time.
    const auto breathingPads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 55, "x - - - - - - -");
    };
    const auto verse = [&](const std::vector<TChord>& chords, const std::string& melody,
                           std::string_view bassBar, std::string_view last) {
        TPattern p = full(chords, melody, bassBar, last);
        breathingPads(p, chords);
        return p;
    };
    // Theme B: no pad; the bell's held notes shimmer with their fifth and octave (0xy), and the shaker and
    // ghost rims move to the pad's channel, under kick and clap.
    const TKit tops = MakeKit({.Snare = rim,
                               .GhostSnareVolume = 18,
                               .RollRetrigger = 0,
                               .Hat = shaker,
                               .HatVolume = 22,
                               .AccentHatVolume = 32});
    const auto second = [&](const std::string& melody, std::string_view kicks, std::string_view last,
                            std::string_view topLast) {
        TPattern p(64, 4);
        WriteDrumBars(p, 0, kit, {.First = "K.....K.S.......", .Second = kicks, .Last = last});
        WriteDrumBars(p, 3, tops,
                      {.First = "h.hhs.h.h.hhs.hh", .Second = "h.hhs.h.h.hs.hhh", .Last = topLast});
        bassBars(p, BassSync, chordsB);
        WriteMelody(p, 0, melody, bellVoice, key);
        // Each held note rings with its fifth and octave, where the period table reaches them (the
        // bell sounds C-2 at MIDI 60, so B-3 is MIDI 83); higher notes ring with their fifth.
        ShimmerHeld(p, 2, 0, 64, 0x7C, 83);
        ShimmerHeld(p, 2, 0, 64, 0x07, 83);
        return p;
    };
    // The drift: over F, C, G and Dm the bell's long notes glide into each other (a slow slide to
    // each note), the pad breathing, the kick on the one and the clap on three.
    TVoice glide = bellVoice;
    glide.Porta = 0x03;
    glide.Vibrato = 0x22;
    const std::vector<TChord> chordsC = progression("III VII IV i");
    const auto drift = [&](std::string_view melody, std::string_view last) {
        TPattern p(64, 4);
        WriteDrumBars(p, 0, kit, {.First = "K.......S.......", .Second = "K.......S.....h.", .Last = last});
        WriteBass(p, 0, Line({BassLong, BassLong, BassLong, "1 - - - - - - - 5 - - - 8 - - -"}), bassVoice,
                  key, chordsC, 0, bassLow);
        breathingPads(p, chordsC);
        WriteMelody(p, 0, melody, glide, key);
        return p;
    };
    const TPattern a1 = verse(chordsA, Line({Hook1, Hook2, Open1, Open2}), BassGroove, Groove2);
    const TPattern b1 = second(Line({B1, B2, B3, B4}), "K.....K.S.....K.", "K.....K.S.......", {});
    const TPattern b2 =
        second(Line({B1, B2, B3Turn, B4Turn}), "K.....K.S.....K.", "K.....K.S.S.SRRR", "h.hhs.h.h.hhhhhh");
    const TPattern c1 = drift("8 - - - ~ ~ ~ ~ /7 - - - ~ ~ . . | 5 - - - ~ ~ ~ ~ /6 - - - ~ ~ . . | "
                              "2' - - - ~ ~ ~ ~ /8 - - - ~ ~ 7 - | 6 - - - ~ ~ ~ ~ /5 - - - ~ ~ . .",
                              "K.......S.......");
    const TPattern c2 = drift("8 - - - ~ ~ ~ ~ /3' - - - ~ ~ . . | 2' - - - ~ ~ ~ ~ /8 - - - ~ ~ . . | "
                              "7 - - - ~ ~ 2' - /4' - - - ~ ~ . . | 3' - - - ~ ~ ~ ~ /2' - - - 8 - 7 -",
                              "K.......S.S.SRRR");

    // Break: the bell breaks the chords into a slow arpeggio over the pad and a held bass, hushed,
    // then the hook comes back an octave down over i and v; a roll brings the band back.
    TPattern break1(64, 4);
    pads(break1, chordsB);
    bassBars(break1, BassLong, chordsB);
    WriteArpeggio(break1, 0, 32, "0 - 2 - 1 3 - 2 4 - 3 - 1 - 2 -", farBell, key, chordsB, 0, 57);
    WriteMelody(break1, 32, "5, - . 1 - - 7, - 6, - - - . . 4, 5, | 6, - - - ~ ~ 5, - ~ ~ . . . . . .",
                farBell, key);
    WriteDrumBars(break1, 0, kit,
                  {.First = "h...h...h...h...", .Second = "h...h...h...h.h.", .Last = "h.h.h.h.S.h.SRRR"});
    ScaleVolumes(m, break1, 0.6, 0, 48);
    // The return: the band held back, the pad and the bass alone for a bar, then the hook an octave
    // down, each held note ringing as the chord under it (0xy), answered on its own pitch.
    TPattern a1Soft =
        verse(chordsA,
              Line({". . . . . . . . . . . . . . 4, 5,", "6, - . 8, - - 7, - 6, - - - . . 4, 5,",
                    "6, - - - - - 5, - - - . . . . 4 5", "6 - - - - - 5 - - - ~ ~ . . . ."}),
              BassLong, Fill);
    WriteDrumBars(a1Soft, 0, kit, {.First = "K.h.h.h.h.h.h.h.", .Second = "K.h.h.h.S.h.h.h.", .Last = Fill});
    // G over IV, B diminished and F over III, G and A minor over the last IV.
    for (const auto& [from, to, param] : {std::array<int, 3>{20, 22, 0x59},
                                          {25, 28, 0x38},
                                          {33, 38, 0x36},
                                          {39, 42, 0x38},
                                          {49, 54, 0x38},
                                          {55, 58, 0x37}})
        EffectSpan(a1Soft, 2, from, to, FxArpeggio, static_cast<uint8_t>(param));
    // The hook's mirror opens the second verse, which answers up to the high third.
    const TPattern a2Mirror = verse(chordsA2, Line({Mirror1, Hook2Up, Home1, Home2}), BassGroove, Fill);
    // The last verse: the hook late and slid into, its echo a dotted eighth behind on the pad's
    // channel (no pad: the bass holds the harmony).
    TPattern a3(64, 4);
    drums(a3, Groove, Groove2, Fill);
    bassBars(a3, BassSync, chordsA2);
    WriteMelody(a3, 0, Line({Late1, Late2, Home1, Home2}), bellVoice, key);
    EchoChannel(m, a3, 2, 3, 3, 0.5);
    WriteEffects(a3, 2, 5, "320"); // the leap slid into, on the bell alone

    // The second time the B theme's answers reach higher, and its last time opens on the beat.
    const TPattern b3 = second(Line({B1, "- - 1' - ~ ~ 2' - 8 - . . 6 - 8 -", B3Turn, B4}),
                               "K.....K.S.....K.", "K.....K.S.......", {});
    const TPattern b4 = second(Line({B1High, "- - 1' - ~ ~ 2' - 8 - . . 6 - 8 -", B3, B4Turn}),
                               "K.....K.S..K..K.", "K.....K.S.S.SRRR", "h.hhs.h.h.hhhhhh");

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &a1, &a2Mirror, &b1, &b2, &break1, &c1, &c2, &a1Soft, &a3, &b3, &b4})
        Play(m, *p);

    // The close: the hook once more over i, the last bar landing on the tonic, struck with the
    // kick; the bell rings out over the fading pad and bass, then silence to the end of the pass.
    const int rows = RowsLeft(m, TuneTable[1].Seconds);
    if (rows < 48 || rows > 64) throw std::runtime_error("Polar Drift: close of 48..64 rows");
    TPattern outro(rows, 4);
    const int cut = rows - QuietRows(m);
    const std::vector<TChord> home = progression("IV III,IV i i");
    WriteChordSamples(outro, 0, cut, padVoice, padMajor, padMinor, key, home, 0, 55);
    WriteBass(outro, 0,
              Line({BassLong, "1 - - - . . . . 1 - - - - - - -", "- - - - - - - - - - - - - - - -"}),
              bassVoice, key, home, 0, bassLow);
    WriteMelody(outro, 0, Line({"6 - . 8 - - 7 - 6 - - - . . 4 5", "3 - . 4 - - 2 - 1 - - - - - - -"}),
                bellVoice, key);
    WriteDrums(outro, 0, 0, "K.h.h.K.S.h.h.h.K.h.h.K.S.s.S.S.K", kit);
    FadeChannelOut(m, outro, 3, 26, cut, padVoice.Volume);
    FadeChannelOut(m, outro, 1, 28, cut - 2, bassVoice.Volume);
    CutToSilence(outro, cut);
    Play(m, outro);
    SetStage(m, {0x20, 0x70, 0xD0, 0x70});
    ClosePass(m, TuneTable[1].Seconds, 0.0);
    m.TargetBytes = 122822;
    return m;
}

} // namespace qv::music
