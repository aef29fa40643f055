// Tune 7, "Last Lighthouse": trance in A minor at 140 BPM (five ticks a row): gated supersaw
// chords, a rolling bass, a plucked arpeggio and sung vowel chops that stutter; the offbeat hats
// between the kicks on the kick's channel, the claps between the chords on theirs.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // Filled by position in AddInstruments and unpacked by position in BuildLastLighthouse. All
    // are bytes, so a change of order in just one of the three places compiles and plays the wrong
    // sounds.
    uint8_t Kick, Clap, Hat, Bass, SawMinor, SawMajor, Lead, Pluck, ChopAh, ChopEe, Crash;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.21, .StartHz = 190, .EndHz = 50, .AmpDecay = 0.13f, .Drive = 0.7f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "kick - skarn/nullpoint", 60, 64);
    const TSnareRecipe clapRecipe{.Rate = ModRate(12),
                                  .Seconds = 0.22,
                                  .NoiseDecay = 0.09f,
                                  .NoiseLevel = 0.95f,
                                  .NoiseCutoff = 1100,
                                  .Clap = true};
    const uint8_t clap = AddInstrument(m, SynthSnare(clapRecipe), "clap", 60, 52);
    const THatRecipe hatRecipe{.Rate = ModRate(21), .Seconds = 0.16, .Decay = 0.05f};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "offbeat hat", 60, 36);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.25,
                                 .Saw = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 2000,
                                 .CutoffEnd = 400,
                                 .CutoffTime = 0.05f,
                                 .Decay = 0.08f,
                                 .Sustain = 0.0f};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "offbeat bass", 48, 60);

    // The chords at twice the rate of the other voices, for the supersaw's fizz above 4 kHz; a
    // shorter loop keeps them in the file's size.
    TToneRecipe sawRecipe{.Rate = ModRate(12),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.35,
                          .Voices = 7,
                          .DetuneCents = 40,
                          .DriftCents = 5,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 6500,
                          .CutoffEnd = 6500,
                          .Attack = 0.02f,
                          .Sustain = 0.85f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 0.5};
    const uint8_t sawMinor = AddInstrument(m, SynthChord(sawRecipe, {0, 3, 7, 12}), "supersaw min", 60, 38);
    sawRecipe.Seed = 4;
    const uint8_t sawMajor = AddInstrument(m, SynthChord(sawRecipe, {0, 4, 7, 12}), "supersaw maj", 60, 38);
    TToneRecipe leadRecipe = sawRecipe;
    leadRecipe.Rate = ModRate(0);
    leadRecipe.Seconds = 0.4;
    leadRecipe.Voices = 6;
    leadRecipe.DetuneCents = 30;
    leadRecipe.CutoffStart = 3500;
    leadRecipe.CutoffEnd = 3500;
    leadRecipe.LoopSeconds = 1.0;
    leadRecipe.Seed = 12;
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "supersaw lead", 60, 46);

    const TToneRecipe pluckRecipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(60, ModA4),
                                  .Seconds = 0.3,
                                  .Saw = 1.0f,
                                  .Square = 0.3f,
                                  .Filter = TFilter::LowPass,
                                  .CutoffStart = 5000,
                                  .CutoffEnd = 500,
                                  .CutoffTime = 0.06f,
                                  .Decay = 0.12f,
                                  .Sustain = 0.0f};
    const uint8_t pluck = AddInstrument(m, SynthTone(pluckRecipe), "pluck", 60, 40);

    // Vocal chops: short sung syllables gliding between two vowels.
    const auto chop = [&](int from, int to, const std::string& name, uint32_t seed) {
        const TVowelRecipe recipe{.Rate = ModRate(0),
                                  .Frequency = MidiHz(60, ModA4),
                                  .Seconds = 0.45,
                                  .VowelFrom = from,
                                  .VowelTo = to,
                                  .Breath = 0.2f,
                                  .Attack = 0.01f,
                                  .Decay = 0.25f,
                                  .Sustain = 0.0f,
                                  .Looped = false,
                                  .Seed = seed};
        return AddInstrument(m, SynthVowel(recipe), name, 60, 56);
    };
    const uint8_t chopAh = chop(0, 3, "vox ah-oh - pipa", 61);
    const uint8_t chopEe = chop(2, 0, "vox ee-ah - pipa", 62);
    TSample riser = SynthCymbal(ModRate(12), 1.8, 0.9f, 71);
    riser.Padding = true;
    const uint8_t crash = AddInstrument(m, riser, "crash", 60, 22);
    return {kick, clap, hat, bass, sawMinor, sawMajor, lead, pluck, chopAh, chopEe, crash};
}

} // namespace

TModule BuildLastLighthouse() {
    TModule m;
    m.Name = "Last Lighthouse";
    m.Speed = 5;
    m.Tempo = 117;
    const TKey key{69, Minor}; // A4
    const auto [kick, clap, hat, bass, sawMinor, sawMajor, lead, pluck, chopAh, chopEe, crash] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .GhostKickVolume = 40,
                              .Snare = clap,
                              .SnareVolume = 52,
                              .GhostSnareVolume = 26,
                              .Hat = hat,
                              .HatVolume = 30,
                              .AccentHatVolume = 40},
                             {{'C', {.Instrument = crash, .Note = 60, .Volume = 44}},
                              {'c', {.Instrument = crash, .Note = 60, .Volume = -1}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i VII VI VII");
    const std::vector<TChord> chordsA2 = progression("i VII VI v");
    const std::vector<TChord> chordsB = progression("VI VII III i");
    const std::vector<TChord> chordsB2 = progression("VI VII iv V");

    const TVoice bassVoice{
        .Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 56, .Accent = 62, .Soft = 40};
    const TVoice chopVoice{
        .Channel = 2, .Instrument = chopAh, .StepRows = 1, .Volume = 50, .Accent = 58, .Soft = 34};
    TVoice chopVoice2 = chopVoice;
    chopVoice2.Instrument = chopEe;
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 2,
                           .Volume = 46,
                           .Accent = 56,
                           .Soft = 32,
                           .Vibrato = 0x35,
                           .Porta = 0x28,
                           .Fade = 0x03,
                           .Transpose = -12};
    const TVoice padVoice{.Channel = 3, .Instrument = sawMajor, .StepRows = 1, .Volume = 36};
    const TVoice arpVoice{
        .Channel = 3, .Instrument = pluck, .StepRows = 1, .Volume = 34, .Accent = 40, .Soft = 24};
    const int bassLow = 41;
    // The kick's channel: four on the floor, ghost kicks and rolls into the next section.
    const std::string drive = "K...K...K...K..k";
    const std::string drive2 = "K...K..kK...K...";
    const std::string fill = "K...K...K.S.SSRR";
    const std::string fill2 = "K...K..kK.S.S.SS";
    // The offbeat hats, claps on two and four (they gate the supersaws).
    const std::string gaps = "..h.S.h...h.S.hh";
    const std::string gaps2 = "..h.S.h...h.S.Hh";
    const std::string offbeat = ". . 1 . . . 1 . . . 1 . . . 1 .";
    const std::string gatedArp = "0 1 - 2 - 2 - 1 0 1 - 2 - 3 - 1";
    const std::string rolling = ". 1 1 . . 1 1 . . 1 1 . . 1 8 .";
    const std::string rolling2 = ". 1 1 . . 1 1 . . 1 1 . 5 . 8 .";

    const auto beat = [&](TPattern& p, const std::string& bar, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = bar, .Second = drive2, .Last = last});
    };
    // The hats tick between the kicks on the kick's channel (not over a crash still ringing), the
    // claps land between the chords: a held chord is gated only by the clap, never by the hats.
    const auto hats = [&](TPattern& p) {
        for (int bar = 0; bar < 4; ++bar) {
            const std::string& line = bar % 2 == 0 ? gaps : gaps2;
            std::string hatsOnly = line, clapsOnly = line;
            for (size_t k = 0; k < line.size(); ++k) {
                const bool clapHit = line[k] == 'S';
                (clapHit ? hatsOnly : clapsOnly)[k] = '.';
            }
            if (bar == 0 && p.At(0, 0).Instrument == crash) hatsOnly[2] = '.';
            WriteDrumsInGaps(p, 0, bar * 16, hatsOnly, kit);
            WriteDrumsInGaps(p, 3, bar * 16, clapsOnly, kit);
        }
    };
    // The chords struck on the beat and again after each clap.
    const std::string clapGated = Bars("x - - - . - x -", 4);
    // The chops' stutters: retriggers on the first and third calls' held notes, vibrato on the
    // last call's octave.
    const std::string chopFx =
        ". . . . . . . . E93 E93 . . . . . . | . . . . . . . . . . . . . . . . | "
        ". . . . . . . . E92 E92 . . . . . . | . . . . . . . . 446 446 446 446 . . . .";
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords, std::string_view rhythm = {}) {
        WriteChordSamples(p, 0, 64, padVoice, sawMajor, sawMinor, key, chords, 0, 57, rhythm);
    };
    // The hook: a sung call in 3 + 3 + 2 over i and VII, sequenced a step down, then an answer
    // falling home and a pickup climbing to the octave.
    const std::string hook = "5! . . 5 . . 8 . 7 - . 5 . . 3 . | 4! . . 4 . . 7 . 6 - . 4 . . 2 . | "
                             "3! . . 3 . . 6 . 5 - . 3 . . 1 . | 2 . 3 . 5 . 7 . 8! - - - . . . .";
    const std::string hook2 = "5! . . 5 . . 8 . 7 - . 5 . . 3 . | 4! . . 4 . . 7 . 6 - . 4 . . 2 . | "
                              "3! . . 3 . . 6 . 5 - . 8 . . 7 . | 5 - . 4 . . 2 . #7,! - - - . . 5, .";

    // Intro: the pads swell in alone with a soft pluck figure, the hats join in the second bar, a
    // soft hook sketch in the fourth; then the kick and the bass come in under the full arpeggio.
    TPattern intro1(32, 4);
    // Row 0 sets the stage: the pads and the pluck come in a row later.
    // The pads on the left, the pluck on the right, the hook's sketch in the middle, stuttering.
    TVoice leftPad = padVoice;
    leftPad.Channel = 2;
    WriteChordSamples(intro1, 1, 31, leftPad, sawMajor, sawMinor, key, chordsA, 1, 57);
    intro1.At(1, 2).Volume = 24;
    for (int r = 2; r < 16; r += 2)
        PutEffect(intro1, r, 2, FxVolumeSlide, 0x10);
    TVoice softArp = arpVoice;
    softArp.Volume = 26;
    WriteArpeggio(intro1, 2, 30, "0 . 2 . 1 . 2 . 0 . 2 . 3 . 2 .", softArp, key, chordsA, 2, 57);
    // A soft cymbal swell opens the tune on the downbeat.
    WriteDrums(intro1, 0, 0, "c", kit);
    TVoice farChop = chopVoice;
    farChop.Channel = 1;
    farChop.Volume = 26;
    farChop.Accent = 30;
    WriteMelody(intro1, 16, "5! . . 5 . . 8 . 7 - . 5 . . 3 .", farChop, key);
    WriteEffects(intro1, 1, 24, "E93 E93 . . . . . .");
    EchoNotes(m, intro1, 1, 3, 2, 0.5, TEchoInto::Holds, 16);
    TPattern intro2(64, 4);
    // The arpeggio on the left of the stage, against the bass on the right.
    TVoice leftArp = arpVoice;
    leftArp.Channel = 2;
    WriteArpeggio(intro2, 0, 64, "0 1 2 3 2 1 0 2 0 1 2 3 4 3 2 1", leftArp, key, chordsA, 0, 57);
    TVoice softPad = padVoice;
    softPad.Volume = 22;
    WriteChordSamples(intro2, 0, 64, softPad, sawMajor, sawMinor, key, chordsA, 0, 57,
                      "x - - - - - - - - - - - - - - - x - - - - - - - - - - - - - - -");
    WriteDrumBars(intro2, 0, kit, {.First = "K...K...K...K...", .Second = "K.h.K.h.K.h.K.h.", .Last = fill});
    WriteBass(intro2, 0, Bars(offbeat, 3) + " " + rolling, bassVoice, key, chordsA, 0, bassLow);
    WriteDrums(intro2, 0, 0, "c", kit);
    for (int bar = 2; bar < 4; ++bar)
        WriteDrumsInGaps(intro2, 2, bar * 16, "..h...h...h...h.", kit);
    ScaleVolumes(m, intro2, 0.85, 0, 32);

    // The drop: the hook on the chops over the arpeggio or the pads.
    const auto drop = [&](const std::vector<TChord>& chords, const std::string& melody, const TVoice& voice,
                          const std::string& last, bool arp) {
        TPattern p(64, 4);
        beat(p, drive, last);
        WriteDrums(p, 0, 0, "C", kit);
        WriteBass(p, 0, Bars(rolling, 3) + " " + rolling2, bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, melody, voice, key);
        WriteEffects(p, 2, 0, chopFx);
        if (arp)
            WriteArpeggio(p, 0, 64, gatedArp, arpVoice, key, chords, 0, 57);
        else
            pads(p, chords, clapGated);
        hats(p);
        return p;
    };
    const TPattern a1 = drop(chordsA, hook, chopVoice, fill2, true);
    const TPattern a2 = drop(chordsA2, hook2, chopVoice, fill, false);

    // The anthem: the hook taken up by the supersaw lead in the chops' register, legato in the
    // same 3 + 3 + 2, each call slid into and the last note swelling with vibrato; the sung chop
    // answers in the last bar, stuttering. The second time the lead answers with the hook's fall
    // to the leading note.
    const std::string anthem = "5! - . 5 - . 8 - 7 - - 5 - . 3 - | 4! - . 4 - . 7 - 6 - - 4 - . 2 - | "
                               "3! - . 3 - . 6 - 5 - - 3 - . 1 -";
    const std::string anthemFx = "310 . . . . . . . . . . . . . . . | 310 . . . . . . . . . . . . . . . | "
                                 "310 . . . . . . . . . . . . . . .";
    TVoice anthemLead = leadVoice;
    anthemLead.StepRows = 1;
    anthemLead.Transpose = 0;
    anthemLead.Volume = 44;
    anthemLead.Accent = 52;
    const auto anthemDrop = [&](const std::vector<TChord>& chords, bool second, const std::string& last,
                                bool arp) {
        TPattern p(64, 4);
        beat(p, drive, last);
        WriteDrums(p, 0, 0, "C", kit);
        WriteBass(p, 0, Bars(rolling, 3) + " " + rolling2, bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, anthem, anthemLead, key);
        WriteEffects(p, 2, 16, anthemFx.substr(anthemFx.find('|') + 1));
        if (!second) {
            WriteMelody(p, 48, "2 . 3 . 5 . 7 . 8! - - - 8 - 8 8", chopVoice2, key);
            WriteEffects(p, 2, 48, ". . . . . . . . E93 E93 E92 E92 . . E91 E91");
        } else {
            WriteMelody(p, 48, "5 - - 4 - . 2 - #7,! - - - ~ ~ ~ ~", anthemLead, key);
            WriteEffects(p, 2, 56, ". . . . 0C0 0C0 0C0 0C0");
        }
        if (arp)
            WriteArpeggio(p, 0, 64, gatedArp, arpVoice, key, chords, 0, 57);
        else
            pads(p, chords, clapGated);
        hats(p);
        return p;
    };
    const TPattern a3 = anthemDrop(chordsA, false, fill2, false);
    const TPattern a4 = anthemDrop(chordsA2, true, fill, true);
    const TPattern a5 = anthemDrop(chordsA, false, fill2, true);
    const TPattern a6 = anthemDrop(chordsA2, true, fill, false);

    // Break: no kick, the pads alone and the lead's second idea in long notes, the hook's rhythm
    // echoed by the pluck; then the build with a clap roll rising.
    TPattern break1(64, 4);
    pads(break1, chordsB);
    TVoice slowLead = leadVoice;
    slowLead.StepRows = 4;
    WriteMelody(break1, 0, "3 - ~ ~ | 2 - . 1 | 5 - ~ ~ | 3 - ~ >", slowLead, key);
    TVoice echoArp = arpVoice;
    echoArp.Channel = 1;
    echoArp.Volume = 22;
    WriteArpeggio(break1, 0, 64, "2 . . 2 . . 4 . 3 - . 2 . . 1 .", echoArp, key, chordsB, 0, 57);
    WriteDrumBars(break1, 0, kit, {.First = "..h...h...h...h.", .Last = "..h...h...h.h.hh"});
    ScaleVolumes(m, break1, 0.55);
    TPattern build(64, 4);
    pads(build, chordsB2);
    WriteMelody(build, 0, "3 - ~ ~ ~ ~ 2 - | 1 - ~ ~ . 7, 1 2 | 4 - ~ ~ 3 - 2 - | /#7 - ~ ~ ~ ~ . .",
                leadVoice, key);
    WriteDrums(build, 0, 0, "S...S...S...S...S...S...S...S...S.S.S.S.S.S.S.S.SSSSSSSSRRRRRRRR", kit);
    for (int r = 0; r < 64; r += 2)
        if (build.At(r, 0).Effect == 0) build.At(r, 0).Volume = 12 + r * 3 / 4;
    WriteBass(build, 48, "1 . 1 . 1 . 1 . 1 1 1 1 8 8 8 8", bassVoice, key, chordsB2, 48, bassLow);

    // The second idea in full: a lead theme in dotted eighths over the B chords, answering the
    // hook's fall with a climb; the second time it reaches the high tonic. The lead slides into
    // its first note, shimmers on its held ones (arpeggio on the octave and fifth) and bends off.
    const std::string leadFx = "310 310 . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | "
                               ". . . . . . . . . . . . . . . . | . . 0C7 0C7 0C7 0C7 202 . . . . . . . . .";
    const auto theme = [&](const std::vector<TChord>& chords, const std::string& melody,
                           const std::string& last, bool chops) {
        TPattern p(64, 4);
        beat(p, drive, last);
        WriteDrums(p, 0, 0, "C", kit);
        WriteBass(p, 0, Bars(rolling, 3) + " " + rolling2, bassVoice, key, chords, 0, bassLow);
        WriteMelody(p, 0, melody, leadVoice, key);
        WriteEffects(p, 2, 0, leadFx);
        EchoNotes(m, p, 2, 3, 1, 0.45, TEchoInto::Rests);
        if (chops)
            WriteArpeggio(p, 0, 64, gatedArp, arpVoice, key, chords, 0, 57);
        else
            pads(p, chords, clapGated);
        hats(p);
        return p;
    };
    const TPattern b1 =
        theme(chordsB, "3' - - 2' 1' - 6 - | 7 - - 1' 2' - 5 - | 5' - - 4' 3' - 2' 1' | 2' - ~ ~ . . 7 8",
              drive, false);
    const TPattern b2 =
        theme(chordsB2, "3' - - 2' 1' - 6 - | 7 - - 1' 2' - 5' - | 6' - - 5' 4' - 3' 2' | #7 - ~ ~ ~ ~ . 5",
              fill, false);
    const TPattern b3 =
        theme(chordsB, "3' - - 2' 1' - 6 - | 7 - - 1' 2' - 5 - | 5' - - 6' 5' - 4' 3' | 1' - ~ ~ . 8 1' 2'",
              fill2, true);
    const TPattern b4 =
        theme(chordsB2, "3' - - 5' 4' - 3' 2' | 1' - - 2' 3' - 5' - | 6' - 5' - 4' - 3' - | 2' - ~ ~ ~ ~ . .",
              fill, true);

    // The close: the drums fall away bar by bar under the hook's last call, then the tonic chord
    // struck once with the crash and the lead's high tonic ringing out into the silence.
    TPattern outro1(64, 4);
    pads(outro1, chordsA, "x - - - - - - - - - - - - - - - x - - - - - - - - - - - - - - -");
    WriteMelody(outro1, 0, hook, chopVoice, key);
    WriteDrums(outro1, 0, 0, "C...K.h.K.h.K.h.K.h.K.h.K.h.K...K...K...K.....h...h...h...h...", kit);
    WriteBass(outro1, 0,
              Bars(offbeat, 2) + " 1 - - - - - - - - - - - - - - - 1 - - - - - - - . . . . . . . .",
              bassVoice, key, chordsA, 0, bassLow);
    ScaleVolumes(m, outro1, 0.85, 32);

    // A stop: the kick drops out, the chops stutter faster and faster over a swelling chord, and
    // a roll on the kick's channel throws the band back in; the longer one lets the lead climb in a
    // slide over its second half.
    const auto stutter = [&](int rows) {
        TPattern p(rows, 4);
        TVoice swell = padVoice;
        swell.Volume = 18;
        WriteChordSamples(p, 0, rows, swell, sawMajor, sawMinor, key, chordsA, 0, 57, "x");
        for (int r = 1; r < rows - 2; r += 2)
            PutEffect(p, r, 3, FxVolumeSlide, 0x10);
        WriteMelody(p, 0, "5! . . 5 . . 8 . 7 - . 5 . . 3 . 8 - - - 8 - - - 8 - 8 - 8 8 8 8", chopVoice, key);
        WriteEffects(p, 2, 0,
                     ". . . . . . . . E93 E93 . . . . . . E93 E93 E93 E93 E92 E92 E92 E92 E91 E91 "
                     "E91 E91 E91 E91 E91 E91");
        WriteBass(p, 0, "1 - - - - - - - - - - - - - - - .", bassVoice, key, chordsA, 0, bassLow);
        if (rows > 32) {
            TVoice climb = leadVoice;
            climb.StepRows = 1;
            WriteMelody(p, 32, "5, - - - - - - - - - - - - - - - 5 - - - ~ ~ ~ ~ ~ ~ ~ ~ > > > >", climb,
                        key);
            WriteEffects(p, 2, 33, "103 103 103 103 103 103 103 103 103 103 103 103 103 103 103");
            WriteDrums(p, 0, 32, "K...K...K...K...K.K.K.K.KKKKKKKK", kit);
        }
        WriteDrums(p, 0, rows - 16, "S...S...S.S.SSRR", kit);
        return p;
    };
    const TPattern stop1 = stutter(32);
    const TPattern stop2 = stutter(64);
    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro1, &intro2, &a1, &a2, &stop1, &break1, &build, &b1, &b2,
                                                &b3, &b4, &a3, &a4, &stop2, &a5, &a6, &b3, &b4, &outro1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[6].Seconds);
    if (rows < 24 || rows > 64) throw std::runtime_error("Last Lighthouse: close of 24..64 rows");
    TPattern outro2(rows, 4);
    WriteChordSamples(outro2, 0, rows, padVoice, sawMajor, sawMinor, key, progression("i i i i"), 0, 57, "x");
    WriteDrums(outro2, 0, 0, "C", kit);
    WriteBass(outro2, 0, "1", bassVoice, key, progression("i"), 0, bassLow);
    TVoice lastLead = leadVoice;
    lastLead.Fade = 0x01;
    std::string ring = "8";
    for (int r = 2; r + 2 <= 16; r += 2)
        ring += " ~";
    for (int r = 16; r + 2 <= rows; r += 2)
        ring += " >";
    WriteMelody(outro2, 0, ring, lastLead, key);
    EaseOut(m, outro2, 3, 2, 40);
    EaseOut(m, outro2, 1, 2, 40);
    Play(m, outro2);
    SetStage(m, {0x70, 0xA0, 0x60, 0xE0});
    ClosePass(m, TuneTable[6].Seconds, 1.0);
    m.TargetBytes = 117516;
    return m;
}

} // namespace qv::music
