// Tune 4, "Saturday Circuit": a bright chiptune in C major at 138 BPM: pulse waves, tracker
// arpeggio chords, a triangle bass and noise drums, with a key change for the last round.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // AddInstruments fills these fields by position from a braced list, and BuildSaturdayCircuit
    // unpacks them by position again. They are all plain bytes, so a swapped pair would still
    // compile and just give a part the wrong sound. Change the struct, the return list and the
    // unpacking together.
    uint8_t Kick, Snare, Hat, Lead, Chords, SoftChords, Square, Tri, SoftTri, Sweep;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    // Chip drums: a square blip falling in pitch, noise bursts for snare and hat.
    const TKickRecipe kickRecipe{.Rate = ModRate(12),
                                 .Seconds = 0.18,
                                 .StartHz = 320,
                                 .EndHz = 55,
                                 .PitchDecay = 0.015f,
                                 .AmpDecay = 0.08f,
                                 .Click = 0,
                                 .Drive = 1.0f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "blip kick - fenwicke", 60, 60);
    const TSnareRecipe snareRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.16,
                                   .ToneHz = 240,
                                   .NoiseDecay = 0.07f,
                                   .NoiseLevel = 0.9f,
                                   .NoiseCutoff = 800};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "noise snare", 60, 50);
    const THatRecipe hatRecipe{.Rate = ModRate(19), .Seconds = 0.04, .Decay = 0.012f, .Metal = 0};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "noise hat", 60, 30);

    const auto pulse = [&](int period, float width, const std::string& name, int volume) {
        const TToneRecipe recipe{.Rate = ModRate(0) * period / 32.0,
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.05,
                                 .Saw = 0,
                                 .Square = 1.0f,
                                 .PulseWidth = width,
                                 .Attack = 0.001f,
                                 .Loop = TLoop::Cycle};
        return AddInstrument(m, SynthTone(recipe), name, 60, volume);
    };
    // The lead's pulse width swings slowly, twice per loop; the loop holds whole periods of both the
    // wave and the swing, so it joins seamlessly.
    constexpr int LoopPeriods = 208;
    const double leadRate = ModRate(0);
    const TToneRecipe leadRecipe{.Rate = leadRate,
                                 .Frequency = leadRate / 32.0,
                                 .Seconds = 0.05,
                                 .Saw = 0,
                                 .Square = 1.0f,
                                 .PulseWidth = 0.3f,
                                 .PulseLfoHz = static_cast<float>(2.0 * leadRate / (32.0 * LoopPeriods)),
                                 .PulseLfoDepth = 0.14f,
                                 .Attack = 0.001f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 32.0 * LoopPeriods / leadRate};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "pwm pulse", 60, 40);
    const uint8_t chords = pulse(32, 0.125f, "pulse 12.5%", 30);
    // The same wave at a lower volume for the quiet passages: tracker chords carry their arpeggio
    // in the effect slot, so they play at their instrument's own volume.
    const uint8_t softChords = pulse(32, 0.125f, "pulse 12.5% soft", 14);
    const uint8_t square = pulse(32, 0.5f, "square", 34);
    const TToneRecipe triRecipe{.Rate = ModRate(0),
                                .Frequency = MidiHz(48, ModA4),
                                .Seconds = 0.05,
                                .Saw = 0,
                                .Triangle = 1.0f,
                                .Attack = 0.001f,
                                .Loop = TLoop::Cycle};
    const uint8_t tri = AddInstrument(m, SynthTone(triRecipe), "triangle bass", 48, 56);
    const uint8_t softTri = AddInstrument(m, SynthTone(triRecipe), "triangle bass soft", 48, 30);
    // The remaining bytes of the file go to a silent tail of a noise sweep used in the fills.
    const TToneRecipe sweepRecipe{.Rate = ModRate(12),
                                  .Frequency = MidiHz(60, ModA4),
                                  .Seconds = 0.9,
                                  .Saw = 0,
                                  .Noise = 1.0f,
                                  .Filter = TFilter::BandPass,
                                  .CutoffStart = 300,
                                  .CutoffEnd = 6000,
                                  .CutoffTime = 0.5f,
                                  .Resonance = 0.6f,
                                  .Attack = 0.3f,
                                  .Decay = 0.6f,
                                  .Sustain = 0.0f};
    TSample sweepSample = SynthTone(sweepRecipe);
    sweepSample.Padding = true;
    const uint8_t sweep = AddInstrument(m, sweepSample, "noise riser", 60, 36);
    return {kick, snare, hat, lead, chords, softChords, square, tri, softTri, sweep};
}

} // namespace

TModule BuildSaturdayCircuit() {
    TModule m;
    m.Name = "Saturday Circuit";
    m.Speed = 6;
    m.Tempo = 138;
    const TKey key{60, Major}; // C4
    const auto [kick, snare, hat, lead, chords, softChords, square, tri, softTri, sweep] = AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 60,
                              .Snare = snare,
                              .SnareVolume = 50,
                              .GhostSnareVolume = 24,
                              .Hat = hat,
                              .HatVolume = 26,
                              .AccentHatVolume = 40},
                             {{'W', {.Instrument = sweep, .Note = 60, .Volume = 36}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("I vi IV V");
    const std::vector<TChord> chordsB = progression("ii V I vi");
    const std::vector<TChord> chordsB2 = progression("ii V IV V");
    const std::vector<TChord> chordsBreak = progression("IV V iii vi");

    const TVoice bassVoice{
        .Channel = 1, .Instrument = tri, .StepRows = 1, .Volume = 56, .Accent = 64, .Soft = 40};
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 1,
                           .Volume = 48,
                           .Accent = 58,
                           .Soft = 30,
                           .Vibrato = 0x62,
                           .Porta = 0x30,
                           .Fade = 0x04};
    const TVoice chordVoice{.Channel = 3, .Instrument = chords, .StepRows = 1, .Volume = -1};
    const int bassLow = 36;
    const std::string groove = "K.h.S.h.K.KhS.hh";
    const std::string fill = "K.h.S.h.K.S.SSRR";
    const std::string bassBounce = "1 - 8 - 1 - 8 - 1 - 8 - 5 - 8 -";
    const std::string bassSkip = "1 - 8 - . 1 8 - 1 - 8 - 5 - 3 -";
    const std::string arpRhythm = "x - - - x - - - x - - - x - x -";

    const std::string grooveB = "K.h.S.hhK.h.S.hK";
    // The lead, one bar per group: a sung line above the chords' range, not another arpeggio. The
    // hook (bars 1 and 2): E held, a dotted fall through D to C pushed off the beat, a pickup from G
    // back up and E held again with vibrato; the answer steps down from F over IV and hangs on the
    // leading note over V. The second time the hook's held E leaps to a G slid into, and the answer
    // climbs and holds the second for the B section's pickup.
    const std::string hook1 = "3'! - - - 2' - 1' - - - 5 - 1' - 2' -";
    const std::string melodyA1 =
        Line({hook1, "3' - - - ~ ~ ~ ~ . . 1' - 2' - 3' -", "4'! - - - 3' - 2' - - - 1' - 6 - - -",
              "7 - - - ~ ~ 5 - 2' - - - ~ ~ . ."});
    const std::string melodyA2 =
        Line({hook1, "/5' - - - ~ ~ ~ ~ . . 3' - 2' - 1' -", "4'! - - - 3' - 2' - - - 1' - 2' - 3' -",
              "2' - - - ~ ~ ~ ~ ~ ~ ~ ~ . . 5 7"});
    // The last time the answer climbs on to the high fifth and holds it, the tune's peak.
    const std::string melodyA3 =
        Line({hook1, "/5' - - - ~ ~ ~ ~ . . 3' - 2' - 1' -", "4'! - - - 3' - 2' - - - 1' - 2' - 3' -",
              "5'! - - - ~ ~ ~ ~ ~ ~ ~ ~ . . 1' 2'"});
    // Theme B over ii V I vi: longer notes entering after the beat, a question over ii and V, an
    // answer reaching the high G over I; the second time over IV and V it climbs into the hook.
    const std::string melodyB1 =
        Line({". . 6 - - - 4 - 6 - 1' - - - 2' -", "2' - - - 1' - 7 - - - 5 - ~ ~ . .",
              ". . 3' - - - 2' - 3' - 5'! - - - 3' -", "1' - - - ~ ~ ~ ~ 6 - 7 - 1' - 2' -"});
    const std::string melodyB2 =
        Line({". . 6 - - - 4 - 6 - 1' - - - 2' -", "2' - - - 1' - 7 - - - 5 - ~ ~ . .",
              ". . 4' - - - 3' - 2' - 1' - - - 6 -", "7 - - - ~ ~ ~ ~ 2' - 4' - 5' - 4' -"});

    const auto full = [&](const std::vector<TChord>& ch, const std::string& melody, bool fillLast,
                          int transpose) {
        TPattern p(64, 4);
        const bool b = &melody == &melodyB1 || &melody == &melodyB2;
        WriteDrumBars(p, 0, kit,
                      {.First = b ? grooveB : groove, .Second = groove, .Last = fillLast ? fill : groove});
        TVoice bass = bassVoice, l = leadVoice, c = chordVoice;
        bass.Transpose = l.Transpose = c.Transpose = transpose;
        WriteBass(p, 0, Bars(b ? bassSkip : bassBounce), bass, key, ch, 0, bassLow);
        WriteMelody(p, 0, melody, l, key);
        WriteArpChords(p, 0, 64, c, key, ch, 0, 55, 70, arpRhythm);
        return p;
    };

    // Intro, quietly: the bass alone for a bar, then the chords join, the hats, the riser and the
    // lead's pickup lead in.
    TVoice softChordVoice = chordVoice;
    softChordVoice.Instrument = softChords;
    TPattern intro(64, 4);
    WriteArpChords(intro, 16, 48, softChordVoice, key, chordsA, 16, 55, 70, arpRhythm);
    WriteDrums(intro, 0, 48, "h.h.h.h.W.......", kit);
    const TVoice softBass{.Channel = 1, .Instrument = softTri, .StepRows = 1, .Volume = -1};
    WriteBass(intro, 0, Bars("1 - - - - - - - 1 - - - - - - -"), softBass, key, chordsA, 0, bassLow);
    // The lead's pickup into the hook, climbing from the fifth.
    TVoice pickup = leadVoice;
    pickup.Volume = 34;
    WriteMelody(intro, 56, "5 - 7 - 1' - 2' -", pickup, key);

    const TPattern a1 = full(chordsA, melodyA1, false, 0);
    const TPattern a2 = full(chordsA, melodyA2, true, 0);
    const TPattern b1 = full(chordsB, melodyB1, false, 0);
    const TPattern b2 = full(chordsB2, melodyB2, true, 0);

    // Break: square-wave echoes of the tune in broken chords, down low and quiet; then the band
    // builds back under the lead, and the riser leads in.
    TPattern break1(64, 4);
    const TVoice echo{.Channel = 2, .Instrument = square, .StepRows = 1, .Volume = 30};
    WriteArpeggio(break1, 0, 64, "0 1 2 3 4 3 2 1", echo, key, chordsBreak, 0, 53);
    WriteArpChords(break1, 0, 64, softChordVoice, key, chordsBreak, 0, 55, 70,
                   "x - - - - - - - x - - - - - - -");
    WriteBass(break1, 0, Bars("1 - - - 1 - - - 1 - - - 1 - - -"), bassVoice, key, chordsBreak, 0, bassLow);
    WriteDrumBars(break1, 0, kit, {.First = "K.......S......."});
    ScaleVolumes(m, break1, 0.5);
    // The build back: the lead sings the hook's shape over the break's chords while the drums
    // come in.
    TPattern break2(64, 4);
    TVoice breakLead = leadVoice;
    breakLead.Volume = 38;
    WriteMelody(break2, 0,
                Line({"4' - - - 3' - 2' - - - 6 - 1' - 2' -", "2' - - - ~ ~ ~ ~ . . 7 - 2' - 5' -",
                      "3' - - - 2' - 7 - - - 5 - 7 - 2' -", "1' - - - ~ ~ ~ ~ ~ ~ ~ ~ . . . ."}),
                breakLead, key);
    WriteArpChords(break2, 0, 64, chordVoice, key, chordsBreak, 0, 55, 70, "x - - - - - - - x - - - - - - -");
    WriteBass(break2, 0, Bars("1 - - - 1 - - - 1 - - - 1 - - -"), bassVoice, key, chordsBreak, 0, bassLow);
    WriteDrumBars(break2, 0, kit, {.First = "K...S...K...S...", .Last = "W.......S.S.SSRR"});

    // The last round a whole step higher.
    const TPattern a1Up = full(chordsA, melodyA1, false, 2);
    const TPattern a2Up = full(chordsA, melodyA2, true, 2);
    const TPattern b1Up = full(chordsB, melodyB1, false, 2);
    const TPattern b2Up = full(chordsB2, melodyB2, true, 2);
    const TPattern a3Up = full(chordsA, melodyA3, true, 2);
    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro, &a1, &a2, &b1, &b2, &a1, &a2, &break1, &break2, &b1,
                                                &b2, &a1Up, &a2Up, &break1, &break2, &b1Up, &b2Up, &a3Up})
        Play(m, *p);
    // The close: the hook a last time in the new key, its answer landing on the tonic with the
    // kick; the chord runs up and down, fading to nothing under the held note.
    const int rows = RowsLeft(m, TuneTable[3].Seconds);
    if (rows < 48 || rows > 64) throw std::runtime_error("Saturday Circuit: close of 48..64 rows");
    TPattern outro(rows, 4);
    const std::vector<TChord> close = progression("I IV,V I I");
    TVoice endChord = chordVoice, endBass = bassVoice, endLead = leadVoice;
    endChord.Transpose = endBass.Transpose = endLead.Transpose = 2;
    WriteArpChords(outro, 0, 32, endChord, key, close, 0, 55, 70, arpRhythm);
    // The tonic chord broken upwards and down again on the thin pulse, each note quieter.
    const int cut = rows - QuietRows(m);
    const TVoice run{.Channel = 3, .Instrument = chords, .StepRows = 1, .Volume = 30};
    TVoice endRun = run;
    endRun.Transpose = 2;
    WriteArpeggio(outro, 32, cut - 32, "0 1 2 3 4 5 6 5 4 3 2 1 0 1 2 3", endRun, key, progression("I I"), 0,
                  48);
    for (int r = 33; r < cut; ++r)
        ScaleVolumes(m, outro, 1.0 - static_cast<double>(r - 32) / (cut - 32), r, r + 1);
    WriteDrums(outro, 0, 0, "K.h.S.h.K.KhS.hhK.h.S.h.K.S.SSRRK", kit);
    WriteBass(outro, 0, Line({bassBounce, bassBounce, "1 - - - - - - - - - - - - - - -"}), endBass, key,
              close, 0, bassLow);
    WriteMelody(outro, 0,
                Line({hook1, "4' - - - 3' - 2' - 7 - - - 2' - - -", "1' - - - - - - - ~ ~ ~ ~ ~ ~ ~ ~"}),
                endLead, key);
    FadeChannelOut(m, outro, 2, 36, cut, endLead.Volume);
    FadeChannelOut(m, outro, 1, 34, cut - 4, endBass.Volume);
    CutToSilence(outro, cut);
    Play(m, outro);
    SetStage(m, {0x20, 0x88, 0xB0, 0x20});
    ClosePass(m, TuneTable[3].Seconds, 0.0);
    m.TargetBytes = 138432;
    return m;
}

} // namespace qv::music
