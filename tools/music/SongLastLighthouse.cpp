// Tune 7, "Last Lighthouse": trance in A minor at 138 BPM: supersaw chords, an offbeat bass, a
// plucked arpeggio and sung vowel chops.
#include "tools/music/Songs.h"

#include <initializer_list>

namespace qv::music {

TModule BuildLastLighthouse() {
    TModule m;
    m.Name = "Last Lighthouse";
    m.Speed = 6;
    m.Tempo = 138;
    const TKey key{69, Minor}; // A4

    TKickRecipe kickRecipe;
    kickRecipe.Rate = ModRate(12);
    kickRecipe.StartHz = 190;
    kickRecipe.EndHz = 50;
    kickRecipe.AmpDecay = 0.13f;
    kickRecipe.Drive = 0.7f;
    kickRecipe.Seconds = 0.3;
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "kick - skarn/nullpoint", 60, 64);
    TSnareRecipe clapRecipe;
    clapRecipe.Rate = ModRate(12);
    clapRecipe.Clap = true;
    clapRecipe.NoiseLevel = 0.95f;
    clapRecipe.NoiseDecay = 0.09f;
    clapRecipe.NoiseCutoff = 1100;
    clapRecipe.Seconds = 0.22;
    const uint8_t clap = AddInstrument(m, SynthSnare(clapRecipe), "clap", 60, 52);
    THatRecipe hatRecipe;
    hatRecipe.Rate = ModRate(21);
    hatRecipe.Seconds = 0.16;
    hatRecipe.Decay = 0.05f;
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "offbeat hat", 60, 36);

    TToneRecipe bassRecipe = ModTone(48, 0);
    bassRecipe.Saw = 1.0f;
    bassRecipe.Filter = EFilter::LowPass;
    bassRecipe.CutoffStart = 2000;
    bassRecipe.CutoffEnd = 400;
    bassRecipe.CutoffTime = 0.05f;
    bassRecipe.Decay = 0.08f;
    bassRecipe.Sustain = 0.0f;
    bassRecipe.Seconds = 0.25;
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "offbeat bass", 48, 60);

    TToneRecipe sawRecipe = ModTone(60, 0);
    sawRecipe.Voices = 5;
    sawRecipe.DetuneCents = 34;
    sawRecipe.Filter = EFilter::LowPass;
    sawRecipe.CutoffStart = 3500;
    sawRecipe.CutoffEnd = 3500;
    sawRecipe.Attack = 0.02f;
    sawRecipe.Sustain = 0.85f;
    sawRecipe.Seconds = 0.4;
    sawRecipe.Loop = ELoop::Crossfade;
    sawRecipe.LoopSeconds = 1.0;
    const uint8_t sawMinor = AddInstrument(m, SynthChord(sawRecipe, {0, 3, 7, 12}), "supersaw min", 60, 38);
    sawRecipe.Seed = 4;
    const uint8_t sawMajor = AddInstrument(m, SynthChord(sawRecipe, {0, 4, 7, 12}), "supersaw maj", 60, 38);
    TToneRecipe leadRecipe = sawRecipe;
    leadRecipe.Voices = 4;
    leadRecipe.DetuneCents = 22;
    leadRecipe.Seed = 12;
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "supersaw lead", 60, 46);

    TToneRecipe pluckRecipe = ModTone(60, 0);
    pluckRecipe.Saw = 1.0f;
    pluckRecipe.Square = 0.3f;
    pluckRecipe.Filter = EFilter::LowPass;
    pluckRecipe.CutoffStart = 5000;
    pluckRecipe.CutoffEnd = 500;
    pluckRecipe.CutoffTime = 0.06f;
    pluckRecipe.Decay = 0.12f;
    pluckRecipe.Sustain = 0.0f;
    pluckRecipe.Seconds = 0.3;
    const uint8_t pluck = AddInstrument(m, SynthTone(pluckRecipe), "pluck", 60, 40);

    // Vocal chops: short sung syllables gliding between two vowels.
    const auto chop = [&](int from, int to, const std::string& name, uint32_t seed) {
        TVowelRecipe recipe;
        recipe.Rate = ModRate(0);
        recipe.Frequency = MidiHz(60, ModA4);
        recipe.VowelFrom = from;
        recipe.VowelTo = to;
        recipe.Looped = false;
        recipe.Seconds = 0.45;
        recipe.Attack = 0.01f;
        recipe.Decay = 0.25f;
        recipe.Sustain = 0.0f;
        recipe.Breath = 0.2f;
        recipe.Seed = seed;
        return AddInstrument(m, SynthVowel(recipe), name, 60, 56);
    };
    const uint8_t chopAh = chop(0, 3, "vox ah-oh - pipa", 61);
    const uint8_t chopEe = chop(2, 0, "vox ee-ah - pipa", 62);
    TSample riser = SynthCymbal(ModRate(12), 1.8, 0.9f, 71);
    riser.Padding = true;
    const uint8_t crash = AddInstrument(m, riser, "crash", 60, 40);

    const TKit kit{{'K', {kick, 60, 64}}, {'S', {clap, 60, 52}},  {'s', {clap, 60, 26}},
                   {'h', {hat, 60, 30}},  {'C', {crash, 60, 44}}, {'R', {clap, 60, -1, FxExtended, 0x93}}};
    const TKit hats{{'h', {hat, 60, 30}}, {'H', {hat, 60, 40}}};
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i VII VI VII");
    const std::vector<TChord> chordsB = progression("VI VII III i");

    const TVoice bassVoice{1, bass, 1, 56};
    const TVoice chopVoice{2, chopAh, 1, 50};
    TVoice chopVoice2 = chopVoice;
    chopVoice2.Instrument = chopEe;
    const TVoice leadVoice{2, lead, 4, 46, 56, 30, 0x35, 0x28, 0x03, -12};
    const TVoice padVoice{3, sawMajor, 1, 36};
    const TVoice arpVoice{3, pluck, 1, 34};
    const int bassLow = 41;
    const std::string four = "K...K...K...K...";
    const std::string drive = "K.h.K.h.K.h.K.h.";
    const std::string fill = "K.h.K.h.K.S.SSRR";
    const std::string offbeat = ". . 1 . . . 1 . . . 1 . . . 1 .";
    const std::string rolling = ". 1 1 . . 1 1 . . 1 1 . . 1 8 .";

    // Kick and clap share the drum channel with the hats, the clap on the backbeat of the kick.
    const auto beat = [&](TPattern& p, const std::string& bar, const std::string& last) {
        for (int b = 0; b < 4; ++b)
            WriteDrums(p, 0, b * 16, b == 3 ? last : bar, kit);
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, sawMajor, sawMinor, key, chords, 0, 57);
    };
    const std::string chopsA = "5 . . 5 . . 3 . 1 . 3 . . 5 . . | 4 . . 4 . . 2 . 7, . 2 . . 4 . . | "
                               "3 . . 3 . . 1 . 6, . 1 . . 3 . . | 4 . . 4 . . 5 . 7 . 5 . . 4 . .";

    TPattern intro1(64, 4);
    pads(intro1, chordsA);
    intro1.At(0, 3).Volume = 16;
    for (int r = 4; r < 40; r += 4)
        PutEffect(intro1, r, 3, FxVolumeSlide, 0x10);
    beat(intro1, four, "K...K...K.K.KKKK");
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
    for (int b = 0; b < 4; ++b)
        WriteDrums(break1, 0, b * 16, "..h...h...h...h.", hats);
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
    const TPattern b1 = theme("8 - ~ ~ | 7 - ~ ~ | 5 - 7 - | 8 - ~ ~", drive);
    const TPattern b2 = theme("8 - ~ ~ | 9 - ~ ~ | 3' - 2' - | 8 - > >", fill);

    TPattern outro(32, 4);
    WriteChordSamples(outro, 0, 32, padVoice, sawMajor, sawMinor, key, progression("i i"), 0, 57);
    WriteDrums(outro, 0, 0, four + four, kit);
    WriteMelody(outro, 0, "5 . . 5 . . 3 . 1 . . . . . . .", chopVoice, key);
    SlideVolume(outro, 3, 4, 30, 0x01);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &a1, &a2, &a1, &a3, &break1, &build, &b1, &b2, &b1, &b2, &a1, &a2, &outro})
        Play(m, *p);
    m.TargetBytes = 117516;
    return m;
}

} // namespace qv::music
