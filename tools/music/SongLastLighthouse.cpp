// Tune 7, "Last Lighthouse": trance in A minor at 138 BPM: supersaw chords, an offbeat bass, a
// plucked arpeggio and sung vowel chops.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Clap, Hat, Bass, SawMinor, SawMajor, Lead, Pluck, ChopAh, ChopEe, Crash;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.3, .StartHz = 190, .EndHz = 50, .AmpDecay = 0.13f, .Drive = 0.7f};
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

    TToneRecipe sawRecipe{.Rate = ModRate(0),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.4,
                          .Voices = 5,
                          .DetuneCents = 34,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 3500,
                          .CutoffEnd = 3500,
                          .Attack = 0.02f,
                          .Sustain = 0.85f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 1.0};
    const uint8_t sawMinor = AddInstrument(m, SynthChord(sawRecipe, {0, 3, 7, 12}), "supersaw min", 60, 38);
    sawRecipe.Seed = 4;
    const uint8_t sawMajor = AddInstrument(m, SynthChord(sawRecipe, {0, 4, 7, 12}), "supersaw maj", 60, 38);
    TToneRecipe leadRecipe = sawRecipe;
    leadRecipe.Voices = 4;
    leadRecipe.DetuneCents = 22;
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
    const uint8_t crash = AddInstrument(m, riser, "crash", 60, 40);
    return {kick, clap, hat, bass, sawMinor, sawMajor, lead, pluck, chopAh, chopEe, crash};
}

} // namespace

TModule BuildLastLighthouse() {
    TModule m;
    m.Name = "Last Lighthouse";
    m.Speed = 6;
    m.Tempo = 138;
    const TKey key{69, Minor}; // A4
    const auto [kick, clap, hat, bass, sawMinor, sawMajor, lead, pluck, chopAh, chopEe, crash] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .Snare = clap,
                              .SnareVolume = 52,
                              .GhostSnareVolume = 26,
                              .Hat = hat,
                              .HatVolume = 30},
                             {{'C', {.Instrument = crash, .Note = 60, .Volume = 44}}});
    const TKit hats = MakeKit({.Hat = hat, .HatVolume = 30, .AccentHatVolume = 40});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i VII VI VII");
    const std::vector<TChord> chordsB = progression("VI VII III i");

    const TVoice bassVoice{.Channel = 1, .Instrument = bass, .StepRows = 1, .Volume = 56};
    const TVoice chopVoice{.Channel = 2, .Instrument = chopAh, .StepRows = 1, .Volume = 50};
    TVoice chopVoice2 = chopVoice;
    chopVoice2.Instrument = chopEe;
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 4,
                           .Volume = 46,
                           .Accent = 56,
                           .Soft = 30,
                           .Vibrato = 0x35,
                           .Porta = 0x28,
                           .Fade = 0x03,
                           .Transpose = -12};
    const TVoice padVoice{.Channel = 3, .Instrument = sawMajor, .StepRows = 1, .Volume = 36};
    const TVoice arpVoice{.Channel = 3, .Instrument = pluck, .StepRows = 1, .Volume = 34};
    const int bassLow = 41;
    const std::string four = "K...K...K...K...";
    const std::string drive = "K.h.K.h.K.h.K.h.";
    const std::string fill = "K.h.K.h.K.S.SSRR";
    const std::string offbeat = ". . 1 . . . 1 . . . 1 . . . 1 .";
    const std::string rolling = ". 1 1 . . 1 1 . . 1 1 . . 1 8 .";

    // Kick and clap share the drum channel with the hats, the clap on the backbeat of the kick.
    const auto beat = [&](TPattern& p, const std::string& bar, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = bar, .Last = last});
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, sawMajor, sawMinor, key, chords, 0, 57);
    };
    const std::string chopsA = "5 . . 5 . . 3 . 1 . 3 . . 5 . . | 4 . . 4 . . 2 . 7, . 2 . . 4 . . | "
                               "3 . . 3 . . 1 . 6, . 1 . . 3 . . | 4 . . 4 . . 5 . 7 . 5 . . 4 . .";

    // Intro: a soft four-to-the-floor after the downbeat's kick, the pad swelling in over it.
    TPattern intro1(64, 4);
    beat(intro1, four, "K...K...K.K.KKKK");
    ScaleVolumes(m, intro1, 0.5, 1, 48);
    pads(intro1, chordsA);
    // The pad fades in from a row after the downbeat, which sets the stage.
    std::swap(intro1.At(0, 3), intro1.At(1, 3));
    intro1.At(1, 3).Volume = 16;
    for (int r = 4; r < 40; r += 4)
        PutEffect(intro1, r, 3, FxVolumeSlide, 0x10);
    TPattern intro2(64, 4);
    WriteArpeggio(intro2, 0, 64, "0 1 2 3 2 1 0 2", arpVoice, key, chordsA, 0, 57);
    beat(intro2, drive, fill);
    WriteBass(intro2, 0, Bars(offbeat), bassVoice, key, chordsA, 0, bassLow);

    const auto drop = [&](const std::vector<TChord>& chords, const std::string& last, bool chops, bool arp) {
        TPattern p(64, 4);
        beat(p, drive, last);
        WriteDrums(p, 0, 0, "C", kit);
        WriteBass(p, 0, Bars(rolling), bassVoice, key, chords, 0, bassLow);
        if (chops) WriteMelody(p, 0, chopsA, chopVoice, key);
        if (arp)
            WriteArpeggio(p, 0, 64, "0 1 2 3 2 1 0 2", arpVoice, key, chords, 0, 57);
        else
            pads(p, chords);
        return p;
    };
    const TPattern a1 = drop(chordsA, drive, true, true);
    const TPattern a2 = drop(chordsA, fill, true, false);
    TPattern a3 = drop(chordsA, fill, false, true);
    WriteMelody(a3, 0, chopsA, chopVoice2, key);

    // Break: no kick, the supersaws alone, the lead enters; then the build with a clap roll.
    TPattern break1(64, 4);
    pads(break1, chordsB);
    WriteMelody(break1, 0, "3 - ~ ~ | 2 - ~ ~ | 5 - ~ ~ | 3 - ~ ~", leadVoice, key);
    WriteDrumBars(break1, 0, hats, {.First = "..h...h...h...h."});
    ScaleVolumes(m, break1, 0.55);
    TPattern build(64, 4);
    pads(build, chordsB);
    WriteMelody(build, 0, "3 - ~ ~ | 2 - ~ ~ | 5 - 4 - | /5 - ~ ~", leadVoice, key);
    WriteDrums(build, 0, 0, "S...S...S...S...S...S...S...S...S.S.S.S.S.S.S.S.SSSSSSSSRRRRRRRR", kit);
    for (int r = 0; r < 64; r += 2)
        if (build.At(r, 0).Effect == 0) build.At(r, 0).Volume = 12 + r * 3 / 4;

    const auto theme = [&](const std::string& melody, const std::string& last) {
        TPattern p(64, 4);
        beat(p, drive, last);
        WriteDrums(p, 0, 0, "C", kit);
        WriteBass(p, 0, Bars(rolling), bassVoice, key, chordsB, 0, bassLow);
        WriteMelody(p, 0, melody, leadVoice, key);
        pads(p, chordsB);
        return p;
    };
    // The B theme in eighths: a climbing call over VI and VII, an answer up to the fifth over III,
    // home on the tonic; the second time it reaches the high tonic.
    TVoice runLead = leadVoice;
    runLead.StepRows = 2;
    const auto themeRun = [&](const std::string& melody, const std::string& last) {
        TPattern p = theme("1", last);
        for (int r = 0; r < 64; ++r)
            p.At(r, 2) = TCell{};
        WriteMelody(p, 0, melody, runLead, key);
        return p;
    };
    const TPattern b1 =
        themeRun("3' - 2' 1' - 6 8 - | 2' - 7 5 - 7 2' - | 3' - 5' - 4' 3' 2' - | 1' - ~ ~ 7 1' 3' -", drive);
    const TPattern b2 =
        themeRun("3' - 2' 1' - 6 8 - | 2' - 7 5 - 7 4' - | 5' - 4' 3' 2' - 3' 5' | 8' - ~ ~ ~ ~ > >", fill);

    // The drop, the break and the B theme twice; the A drop once more, a second break into the B
    // theme, then the close: the chops over the tonic, the lead's long high tonic ringing over the
    // rows the play length leaves.
    for (const TPattern* p :
         std::initializer_list<const TPattern*>{&intro1, &intro2, &a1, &a2, &a1, &a3, &break1, &build, &b1,
                                                &b2, &b1, &b2, &a1, &a2, &break1, &build, &b1, &b2})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[6].Seconds);
    if (rows < 24 || rows > 64) throw std::runtime_error("Last Lighthouse: close of 24..64 rows");
    TPattern outro(rows, 4);
    WriteChordSamples(outro, 0, rows, padVoice, sawMajor, sawMinor, key, progression("i i i i"), 0, 57);
    WriteDrums(outro, 0, 0, "C...K...K...K...K", kit);
    WriteMelody(outro, 0, "5 . . 5 . . 3 . 1 . . . . . . .", chopVoice, key);
    std::string hold = "8";
    for (int r = 20; r + 4 <= rows; r += 4)
        hold += " ~";
    WriteMelody(outro, 16, hold, leadVoice, key);
    EaseOut(m, outro, 3, 8, 16);
    EaseOut(m, outro, 2, 24, 12);
    Play(m, outro);
    SetStage(m, {0x70, 0xA0, 0x60, 0xE0});
    m.TargetBytes = 117516;
    return m;
}

} // namespace qv::music
