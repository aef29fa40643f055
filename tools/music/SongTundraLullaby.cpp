// Tune 8, "Tundra Lullaby": a waltz-time lullaby in G major at 79 BPM (seven ticks a row): a
// music box, a breathy flute, a celesta and a soft pad; 48-row patterns of four 3/4 bars, each
// ending in a pattern break. A high "aurora" theme lifts the flute two octaves above its low verses.
#include "tools/music/Songs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Box, Flute, PadMajor, PadMinor, Bass, Kick, Rim, Shake, Celesta, Harp;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TFmRecipe boxRecipe{.Rate = ModRate(0),
                              .Frequency = MidiHz(60, ModA4),
                              .Seconds = 1.4,
                              .Ratio = 4.0f,
                              .Index = 1.7f,
                              .IndexDecay = 0.2f,
                              .AmpDecay = 0.6f};
    const uint8_t box = AddInstrument(m, SynthFm(boxRecipe), "music box - halvard", 60, 34);

    // Rooted an octave up (C5 at the tracker's C-2), so the flute reaches from its breathy low
    // verses to the aurora's top; brighter and breathier than a plain sine.
    const TToneRecipe fluteRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(72, ModA4),
                                  .Seconds = 0.4,
                                  .Saw = 0,
                                  .Triangle = 0.5f,
                                  .Sine = 1.0f,
                                  .Noise = 0.07f,
                                  .Filter = TFilter::LowPass,
                                  .CutoffStart = 5200,
                                  .CutoffEnd = 4200,
                                  .Attack = 0.06f,
                                  .Sustain = 0.85f,
                                  .Loop = TLoop::Crossfade,
                                  .LoopSeconds = 0.6};
    const uint8_t flute = AddInstrument(m, SynthTone(fluteRecipe), "flute", 72, 52);

    TToneRecipe padRecipe{.Rate = ModRate(0),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.8,
                          .Saw = 0.3f,
                          .Triangle = 1.0f,
                          .Voices = 3,
                          .DetuneCents = 14,
                          .DriftCents = 5,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 1200,
                          .CutoffEnd = 1200,
                          .Attack = 0.5f,
                          .Sustain = 0.9f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 1.5};
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "snow pad maj", 60, 40);
    padRecipe.Seed = 31;
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 12}), "snow pad min", 60, 40);

    // A plucked upright bass rooted an octave below the tracker's C-2, so the drummed verses can
    // walk down to G1: a sine body with a little filtered saw for the finger's edge.
    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(36, ModA4),
                                 .Seconds = 0.8,
                                 .Saw = 0.35f,
                                 .Triangle = 0.3f,
                                 .Sine = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 1400,
                                 .CutoffEnd = 380,
                                 .CutoffTime = 0.08f,
                                 .Decay = 0.45f,
                                 .Sustain = 0.55f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "upright bass", 36, 54);

    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .StartHz = 90, .EndHz = 45, .AmpDecay = 0.2f, .Click = 0.02f, .Drive = 0};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "felt kick", 60, 48);
    const TSnareRecipe rimRecipe{.Rate = ModRate(12),
                                 .Seconds = 0.12,
                                 .ToneHz = 500,
                                 .ToneDecay = 0.015f,
                                 .NoiseDecay = 0.04f,
                                 .NoiseLevel = 0.4f};
    const uint8_t rim = AddInstrument(m, SynthSnare(rimRecipe), "rim", 60, 36);
    const THatRecipe shakerRecipe{
        .Rate = ModRate(19), .Seconds = 0.1, .Decay = 0.035f, .Metal = 0.05f, .Cutoff = 5000};
    TSample shaker = SynthHat(shakerRecipe);
    shaker.Padding = true;
    const uint8_t shake = AddInstrument(m, shaker, "shaker - moe-aas", 60, 26);
    // A celesta for the high theme: bell-like FM an octave above the music box.
    const TFmRecipe celestaRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(72, ModA4),
                                  .Seconds = 1.1,
                                  .Ratio = 3.0f,
                                  .Index = 1.4f,
                                  .IndexDecay = 0.12f,
                                  .AmpDecay = 0.5f};
    const uint8_t celesta = AddInstrument(m, SynthFm(celestaRecipe), "celesta", 72, 40);
    // A bright harp for the second idea's broken chords, high above the pad: a plucked string's
    // bright edge closing fast over a body that dies by itself.
    const TToneRecipe harpRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(72, ModA4),
                                 .Seconds = 0.6,
                                 .Saw = 0.6f,
                                 .Triangle = 0.8f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 6000,
                                 .CutoffEnd = 2600,
                                 .CutoffTime = 0.06f,
                                 .Attack = 0.002f,
                                 .Decay = 0.3f,
                                 .Sustain = 0.0f,
                                 .Seed = 41};
    const uint8_t harp = AddInstrument(m, SynthTone(harpRecipe), "harp", 72, 44);
    return {box, flute, padMajor, padMinor, bass, kick, rim, shake, celesta, harp};
}

// A voice left to ring out: from the row after `fromRow` each row sets the volume a step lower on
// a curve that falls evenly in decibels, `dB` in all by `toRow`, as a struck chord dies away, fast
// at first and ever more slowly. Volumes, unlike slides, follow the song's mastering level.
void RingOut(TPattern& p, int channel, int fromRow, int toRow, int volume, double dB) {
    for (int r = fromRow + 1; r < toRow; ++r) {
        TCell& c = p.At(r, channel);
        if (c.Note >= 0 || c.HasEffect() || c.Volume >= 0) continue;
        const double fall = dB * (r - fromRow) / (toRow - fromRow);
        c.Volume = static_cast<int>(std::lround(volume * std::pow(10.0, -fall / 20.0)));
    }
}

} // namespace

TModule BuildTundraLullaby() {
    TModule m;
    m.Name = "Tundra Lullaby";
    m.Speed = 7;
    m.Tempo = 92;
    const TKey key{67, Major};   // G4
    constexpr int BarSteps = 12; // three beats of four rows
    constexpr int Rows = 4 * BarSteps;
    const auto [box, flute, padMajor, padMinor, bass, kick, rim, shake, celesta, harp] = AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 48,
                              .Snare = rim,
                              .SnareVolume = 34,
                              .GhostSnareVolume = 20,
                              .RollRetrigger = 0,
                              .Hat = shake,
                              .HatVolume = 22,
                              .AccentHatVolume = 32});
    const auto progression = [&](std::string_view text) {
        return ParseProgression(text, key.Scale, BarSteps);
    };
    const std::vector<TChord> chordsA = progression("I IV I V");
    const std::vector<TChord> chordsA2 = progression("I IV V I");
    const std::vector<TChord> chordsB = progression("vi iii IV V");
    const std::vector<TChord> chordsB2 = progression("vi iii ii V");

    const TVoice boxVoice{.Channel = 0, .Instrument = box, .StepRows = 2, .Volume = 34};
    const TVoice bassVoice{.Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 50};
    const TVoice fluteVoice{.Channel = 2,
                            .Instrument = flute,
                            .StepRows = 2,
                            .Volume = 48,
                            .Accent = 56,
                            .Soft = 34,
                            .Vibrato = 0x34,
                            .Porta = 0x10};
    const TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 36};
    const int bassLow = 38;
    const int deepBass = 31; // the drummed verses' bass, down to G1
    const TVoice harpVoice{.Channel = 3, .Instrument = harp, .StepRows = 2, .Volume = 46, .Accent = 54};
    const std::string waltzBass = "1 - - - 5 - - - 5 - - -";
    const std::string longBass = "1 - - - - - - - - - - -";
    // Kick and rim on the drum channel, the shaker ticking on its offbeats once their hits have rung.
    const std::string waltzDrums = "K...S...S...";
    const std::string waltzDrums2 = "K...S...S.s.";
    const std::string shakerGaps = "..h...H...h.";
    const std::string boxOrder = "0 2 4 3 4 2";
    // The hook: a falling third answered by a held sixth and a pickup, then the same fall climbing
    // an octave; the verses run from D4 to B5 over the two ideas.
    const std::string melodyA1 = "3 - - 2 1 - | 6 - ~ ~ . 5 | 8 - - 7 5 - | 2' - ~ ~ 7 -";
    const std::string melodyA2 = "3 - - 2 1 - | 6 - ~ ~ . 5 | 7 - - 5 2' - | 3' - 2' - 8 -";
    const std::string melodyA3 = "3 - - 2 1 - | 6 - ~ ~ . 5 | 8 - - 2' 3' - | 3' - ~ ~ 2' -";
    // The second idea: low, in the flute's breathy register, rising by a pickup into each bar.
    const std::string melodyB1 = "6, - - 7, 1 - | 7, - ~ ~ . 5, | 6, - 8, - 3 - | 2 - ~ ~ ~ .";
    const std::string melodyB2 = "6, - - 7, 1 - | 3 - ~ ~ . 5 | 6 - 4 - 2 - | 5 - ~ ~ 7, -";
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, Rows, padVoice, padMajor, padMinor, key, chords, 0, 55);
    };
    // The flute's touches on the hook: a slide into the held sixth, a trill (arpeggio on the step
    // above) on the high note, the pickup laid back by three ticks.
    const std::string hookFx = ". . . . . . . . . . . . | 310 310 . . . . . . . . ED3 . | "
                               ". . . . . . . . . . . . | . . 020 020 020 020 . . . . . .";
    // A verse: the flute over the pad (or over broken chords high above it: the harp under the
    // drummed second idea, the celesta in the last drummed verse), the music box turning chords where the
    // drums rest; the drummed verses walk the bass an octave lower.
    const auto verse = [&](const std::vector<TChord>& chords, const std::string& melody, bool drums,
                           const std::string& fx = {}, const TVoice* broken = nullptr) {
        TPattern p(Rows, 4);
        if (broken != nullptr)
            WriteArpeggio(p, 0, Rows, "0 2 4 3 1 2 | 0 1 2 4 3 2", *broken, key, chords, 0, 71);
        else
            pads(p, chords);
        WriteMelody(p, 0, melody, fluteVoice, key);
        if (!fx.empty()) WriteEffects(p, 2, 0, fx);
        WriteBass(p, 0, Bars(drums ? waltzBass : longBass), bassVoice, key, chords, 0,
                  drums ? deepBass : bassLow);
        if (drums) {
            for (int bar = 0; bar < 4; ++bar) {
                WriteDrums(p, 0, bar * BarSteps, bar % 2 == 0 ? waltzDrums : waltzDrums2, kit);
                WriteDrumsInGaps(p, 0, bar * BarSteps, shakerGaps, kit);
            }
        } else {
            WriteArpeggio(p, 0, Rows, boxOrder, boxVoice, key, chords, 0, 55);
        }
        return p;
    };

    // Intro: the music box alone, each note answered by a soft echo a row later, over a faint pad.
    TPattern intro1(Rows, 4);
    WriteArpeggio(intro1, 0, Rows, boxOrder, boxVoice, key, chordsA, 0, 55);
    EchoNotes(m, intro1, 0, 1, 1, 0.4, TEchoInto::Holds);
    // A faint pad under the music box from the second row, on the bass's side of the stage.
    TVoice faintPad = padVoice;
    faintPad.Channel = 1;
    faintPad.Volume = 20;
    WriteChordSamples(intro1, 1, Rows - 1, faintPad, padMajor, padMinor, key, chordsA, 1, 55);

    // The verses without drums sung softer: the lullaby grows into its drummed verses and sinks back.
    const auto hushed = [&](TPattern p, double factor) {
        ScaleVolumes(m, p, factor);
        return p;
    };
    const TPattern a1 = hushed(verse(chordsA, melodyA1, false, hookFx), 0.8);
    const TPattern a2 = hushed(verse(chordsA2, melodyA2, false), 0.7);
    const TPattern b1 = hushed(verse(chordsB, melodyB1, false), 0.65);
    const TPattern a1d = verse(chordsA, melodyA1, true, hookFx);
    const TPattern a3d = verse(chordsA, melodyA3, true, hookFx);
    const TPattern a2d = verse(chordsA2, melodyA2, true);
    const TPattern b1d = verse(chordsB, melodyB1, true, {}, &harpVoice);
    const TPattern b2d = verse(chordsB2, melodyB2, true, {}, &harpVoice);
    TVoice highCelesta = harpVoice;
    highCelesta.Instrument = celesta;
    highCelesta.Volume = 40;
    const TPattern a3c = verse(chordsA, melodyA3, true, hookFx, &highCelesta);

    // A turn of two bars on V: the music box runs up its chord, the flute holds and trills (an
    // arpeggio on the step above) and slides up into the high theme.
    TPattern turn(2 * BarSteps, 4);
    const std::vector<TChord> onV = progression("V V");
    TVoice runBox = boxVoice;
    runBox.StepRows = 1;
    WriteArpeggio(turn, 0, 2 * BarSteps, "0 1 2 3 4 5 6 5 4 3 4 5 6 7 8 7 6 5 4 5 6 7 8 -", runBox, key, onV,
                  0, 50);
    WriteChordSamples(turn, 0, 2 * BarSteps, padVoice, padMajor, padMinor, key, onV, 0, 55);
    WriteBass(turn, 0, "1 - - - - - - - - - - - 5 - - - - - - - - - - -", bassVoice, key, onV, 0, bassLow);
    WriteMelody(turn, 0, "5 - - - - - | /8 - ~ ~ 2' 3'", fluteVoice, key);
    WriteEffects(turn, 2, 2, "020 020 020 020 020 020 020 020 020 020 . . 310 310");

    // The aurora: a high theme over IV V iii vi, the celesta calling in bars one and three and the
    // flute answering above it in two and four; later the flute sings it whole with the drums.
    const std::vector<TChord> chordsC = progression("IV V iii vi");
    const std::vector<TChord> chordsC2 = progression("ii V I I");
    const std::string callC1 = "5 - 8 - 3' - | - - - - - - | 3' - 5' - 8' - | - - - - - -";
    const std::string answerC1 = ". . . . . . | 2' - 5' - /4' ~ | . . . . . . | 7' - - ~ ~ ~";
    const std::string callC2 = "6 - 2' - 4' - | - - - - - - | 8 - 3' - 5' - | 8' - 5' - 3' -";
    const std::string answerC2 = ". . . . . . | 5' - 4' - 3' ~ | . . . . . . | 2' - - ~ ~ >";
    const TVoice celestaVoice{.Channel = 0, .Instrument = celesta, .StepRows = 2, .Volume = 38};
    const auto aurora = [&](const std::vector<TChord>& chords, const std::string& call,
                            const std::string& answer) {
        TPattern p(Rows, 4);
        pads(p, chords);
        WriteBass(p, 0, Bars(longBass), bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, call, celestaVoice, key);
        EchoNotes(m, p, 0, 3, 1, 0.4, TEchoInto::Holds);
        WriteMelody(p, 0, answer, fluteVoice, key);
        return p;
    };
    const TPattern c1 = hushed(aurora(chordsC, callC1, answerC1), 0.7);
    const TPattern c2 = hushed(aurora(chordsC2, callC2, answerC2), 0.75);
    const auto auroraSung = [&](const std::vector<TChord>& chords, const std::string& melody,
                                const std::string& fx) {
        TPattern p(Rows, 4);
        pads(p, chords);
        WriteMelody(p, 0, melody, fluteVoice, key);
        WriteEffects(p, 2, 0, fx);
        WriteBass(p, 0, Bars(waltzBass), bassVoice, key, chords, 0, bassLow);
        for (int bar = 0; bar < 4; ++bar) {
            WriteDrums(p, 0, bar * BarSteps, bar == 3 ? "K...S.S.SsSs" : waltzDrums, kit);
            WriteDrumsInGaps(p, 0, bar * BarSteps, shakerGaps, kit);
        }
        return p;
    };
    const TPattern c3 = auroraSung(chordsC, "5 - 8 - 3' - | 2' - 5' - /4' ~ | 3' - 5' - 8' - | 7' - ~ ~ ~ ~",
                                   ". . . . . . . . . . . . | . . . . . . . . 310 310 . . | "
                                   ". . . . . . . . . . . . | . . 446 446 446 446 446 446 . . 202 202");
    const TPattern c4 =
        auroraSung(chordsC2, "6 - 2' - 4' - | 5' - 4' - 3' ~ | 8 - 3' - 5' - | 8' - ~ ~ 7' 5'",
                   ". . . . . . . . . . . . | . . . . . . . . . . . . | "
                   ". . . . . . . . . . . . | . . 020 020 020 020 . . . . . .");

    // Break: the music box takes the tune an octave up, the flute rests; hushed, its notes echoing.
    TPattern break1(Rows, 4);
    pads(break1, chordsB);
    TVoice highBox = boxVoice;
    highBox.Channel = 2;
    highBox.Volume = 40;
    WriteMelody(break1, 0, melodyB1, highBox, key);
    EchoNotes(m, break1, 2, 3, 1, 0.45, TEchoInto::Holds);
    WriteArpeggio(break1, 0, Rows, "0 - 2 - 1 -", boxVoice, key, chordsB, 0, 48);
    WriteBass(break1, 0, Bars(longBass), bassVoice, key, chordsB, 0, bassLow);
    ScaleVolumes(m, break1, 0.6);

    // The last verse: the hook once more over the home chords, the music box's broken chords under
    // it and the drums gone; then the cadence (IV, V) falls to the tonic.
    TPattern outro(Rows, 4);
    pads(outro, chordsA);
    WriteArpeggio(outro, 0, Rows, boxOrder, boxVoice, key, chordsA, 0, 55);
    WriteBass(outro, 0, Bars(longBass), bassVoice, key, chordsA, 0, bassLow);
    TVoice softFlute = fluteVoice;
    softFlute.Volume = 42;
    WriteMelody(outro, 0, "3 - - 2 1 - | 6 - ~ ~ . 5 | 8 - - 7 5 - | 3 - ~ ~ 2 -", softFlute, key);
    // The hook hushed, then at once with the drums, which carry on through the second idea with the
    // harp; the turn into the hushed aurora, the verses with the drums, the hushed break, the aurora
    // sung, and the lullaby's first lines once more before the last verse over the celesta.
    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &a1,     &a2d, &b1d, &b2d, &turn, &c1, &c2,  &a1d, &a3d, &b1d,
             &b2d,    &break1, &c3,  &c4,  &a1d, &a2d,  &b1, &b2d, &a3c, &a2,  &outro})
        Play(m, *p);
    // The close: two bars of cadence, then the home chord struck on bar three and left to ring out,
    // every voice dying away by 40 dB over about 4.5 s while the music box, winding down, plays
    // its last broken chord ever slower; a moment of silence before the play length.
    const int rows = RowsLeft(m, TuneTable[7].Seconds);
    if (rows < 52 || rows > 64) throw std::runtime_error("Tundra Lullaby: close of 52..64 rows");
    const int home = 2 * BarSteps;
    const int quiet = rows - 3;
    TPattern last(rows, 4);
    const std::vector<TChord> cadence = progression("IV V I I I");
    WriteChordSamples(last, 0, rows, padVoice, padMajor, padMinor, key, cadence, 0, 55);
    WriteBass(last, 0, "1 - - - - - - - 5 - - - 1 - - - - - - - 5 - - - 1", bassVoice, key, cadence, 0,
              bassLow);
    WriteArpeggio(last, 0, home, boxOrder, boxVoice, key, cadence, 0, 55);
    WriteMelody(last, 0, "6 - - 5 4 - | 5 - - 2 7, - | 1", softFlute, key);
    TVoice lastBox = boxVoice;
    lastBox.StepRows = 1;
    const std::array<int, 5> boxRows{0, 3, 7, 12, 18};
    const std::array<std::string_view, 5> boxNotes{"8", "5", "3", "1", "1,"};
    for (size_t i = 0; i < boxRows.size(); ++i) {
        lastBox.Volume = 36 - 5 * static_cast<int>(i);
        WriteMelody(last, home + boxRows[i], boxNotes[i], lastBox, key);
    }
    RingOut(last, 1, home, quiet, bassVoice.Volume, 32);
    RingOut(last, 2, home + 2, quiet - 6, softFlute.Volume, 34);
    RingOut(last, 3, home + 3, quiet, padVoice.Volume, 32);
    CutToSilence(last, quiet);
    Play(m, last);
    SetStage(m, {0x88, 0xB8, 0x70, 0x40});
    ClosePass(m, TuneTable[7].Seconds, 0.0);
    m.TargetBytes = 130204;
    return m;
}

} // namespace qv::music
