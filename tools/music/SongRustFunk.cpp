// Tune 6, "Rust Funk": E Dorian funk at 104 BPM: slap bass, clavinet chords, ghost-note drums
// and a bluesy lead with slides.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Snare, Hat, OpenHat, Bass, Clav, SoftClav, BrassMinor, BrassMajor, Lead;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.25, .StartHz = 200, .EndHz = 55, .AmpDecay = 0.1f, .Click = 0.5f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "tight kick - wobbler", 60, 62);
    const TSnareRecipe snareRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.2,
                                   .ToneHz = 230,
                                   .NoiseDecay = 0.07f,
                                   .NoiseLevel = 0.7f,
                                   .NoiseCutoff = 2000};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "snappy snare", 60, 56);
    THatRecipe hatRecipe{.Rate = ModRate(21), .Seconds = 0.05, .Decay = 0.014f};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "hat", 60, 34);
    hatRecipe.Seconds = 0.25;
    hatRecipe.Decay = 0.08f;
    hatRecipe.Seed = 51;
    const uint8_t openHat = AddInstrument(m, SynthHat(hatRecipe), "open hat", 60, 30);

    const TPluckRecipe slapRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(48, ModA4),
                                  .Seconds = 0.7,
                                  .Brightness = 0.9f,
                                  .Damping = 0.994f};
    TSample slap = SynthPluck(slapRecipe);
    slap.Padding = true;
    const uint8_t bass = AddInstrument(m, slap, "slap bass", 48, 60);

    const TToneRecipe clavRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.35,
                                 .Saw = 0,
                                 .Square = 1.0f,
                                 .PulseWidth = 0.15f,
                                 .Filter = TFilter::BandPass,
                                 .CutoffStart = 3500,
                                 .CutoffEnd = 1200,
                                 .CutoffTime = 0.05f,
                                 .Resonance = 0.5f,
                                 .Decay = 0.12f,
                                 .Sustain = 0.0f};
    const uint8_t clav = AddInstrument(m, SynthTone(clavRecipe), "clav", 60, 58);
    // The clav again for the quiet passages: its tracker chords hold their arpeggio in the effect
    // slot, so they play at the instrument's own volume.
    const uint8_t softClav = AddInstrument(m, SynthTone(clavRecipe), "clav soft", 60, 30);

    TToneRecipe brassRecipe{.Rate = ModRate(0),
                            .Frequency = MidiHz(60, ModA4),
                            .Seconds = 0.5,
                            .Voices = 3,
                            .DetuneCents = 10,
                            .Filter = TFilter::LowPass,
                            .CutoffStart = 4000,
                            .CutoffEnd = 1500,
                            .CutoffTime = 0.1f,
                            .Attack = 0.01f,
                            .Decay = 0.25f,
                            .Sustain = 0.0f};
    const uint8_t brassMinor =
        AddInstrument(m, SynthChord(brassRecipe, {0, 3, 7, 10}), "brass stab min7", 60, 44);
    brassRecipe.Seed = 8;
    const uint8_t brassMajor =
        AddInstrument(m, SynthChord(brassRecipe, {0, 4, 7, 10}), "brass stab dom7", 60, 44);

    const TToneRecipe leadRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.3,
                                 .Saw = 0.5f,
                                 .Square = 0.7f,
                                 .PulseWidth = 0.35f,
                                 .Voices = 2,
                                 .DetuneCents = 7,
                                 .DriftCents = 4,
                                 .PulseLfoHz = 2.5f,
                                 .PulseLfoDepth = 0.12f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 3000,
                                 .CutoffEnd = 1800,
                                 .Resonance = 0.3f,
                                 .Decay = 0.2f,
                                 .Sustain = 0.7f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.35};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "funk lead", 60, 50);
    return {kick, snare, hat, openHat, bass, clav, softClav, brassMinor, brassMajor, lead};
}

} // namespace

TModule BuildRustFunk() {
    TModule m;
    m.Name = "Rust Funk";
    m.Speed = 6;
    m.Tempo = 104;
    const TKey key{64, Dorian}; // E4
    const auto [kick, snare, hat, openHat, bass, clav, softClav, brassMinor, brassMajor, lead] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 62,
                              .GhostKickVolume = 40,
                              .Snare = snare,
                              .SnareVolume = 56,
                              .GhostSnareVolume = 18,
                              .Hat = hat,
                              .HatVolume = 26,
                              .AccentHatVolume = 42,
                              .OpenHat = openHat,
                              .OpenHatVolume = 32});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i7 IV7 i7 IV7");
    const std::vector<TChord> chordsB = progression("III IV i7 i7");

    const TVoice bassVoice{.Channel = 1,
                           .Instrument = bass,
                           .StepRows = 1,
                           .Volume = 54,
                           .Accent = 64,
                           .Soft = 30,
                           .Vibrato = 0x22,
                           .Porta = 0x40};
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 2,
                           .Volume = 48,
                           .Accent = 58,
                           .Soft = 34,
                           .Vibrato = 0x46,
                           .Porta = 0x30,
                           .Fade = 0x04};
    const TVoice clavVoice{.Channel = 3, .Instrument = clav, .StepRows = 1, .Volume = -1};
    TVoice softClavVoice = clavVoice;
    softClavVoice.Instrument = softClav;
    const TVoice brassVoice{.Channel = 3, .Instrument = brassMajor, .StepRows = 1, .Volume = 46};
    TVoice hookVoice = leadVoice;
    hookVoice.StepRows = 1;
    const int bassLow = 40;
    const std::string groove = "K.hsS.hKs.K.S.hs";
    const std::string groove2 = "K.hsS.hKs.KoS.Hs";
    const std::string fill = "K.hsS.sSK.SsSRRR";
    const std::string fill2 = "K.hsS.hKs.K.SsSS";
    const std::string bassFunk = "1! - . 1? . . 8 . . 1 . 5? 7 . 8 .";
    const std::string bassFunk2 = "1! - . 1? . 8? . 1 . 7 . 8 . 5 /7 .";
    const std::string bassFunk3 = "1! - . 1? . . 8 . 5 . 7 . /8 - 7 5";
    const std::string clavRhythm = ". x . x . . x . . x . x . . x .";

    // The hook: a syncopated call from the high tonic that falls to the fifth, answered by a blue
    // note sliding into the fifth and held; the second half turns it upwards or back home.
    const std::string hook = ". . 8! . 7 8 . 5 - . 7 . 5 3 . . | 1 - . 3 . 4 b5 /5 - - ~ ~ . . . . | "
                             ". . 8! . 7 8 . 5 - . 7 . 5 3 . . | 4 - . 3 . 1 . . 7, - . 1 - - . .";
    const std::string hook2 = ". . 8! . 7 8 . 5 - . 7 . 5 3 . . | 1 - . 3 . 4 b5 /5 - - ~ ~ . . . . | "
                              ". . 8! . 7 8 . 2' - . 3' . 2' 8 . . | 7 - 5 . 4 . 3 . /5 - - ~ ~ ~ . .";
    // The second idea: long notes over the B chords, each answered by the brass a bar later.
    const std::string second = "5 - - - - - 4 3 . . 4 . 5 . . . | . . . . . . . . . . . . 3? 4 5 . | "
                               "7 - - - - - 5 4 . . 3 . 1 . . . | . . . . . . . . . . 5, 7, 1 . 3 .";
    const std::string second2 = "5 - - - - - 4 3 . . 4 . 5 . . . | . . . . . . . . . . . . 3? 4 5 . | "
                                "8 - - - ~ ~ 7 5 . . 7 . 8 . . . | 2' - . 8 . 7 . . 5 - - ~ ~ . . .";

    const auto drums = [&](TPattern& p, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = groove, .Second = groove2, .Last = last});
    };
    const auto funk = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteBass(p, 0, bassFunk + " " + bassFunk2 + " " + bassFunk + " " + bassFunk3, bassVoice, key, chords,
                  0, bassLow);
    };
    const auto full = [&](const std::vector<TChord>& chords, const std::string& melody, const TVoice& voice,
                          const std::string& last, bool brass) {
        TPattern p(64, 4);
        drums(p, last);
        funk(p, chords);
        WriteMelody(p, 0, melody, voice, key);
        if (brass)
            WriteChordSamples(p, 0, 64, brassVoice, brassMajor, brassMinor, key, chords, 0, 52,
                              ". . . . . . . . . . . . . . . . x . . x . . . . . . . . . . . . "
                              ". . . . . . . . . . . . . . . . x . . x . . . . x . . . . . . .");
        else
            WriteArpChords(p, 0, 64, clavVoice, key, chords, 0, 55, 70, clavRhythm);
        return p;
    };

    // Intro: the clav alone on the offbeats with the hats ticking, the bass sliding in on the third
    // bar, the kick and snare on the fourth with a fill: the groove builds in.
    TPattern intro1(64, 4);
    WriteArpChords(intro1, 1, 63, softClavVoice, key, chordsA, 1, 55, 70,
                   ". . x . . x . . x . x . . x . " + Bars(". . x . . x . . x . x . . x . .", 3));
    // One kick on the downbeat (its row sets the stage), then the hats alone.
    WriteDrums(intro1, 0, 0, "K.h.h.h.h.h.h.h.h.hsh.h.h.hsh.h.h.h.h.h.h.hsh.K.hsS.hKs.K.SsSRRR", kit);
    // Under them the lead hums the tonic, then the fifth, quietly.
    TVoice hum = leadVoice;
    hum.Volume = 30;
    WriteMelody(intro1, 2, "1, - ~ ~ ~ ~ ~ ~ | ~ ~ ~ ~ ~ ~ ~ ~ | 5, - ~ ~ ~ ~ ~ ~ | ~ ~ ~ ~ > > >", hum, key);
    TVoice softBass = bassVoice;
    softBass.Volume = 40;
    WriteBass(intro1, 32, "1 - - - - - 8 . . 1 . 5? 7 . 8 . " + bassFunk3, softBass, key, chordsA, 32,
              bassLow);
    TPattern intro2(64, 4);
    drums(intro2, fill);
    funk(intro2, chordsA);
    WriteArpChords(intro2, 0, 56, clavVoice, key, chordsA, 0, 55, 70, clavRhythm);
    // A brass pickup into the hook, in place of the clav's last half bar.
    WriteChordSamples(intro2, 56, 8, brassVoice, brassMajor, brassMinor, key, progression("IV7"), 0, 52,
                      ". . x . . . x .");

    const TPattern a1 = full(chordsA, hook, hookVoice, groove2, false);
    const TPattern a2 = full(chordsA, hook2, hookVoice, fill, false);
    const TPattern a3 = full(chordsA, hook, hookVoice, fill2, true);
    const TPattern b1 = full(chordsB, second, hookVoice, groove2, true);
    const TPattern b2 = full(chordsB, second2, hookVoice, fill, true);

    // Breakdown: bass and drums trade bars; the clav answers with the hook's rhythm.
    TPattern break1(64, 4);
    WriteDrumBars(break1, 0, kit,
                  {.First = "K.....K...K.....", .Second = "....S.......S...", .Last = "K.....K...K.SsSS"});
    funk(break1, chordsA);
    WriteArpChords(break1, 0, 64, softClavVoice, key, chordsA, 0, 55, 70, ". . x . x x . x - . x . x . . .");
    TVoice drone = leadVoice;
    drone.Volume = 18;
    WriteMelody(break1, 0, "1, - ~ ~ ~ ~ ~ ~ | ~ ~ ~ ~ ~ ~ . . | 5, - ~ ~ ~ ~ ~ ~ | ~ ~ ~ ~ ~ ~ . .", drone,
                key);
    ScaleVolumes(m, break1, 0.5);
    TPattern break2(64, 4);
    drums(break2, fill);
    funk(break2, chordsA);
    WriteChordSamples(break2, 0, 64, brassVoice, brassMajor, brassMinor, key, chordsA, 0, 52,
                      "x . . . . . . . . . x . . . . . x . . . . . . . . . x . . x . .");
    WriteMelody(break2, 32, ". . 8! . 7 8 . 5 - . 7 . 5 3 . . | 1 - . 3 . 4 b5 /5 - - ~ ~ . . . .", hookVoice,
                key);

    // The close: the hook once more, then the band stops on the one of the second bar: a brass
    // stab, the kick and the bass's low tonic ringing out, the clav's last chord fading after it.
    TPattern outro1(64, 4);
    drums(outro1, "K.hsS.hKs.K.S.SR");
    funk(outro1, chordsA);
    WriteMelody(outro1, 0, hook2, hookVoice, key);
    WriteArpChords(outro1, 0, 64, clavVoice, key, chordsA, 0, 55, 70, clavRhythm);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &a1, &a2, &b1, &b2, &break1, &break2, &a3, &a2, &b1, &b2, &outro1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[5].Seconds);
    if (rows < 40 || rows > 64) throw std::runtime_error("Rust Funk: close of 40..64 rows");
    TPattern outro(rows, 4);
    WriteDrums(outro, 0, 0, "K.hsS.hKs.K.SRRRK", kit);
    std::string hold = bassFunk + " 1!";
    for (int r = 17; r < 36; ++r)
        hold += " -";
    WriteBass(outro, 0, hold, bassVoice, key, progression("i7 i7 i7 i7"), 0, bassLow);
    // The brass's last stab rings on.
    std::string stabs = ". . . . . . . . . . x - - x - - x";
    for (int r = 17; r < rows; ++r)
        stabs += " -";
    WriteChordSamples(outro, 0, rows, brassVoice, brassMajor, brassMinor, key, progression("IV7 i7 i7"), 0,
                      52, stabs);
    // The lead's last tonic holds over the ringing band and eases out to the end of the music.
    std::string last = ". . 8! . 7 8 . 5 - . 7 . 5 3 . . 1!";
    for (int r = 17; r < rows; ++r)
        last += " -";
    WriteMelody(outro, 0, last, hookVoice, key);
    EaseOut(m, outro, 1, 17, 40);
    EaseOut(m, outro, 2, 20, 50);
    Play(m, outro);
    SetStage(m, {0x80, 0x78, 0xC0, 0x20});
    ClosePass(m, TuneTable[5].Seconds, 1.0);
    m.TargetBytes = 141110;
    return m;
}

} // namespace qv::music
