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

    TKickSpec kickSpec;
    kickSpec.Rate = ModRate(12);
    kickSpec.StartHz = 190;
    kickSpec.EndHz = 50;
    kickSpec.AmpDecay = 0.13f;
    kickSpec.Drive = 0.7f;
    kickSpec.Seconds = 0.3;
    const uint8_t kick = AddInstrument(m, SynthKick(kickSpec), "kick - skarn/nullpoint", 60, 64);
    TSnareSpec clapSpec;
    clapSpec.Rate = ModRate(12);
    clapSpec.Clap = true;
    clapSpec.NoiseLevel = 0.95f;
    clapSpec.NoiseDecay = 0.09f;
    clapSpec.NoiseCutoff = 1100;
    clapSpec.Seconds = 0.22;
    const uint8_t clap = AddInstrument(m, SynthSnare(clapSpec), "clap", 60, 52);
    THatSpec hatSpec;
    hatSpec.Rate = ModRate(21);
    hatSpec.Seconds = 0.16;
    hatSpec.Decay = 0.05f;
    const uint8_t hat = AddInstrument(m, SynthHat(hatSpec), "offbeat hat", 60, 36);

    TToneSpec bassSpec = ModTone(48, 0);
    bassSpec.Saw = 1.0f;
    bassSpec.Filter = EFilter::LowPass;
    bassSpec.CutoffStart = 2000;
    bassSpec.CutoffEnd = 400;
    bassSpec.CutoffTime = 0.05f;
    bassSpec.Decay = 0.08f;
    bassSpec.Sustain = 0.0f;
    bassSpec.Seconds = 0.25;
    const uint8_t bass = AddInstrument(m, SynthTone(bassSpec), "offbeat bass", 48, 60);

    TToneSpec sawSpec = ModTone(60, 0);
    sawSpec.Voices = 5;
    sawSpec.DetuneCents = 34;
    sawSpec.Filter = EFilter::LowPass;
    sawSpec.CutoffStart = 3500;
    sawSpec.CutoffEnd = 3500;
    sawSpec.Attack = 0.02f;
    sawSpec.Sustain = 0.85f;
    sawSpec.Seconds = 0.4;
    sawSpec.Loop = ELoop::Crossfade;
    sawSpec.LoopSeconds = 1.0;
    const uint8_t sawMinor = AddInstrument(m, SynthChord(sawSpec, {0, 3, 7, 12}), "supersaw min", 60, 38);
    sawSpec.Seed = 4;
    const uint8_t sawMajor = AddInstrument(m, SynthChord(sawSpec, {0, 4, 7, 12}), "supersaw maj", 60, 38);
    TToneSpec leadSpec = sawSpec;
    leadSpec.Voices = 4;
    leadSpec.DetuneCents = 22;
    leadSpec.Seed = 12;
    const uint8_t lead = AddInstrument(m, SynthTone(leadSpec), "supersaw lead", 60, 46);

    TToneSpec pluckSpec = ModTone(60, 0);
    pluckSpec.Saw = 1.0f;
    pluckSpec.Square = 0.3f;
    pluckSpec.Filter = EFilter::LowPass;
    pluckSpec.CutoffStart = 5000;
    pluckSpec.CutoffEnd = 500;
    pluckSpec.CutoffTime = 0.06f;
    pluckSpec.Decay = 0.12f;
    pluckSpec.Sustain = 0.0f;
    pluckSpec.Seconds = 0.3;
    const uint8_t pluck = AddInstrument(m, SynthTone(pluckSpec), "pluck", 60, 40);

    // Vocal chops: short sung syllables gliding between two vowels.
    const auto chop = [&](int from, int to, const std::string& name, uint32_t seed) {
        TVowelSpec spec;
        spec.Rate = ModRate(0);
        spec.Frequency = MidiHz(60, ModA4);
        spec.VowelFrom = from;
        spec.VowelTo = to;
        spec.Looped = false;
        spec.Seconds = 0.45;
        spec.Attack = 0.01f;
        spec.Decay = 0.25f;
        spec.Sustain = 0.0f;
        spec.Breath = 0.2f;
        spec.Seed = seed;
        return AddInstrument(m, SynthVowel(spec), name, 60, 56);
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
