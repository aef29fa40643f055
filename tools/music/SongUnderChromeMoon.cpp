// Tune 9, "Under Chrome Moon": dark acid electro in B Phrygian at 124 BPM (four ticks a row): it
// opens on the resonant sliding bass alone, then hard drums, gliding minor stabs and a cold lead
// that shimmers and echoes; the hats run between the stabs on their own channel. Midway a
// breakdown closes the acid's filter and a build opens it again into a drop, where the hook comes
// back over parallel stabs, then as a sequence, then in call and answer with the acid line.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // Ten bytes matched by position alone, first in the return list of AddInstruments, then in the
    // unpacking in BuildUnderChromeMoon. A new sample has to be entered at the same place in all
    // three, or parts silently trade sounds.
    uint8_t Kick, Snare, Hat, Acid, StabMinor, StabMajor, PadMinor, PadMajor, Lead, Cymbal;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{
        .Rate = ModRate(12), .Seconds = 0.35, .StartHz = 230, .EndHz = 42, .AmpDecay = 0.16f, .Drive = 0.9f};
    TSample kickSample = SynthKick(kickRecipe);
    kickSample.Padding = true;
    const uint8_t kick = AddInstrument(m, kickSample, "hard kick - vixennes", 60, 64);
    const TSnareRecipe snareRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.3,
                                   .ToneHz = 210,
                                   .NoiseDecay = 0.13f,
                                   .NoiseLevel = 0.8f,
                                   .Clap = true};
    const uint8_t snare = AddInstrument(m, SynthSnare(snareRecipe), "chrome snare", 60, 54);
    // Less of the metallic cluster than a hard electro hat would have: a tick, not a clang.
    const THatRecipe hatRecipe{
        .Rate = ModRate(21), .Seconds = 0.06, .Decay = 0.016f, .Metal = 0.35f, .Cutoff = 8500};
    const uint8_t hat = AddInstrument(m, SynthHat(hatRecipe), "metal hat", 60, 30);

    const TToneRecipe acidRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.5,
                                 .Saw = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 3000,
                                 .CutoffEnd = 350,
                                 .CutoffTime = 0.14f,
                                 .Resonance = 0.85f,
                                 .Drive = 0.4f,
                                 .Decay = 0.25f,
                                 .Sustain = 0.3f,
                                 .Loop = TLoop::Cycle};
    // The bodies of the acid line and of the narrow-pulse lead carry an offset that fades with their
    // envelopes; taken out so the mix stays centred.
    TSample acidSample = SynthTone(acidRecipe);
    RemoveBodyOffset(acidSample, acidRecipe.Rate / acidRecipe.Frequency);
    const uint8_t acid = AddInstrument(m, acidSample, "acid line", 48, 34);

    // Stabs and pads at twice the rate of the bass and lead: their chrome is above 4 kHz.
    TToneRecipe stabRecipe{.Rate = ModRate(12),
                           .Frequency = MidiHz(60, ModA4),
                           .Seconds = 0.45,
                           .Voices = 3,
                           .DetuneCents = 18,
                           .Filter = TFilter::LowPass,
                           .CutoffStart = 7500,
                           .CutoffEnd = 900,
                           .CutoffTime = 0.08f,
                           .Decay = 0.2f,
                           .Sustain = 0.0f};
    const uint8_t stabMinor = AddInstrument(m, SynthChord(stabRecipe, {0, 3, 7}), "stab min", 60, 44);
    stabRecipe.Seed = 14;
    const uint8_t stabMajor = AddInstrument(m, SynthChord(stabRecipe, {0, 4, 7}), "stab maj", 60, 44);

    TToneRecipe padRecipe{.Rate = ModRate(12),
                          .Frequency = MidiHz(60, ModA4),
                          .Seconds = 0.8,
                          .Voices = 4,
                          .DetuneCents = 26,
                          .DriftCents = 6,
                          .Filter = TFilter::LowPass,
                          .CutoffStart = 1400,
                          .CutoffEnd = 1400,
                          .Resonance = 0.4f,
                          .Attack = 0.5f,
                          .Sustain = 0.9f,
                          .Loop = TLoop::Crossfade,
                          .LoopSeconds = 1.6};
    const uint8_t padMinor = AddInstrument(m, SynthChord(padRecipe, {0, 3, 7, 12}), "moon pad min", 60, 40);
    padRecipe.Seed = 15;
    const uint8_t padMajor = AddInstrument(m, SynthChord(padRecipe, {0, 4, 7, 12}), "moon pad maj", 60, 40);

    const TToneRecipe leadRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(60, ModA4),
                                 .Seconds = 0.3,
                                 .Saw = 0,
                                 .Square = 1.0f,
                                 .PulseWidth = 0.2f,
                                 .Voices = 2,
                                 .DetuneCents = 12,
                                 .DriftCents = 3,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 2600,
                                 .CutoffEnd = 2600,
                                 .Attack = 0.01f,
                                 .Sustain = 0.8f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.5};
    TSample leadSample = SynthTone(leadRecipe);
    RemoveBodyOffset(leadSample, leadRecipe.Rate / leadRecipe.Frequency);
    const uint8_t lead = AddInstrument(m, leadSample, "cold lead", 60, 46);
    TSample crash = SynthCymbal(ModRate(12), 1.5, 0.6f, 91);
    crash.Padding = true;
    // Its own volume is the soft stroke the intro opens with; the crashes in the music are louder.
    const uint8_t cymbal = AddInstrument(m, crash, "crash", 60, 34);
    return {kick, snare, hat, acid, stabMinor, stabMajor, padMinor, padMajor, lead, cymbal};
}

} // namespace

TModule BuildUnderChromeMoon() {
    TModule m;
    m.Name = "Under Chrome Moon";
    m.Speed = 4;
    m.Tempo = 83;
    const TKey key{59, Phrygian}; // B3
    const auto [kick, snare, hat, acid, stabMinor, stabMajor, padMinor, padMajor, lead, cymbal] =
        AddInstruments(m);

    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 64,
                              .GhostKickVolume = 40,
                              .Snare = snare,
                              .SnareVolume = 54,
                              .GhostSnareVolume = 20,
                              .Hat = hat,
                              .HatVolume = 24,
                              .AccentHatVolume = 40},
                             {{'C', {.Instrument = cymbal, .Note = 60, .Volume = 44}},
                              {'c', {.Instrument = cymbal, .Note = 60, .Volume = -1}}});
    const auto progression = [&](std::string_view text) { return ParseProgression(text, key.Scale); };
    const std::vector<TChord> chordsA = progression("i II i i");
    const std::vector<TChord> chordsB = progression("VI vii i i");
    const std::vector<TChord> chordsC = progression("iv VI II i");

    const TVoice acidVoice{.Channel = 1,
                           .Instrument = acid,
                           .StepRows = 1,
                           .Volume = 48,
                           .Accent = 62,
                           .Soft = 30,
                           .Vibrato = 0x34,
                           .Porta = 0x60};
    const TVoice leadVoice{.Channel = 2,
                           .Instrument = lead,
                           .StepRows = 2,
                           .Volume = 44,
                           .Accent = 54,
                           .Soft = 30,
                           .Vibrato = 0x36,
                           .Porta = 0x18,
                           .Fade = 0x03};
    const TVoice stabVoice{.Channel = 2, .Instrument = stabMajor, .StepRows = 1, .Volume = 48};
    const TVoice padVoice{.Channel = 3, .Instrument = padMajor, .StepRows = 1, .Volume = 38};
    TVoice hookVoice = leadVoice;
    hookVoice.StepRows = 1;
    const int bassLow = 36;
    const std::string acid1 = "1! 1 8 1 /8 1 3 1 1! 8 1 /5 1 8 /7 1";
    const std::string acid2 = "1! . 1 8! . 1 /3 . 1 1 8 . /7! 5 1 .";
    const std::string acid3 = "1! . 8 1 . 1 /3 . 1! 8 . 1 /5 . 7 p";
    // Two more bars for the later sections: octave jumps on the offbeats, and a run that climbs
    // the chord in slides; and the acid's answer to the lead, high and accented.
    const std::string acid4 = "1! 8 . 1 /8! . 1 3 . 1 8 /7 . 5! 3 1";
    const std::string acid5 = "1! 1 8 . 1! 3 /5 8 . 1 /8! 7 5 /3 1 p";
    const std::string acidAnswer = "8! . 8 /3 . 8! /5 . 7! 5 /8 . 3 5! /7 8";
    // The drum channel: kick, snare and ghosts; the hats run on the stabs' channel between them.
    const std::string beat = "K...S..kK...S...";
    const std::string beat2 = "K...S..kK.k.S..k";
    const std::string fill = "K...S..KS.SSSRRR";
    const std::string fill2 = "K...S..kK.k.S.SS";
    const std::string gapHats = "h.hHh.hHh.hHh.hH";
    // Three rhythms for the stabs, and the glides (3xx) they take into a new chord.
    const std::string stabsA = "x . . x . . x . . . x . . x . .";
    const std::string stabsB = "x . x . . x . . x . x . . . x .";
    const std::string stabsC = "x . . . x . . x . . x . x . . .";

    const auto drums = [&](TPattern& p, const std::string& last) {
        WriteDrumBars(p, 0, kit, {.First = beat, .Second = beat2, .Last = last});
    };
    const auto hats = [&](TPattern& p, int channel, int fromBar = 0) {
        for (int bar = fromBar; bar < 4; ++bar)
            WriteDrumsInGaps(p, channel, bar * 16, gapHats, kit);
    };
    const auto acidLine = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteBass(p, 0, acid1 + " " + acid2 + " " + acid1 + " " + acid3, acidVoice, key, chords, 0, bassLow);
    };
    const auto acidBars = [&](TPattern& p, const std::vector<TChord>& chords,
                              const std::initializer_list<std::string_view> bars) {
        std::string line;
        for (std::string_view bar : bars)
            line += std::string(line.empty() ? "" : " ") + std::string(bar);
        WriteBass(p, 0, line, acidVoice, key, chords, 0, bassLow);
    };
    // The acid's filter turned by hand: each note not sliding starts `offset` pages into the sample
    // (9xx), past the opening of its swept filter, so it sounds closed and soft; the offset steps
    // from `from` to `to` over the rows, opening (or closing) the line.
    const auto acidFilter = [&](TPattern& p, int fromRow, int toRow, int from, int to) {
        for (int r = fromRow; r < toRow; ++r) {
            TCell& c = p.At(r, 1);
            if (c.Note < 0 || c.HasEffect()) continue;
            const int offset = from + (to - from) * (r - fromRow) / std::max(1, toRow - fromRow - 1);
            if (offset <= 0) continue;
            c.Effect = FxSampleOffset;
            c.Param = static_cast<uint8_t>(offset);
            c.Volume = -1;
        }
    };
    const auto pads = [&](TPattern& p, const std::vector<TChord>& chords) {
        WriteChordSamples(p, 0, 64, padVoice, padMajor, padMinor, key, chords, 0, 54);
    };
    // Stabs on a channel: each chord change glides from the last root (3xx), each stab echoes once.
    const auto stabLine = [&](TPattern& p, int channel, const std::vector<TChord>& chords,
                              const std::string& rhythm, bool glide) {
        TVoice v = stabVoice;
        v.Channel = channel;
        WriteChordSamples(p, 0, 64, v, stabMajor, stabMinor, key, chords, 0, 54,
                          rhythm + " " + rhythm + " " + rhythm + " " + rhythm);
        if (glide)
            for (int r = 16; r < 64; r += 16)
                if (p.At(r, channel).Note >= 0 && !(chords[r].Root == chords[r - 1].Root)) {
                    p.At(r, channel).Effect = FxTonePorta;
                    p.At(r, channel).Param = 0x40;
                    p.At(r, channel).Volume = -1;
                }
        EchoNotes(m, p, channel, 2, 1, 0.4, TEchoInto::Holds);
    };

    // The hook: a dotted rise from the fifth to the Phrygian flat second above the octave, falling
    // back to the fifth; then the same call reaching higher and coming home to the tonic. Its second
    // statement strikes the fifth and the flat second twice, and falls further.
    const std::string hook = "5! - - 6 - - 5 - 2' - - - 1' - 7 - | 5 - - - ~ ~ ~ ~ . . . . 3 - 4 - | "
                             "5! - - 6 - - 5 - 2' - - - 3' - 2' - | 1' - - - ~ ~ ~ ~ ~ ~ > > . . . .";
    const std::string hook2 = "5! - 5 6 - - 5 - 2' - - 2' 1' - 7 - | 5 - - - ~ ~ ~ ~ . . 8 - 7 - 6 - | "
                              "5! - - 6 - - 8 - 7 - 6 - 5 - 4 - | 2 - - - 1 - - - ~ ~ ~ ~ . . 5, 7,";
    // Its tracker touches: a slide up into the flat second, a minor shimmer (037) on the held
    // fifth, a bend down off the high tonic and a retriggered stutter on the last notes.
    const std::string hookFx =
        ". . . . . . . . 310 310 . . . . . . | . . . . 037 037 037 037 . . . . . . . . | "
        ". . . . . . . . 310 310 . . . . . . | . . . . 446 446 446 446 202 202 . . . . . .";
    const std::string hook2Fx =
        ". . . . . . . . 310 310 . . . . . . | . . . . 037 037 037 037 . . . . . . . . | "
        ". . . . . . . . . . . . . . . . | . . . . 446 446 446 446 . . . . E92 . E92 .";
    // The second idea: long tied notes against the stabs, answering from above.
    const std::string second = "3' - - - - - 2' - - - 1' - 7 - 6 - | 7 - - - ~ ~ ~ ~ . . 6 7 1' - 2' - | "
                               "3' - - - ~ ~ 2' 1' - - 7 - - - 5 - | 5 - - - ~ ~ ~ ~ ~ ~ > > . . . .";
    const std::string secondFx =
        "310 310 . . . . 201 201 . . . . . . . . | . . . . 0C0 0C0 0C0 0C0 . . . . . . . . | "
        ". . . . . . . . . . . . . . . . | . . . . 037 037 037 037 . . . . . . . .";
    const std::string third = "4 - . 5 . 6 - - 6 - 5 - 3 - - - | 6 - . 5 . 3 - - 2 - - - ~ ~ . . | "
                              "2 - . 3 . 4 - - 6 - 5 - 4 - 2 - | 1 - - - ~ ~ ~ ~ ~ ~ > > > > . .";
    // The third idea's call, answered by the stabs' own figure an octave below.
    const std::string thirdCall = "4 - . 5 . 6 - - 6 - 5 - 3 - - - | . . . . . . . . . . . . . . . . | "
                                  "2 - . 3 . 4 - - 6 - 5 - 4 - 2 - | . . . . . . . . . . . . . . . .";

    // Intro: the acid line alone from the first row, creeping up from afar under a cymbal; the
    // pads swell in behind it in the second half and the kick's ghosts announce the drums.
    TPattern intro1(64, 4);
    WriteDrums(intro1, 0, 0, "c", kit);
    TVoice farAcid = acidVoice;
    farAcid.Volume = 24;
    farAcid.Accent = 28;
    farAcid.Soft = 12;
    WriteBass(intro1, 1, acid1.substr(3) + " " + acid2 + " " + acid1 + " " + acid3, farAcid, key, chordsA, 1,
              bassLow);
    TVoice swell = padVoice;
    swell.Volume = 14;
    WriteChordSamples(intro1, 32, 32, swell, padMajor, padMinor, key, chordsA, 32, 54);
    for (int r = 33; r < 60; r += 2)
        PutEffect(intro1, r, 3, FxVolumeSlide, 0x10);
    WriteDrums(intro1, 0, 48, "k.......k...k.kk", kit);
    hats(intro1, 2, 3);
    TPattern intro2(64, 4);
    TVoice nearAcid = acidVoice;
    nearAcid.Volume = 38;
    nearAcid.Accent = 50;
    WriteBass(intro2, 0, acid1 + " " + acid2 + " " + acid1 + " " + acid3, nearAcid, key, chordsA, 0, bassLow);
    WriteDrumBars(intro2, 0, kit, {.First = "K...K...K...K...", .Second = "K...K...K...K.kk", .Last = fill});
    pads(intro2, chordsA);
    hats(intro2, 2, 1);
    ScaleVolumes(m, intro2, 0.8, 0, 32);

    // The stab sections: stabs and hats on the lead's channel over the pads.
    const auto stabPart = [&](const std::vector<TChord>& chords, const std::string& rhythm,
                              const std::string& last, bool glide) {
        TPattern p(64, 4);
        drums(p, last);
        WriteDrums(p, 0, 0, "C", kit);
        acidLine(p, chords);
        pads(p, chords);
        stabLine(p, 2, chords, rhythm, glide);
        hats(p, 2);
        return p;
    };
    // The lead sections: the lead over stabs that give up the pads' channel, with the hats between.
    const auto leadPart = [&](const std::vector<TChord>& chords, const std::string& melody,
                              const std::string& fx, const std::string& rhythm, const std::string& last) {
        TPattern p(64, 4);
        drums(p, last);
        acidLine(p, chords);
        WriteMelody(p, 0, melody, hookVoice, key);
        WriteEffects(p, 2, 0, fx);
        EchoNotes(m, p, 2, 3, 2, 0.45, TEchoInto::Rests);
        stabLine(p, 3, chords, rhythm, false);
        hats(p, 3);
        return p;
    };
    const TPattern s1 = stabPart(chordsA, stabsA, beat2, false);
    const TPattern s2 = stabPart(chordsB, stabsB, fill, true);
    // A section's acid line rewritten on other bars.
    const auto newAcid = [&](TPattern p, const std::vector<TChord>& chords,
                             const std::initializer_list<std::string_view> bars) {
        for (int r = 0; r < p.Rows; ++r)
            p.At(r, 1) = TCell{};
        acidBars(p, chords, bars);
        return p;
    };
    const TPattern s3 =
        newAcid(stabPart(chordsC, stabsC, fill2, true), chordsC, {acid5, acid2, acid4, acid3});
    const TPattern h1 = leadPart(chordsA, hook, hookFx, stabsA, fill2);
    const TPattern h2 = leadPart(chordsA, hook2, hook2Fx, stabsB, fill);
    const TPattern b1 = leadPart(chordsB, second, secondFx, stabsC, fill2);
    // The second idea's second time climbs on to the tonic over the acid's jumping bars.
    const std::string secondHigh = "3' - - - - - 2' - - - 1' - 7 - 6 - | 7 - - - ~ ~ ~ ~ . . 6 7 1' - 2' - | "
                                   "3' - - - ~ ~ 4' 3' - - 2' - 1' - 7 - | 1' - - - ~ ~ ~ ~ ~ ~ > > . . . .";
    const TPattern b2 =
        newAcid(leadPart(chordsB, secondHigh, secondFx, stabsA, fill), chordsB, {acid4, acid2, acid5, acid3});
    const TPattern c1 = leadPart(chordsC, third, ". . . . . 310 310", stabsB, fill2);
    // The call and answer over the third idea: the stabs' root melody in the lead's rests.
    TPattern c2 = leadPart(chordsC, thirdCall, ". . . . . 310 310", stabsA, fill);
    {
        TVoice answer = stabVoice;
        answer.Channel = 3;
        answer.Instrument = stabMinor;
        answer.StepRows = 2;
        for (int bar : {1, 3}) {
            for (int r = bar * 16; r < bar * 16 + 16; ++r)
                c2.At(r, 3) = TCell{};
            WriteMelody(c2, bar * 16, bar == 1 ? "6, - 5, 4, - 3, 2, -" : "4, - 5, 6, - 5, 1 -", answer, key);
            WriteEffects(c2, 3, bar * 16 + 14, "201 201");
        }
        EchoNotes(m, c2, 3, 2, 1, 0.4, TEchoInto::Holds, 16);
    }

    // A stop: the drums and the stabs drop out, the acid line slides on alone while the lead throws
    // two fragments of the hook into the space and lets them echo.
    TPattern stop(32, 4);
    WriteBass(stop, 0, acid2 + " " + acid3, acidVoice, key, chordsB, 0, bassLow);
    WriteMelody(stop, 0, "5! - - 6 - - 5 - . . . . . . . . 2' - - - 1' - 7 - . . . . . . . .", hookVoice,
                key);
    WriteEffects(stop, 2, 0, ". . . . . . . . 202 202 . . . . . . 310 310 . . . . . . 203 203");
    EchoNotes(m, stop, 2, 3, 3, 0.5, TEchoInto::Rests);
    WriteDrums(stop, 0, 0, "C", kit);
    WriteDrums(stop, 0, 24, "S...SSRR", kit);
    WriteDrumsInGaps(stop, 3, 0, "h...h...h...h...h...h...h.h.h.h.", kit);
    ScaleVolumes(m, stop, 0.6);

    // Breakdown: the drums drop out and the acid line's filter closes (9xx further into its sweep),
    // the pad under it, while the lead throws the hook's fragments into an echo.
    TPattern break1(64, 4);
    acidBars(break1, chordsB, {acid2, acid3, acid2, acid4});
    acidFilter(break1, 0, 64, 4, 7);
    pads(break1, chordsB);
    WriteMelody(break1, 0,
                "5 - - 6 - - 5 - . . . . . . . . | . . . . . . . . 2' - - - 1' - 7 - | "
                "5 - - - ~ ~ ~ ~ ~ ~ ~ ~ > > > > | . . . . . . . . . . . . . . . .",
                hookVoice, key);
    EchoNotes(m, break1, 2, 4, 3, 0.55, TEchoInto::Rests);
    ScaleVolumes(m, break1, 0.5);
    // The build: the filter opens again bar by bar over the kick on the beats, the snare coming in
    // on the backbeat, then in eighths, sixteenths and a roll, louder all the way; the hats in the
    // third bar. It lands on the drop with the crash.
    TPattern build(64, 4);
    acidBars(build, chordsA, {acid1, acid2, acid1, acid5});
    acidFilter(build, 0, 56, 7, 1);
    pads(build, chordsA);
    WriteDrumBars(build, 0, kit,
                  {.First = "K...K...K...K...", .Second = "K...K...K...K.K.", .Last = "S.S.S.S.SSSSRRRR"});
    WriteDrums(build, 0, 32, "K...S...K...S...", kit);
    hats(build, 2, 2);
    ScaleVolumes(m, build, 0.6, 0, 32);
    ScaleVolumes(m, build, 0.85, 32);
    for (int r = 32; r < 64; r += 2)
        if (build.At(r, 0).Note >= 0 && build.At(r, 0).Volume >= 0)
            build.At(r, 0).Volume = std::min(64, 30 + (r - 32));
    // Over the last bar a riser in place of the hats: the crash struck every eighth, a whole tone
    // higher and louder each time.
    for (int k = 0; k < 8; ++k) {
        const int r = 48 + 2 * k;
        build.At(r, 2) = TCell{.Note = 56 + 2 * k, .Instrument = cymbal, .Volume = 16 + 4 * k};
        build.At(r + 1, 2) = TCell{};
    }

    // The drop: the hook with its every note doubled by the minor stab an octave below, parallel
    // chords under the lead, and the acid line on its new bars.
    TPattern h3(64, 4);
    drums(h3, fill);
    WriteDrums(h3, 0, 0, "C", kit);
    acidBars(h3, chordsA, {acid1, acid4, acid1, acid5});
    WriteMelody(h3, 0, hook, hookVoice, key);
    WriteEffects(h3, 2, 0, hookFx);
    {
        TVoice parallel = stabVoice;
        parallel.Channel = 3;
        parallel.Instrument = stabMinor;
        parallel.Volume = 36;
        parallel.Transpose = -12;
        WriteMelody(h3, 0,
                    "5 . . 6 . . 5 . 2' . . . 1' . 7 . | 5 . . . . . . . . . . . 3 . 4 . | "
                    "5 . . 6 . . 5 . 2' . . . 3' . 2' . | 1' . . . . . . . . . . . . . . .",
                    parallel, key);
        EchoNotes(m, h3, 3, 2, 1, 0.4, TEchoInto::Rests);
        hats(h3, 3);
    }
    // The hook as a sequence: its opening cell twice in a bar, the second time a step higher each
    // time, stuttering (E9x) into the held notes, over the acid's jumping bars.
    TPattern h4(64, 4);
    drums(h4, fill2);
    acidBars(h4, chordsA, {acid4, acid2, acid4, acid3});
    WriteMelody(h4, 0,
                "5! - 6 5 2' - 1' 7 5! - 6 5 3' - 2' 1' | 5 - - - ~ ~ ~ ~ . . 3 - 4 - 5 - | "
                "5! - 6 5 2' - 1' 7 5! - 6 5 4' - 3' 2' | 1' - - - ~ ~ ~ ~ 7 - 6 - 5 - - -",
                hookVoice, key);
    WriteEffects(h4, 2, 0,
                 ". . . . . . . . . . . . . . . . | E93 . . . 037 037 037 037 . . . . . . . . | "
                 ". . . . . . . . . . . . . . . . | E93 . . . 446 446 446 446 . . . . 202 202 202 .");
    EchoNotes(m, h4, 2, 3, 2, 0.45, TEchoInto::Rests);
    stabLine(h4, 3, chordsA, stabsC, false);
    hats(h4, 3);
    // Call and answer: the lead calls the hook's first bar, the acid answers high and accented in
    // the bars the lead leaves free, the stabs giving up their channel to the hats there.
    TPattern h5(64, 4);
    drums(h5, fill);
    acidBars(h5, chordsA, {acid1, acidAnswer, acid1, acidAnswer});
    WriteMelody(h5, 0,
                "5! - - 6 - - 5 - 2' - - - 1' - 7 - | 5 - - - > > . . . . . . . . . . | "
                "5! - - 6 - - 5 - 2' - - - 3' - 2' - | 1' - - - > > . . . . . . . . . .",
                hookVoice, key);
    WriteEffects(h5, 2, 0,
                 ". . . . . . . . 310 310 . . . . . . | . . . . . . . . . . . . . . . . | "
                 ". . . . . . . . 310 310");
    EchoNotes(m, h5, 2, 3, 2, 0.45, TEchoInto::Rests);
    stabLine(h5, 3, chordsA, stabsA, false);
    for (int bar : {1, 3})
        for (int r = bar * 16; r < bar * 16 + 16; ++r)
            h5.At(r, 3) = TCell{};
    hats(h5, 3);

    // The close: the hook's call once more over thinning drums, then the tonic struck with the
    // cymbal and left to ring.
    TPattern outro1(64, 4);
    WriteDrumBars(outro1, 0, kit, {.First = beat, .Second = "K...K...K...K...", .Last = "K.......K......."});
    WriteDrums(outro1, 0, 0, "C", kit);
    acidLine(outro1, chordsA);
    pads(outro1, chordsA);
    WriteMelody(outro1, 0, hook, hookVoice, key);
    WriteEffects(outro1, 2, 0, hookFx);
    EchoNotes(m, outro1, 2, 3, 2, 0.45, TEchoInto::Rests);
    ScaleVolumes(m, outro1, 0.8, 32);

    for (const TPattern* p : std::initializer_list<const TPattern*>{
             &intro1, &intro2, &s1, &h1, &h2, &stop, &s2, &b1, &c1, &c2,
             &break1, &build,  &h3, &h4, &s3, &b2,   &c1, &h5, &s2, &outro1})
        Play(m, *p);
    const int rows = RowsLeft(m, TuneTable[8].Seconds);
    if (rows < 24 || rows > 64)
        throw std::runtime_error("Under Chrome Moon: close of " + std::to_string(rows) + " rows");
    TPattern outro(rows, 4);
    WriteChordSamples(outro, 0, rows, padVoice, padMajor, padMinor, key, progression("i i i i"), 0, 54, "x");
    WriteBass(outro, 0, "1! - - - - - - - - - - - - - - -", acidVoice, key, progression("i"), 0, bassLow);
    WriteDrums(outro, 0, 0, "C", kit);
    TVoice lastLead = hookVoice;
    lastLead.Fade = 0x01;
    std::string ring = "1'";
    for (int r = 1; r < rows; ++r)
        ring += r < 8 ? " -" : " >";
    WriteMelody(outro, 0, ring, lastLead, key);
    EaseOut(m, outro, 1, 2, 48);
    EaseOut(m, outro, 3, 2, 40);
    Play(m, outro);
    SetStage(m, {0x60, 0x90, 0x38, 0xC8});
    ClosePass(m, TuneTable[8].Seconds, 1.0);
    m.TargetBytes = 257900;
    return m;
}

} // namespace qv::music
