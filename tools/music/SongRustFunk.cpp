// Tune 6, "Rust Funk": E Dorian funk at 110 BPM (speed 5) with a swung sixteenth hat: slap bass,
// a drummer on two channels (kick and snare on one, hats and ghost notes on the other), and one
// channel where the lead's calls are answered by brass stabs and clavinet chords. The form: a
// drum break, the hook twice, the chorus twice, a bass break, a vamp on bVII for a bending solo, a
// drum fill into the key a tone up for the hook and chorus again, and a stop-time ending.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    uint8_t Kick, Snare, Hat, OpenHat, Bass, Clav, SoftClav, BrassMinor, BrassMajor, Lead, SwingHat;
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
                                  .Seconds = 0.9,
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
                                 .CentredPulse = true,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 3000,
                                 .CutoffEnd = 1800,
                                 .Resonance = 0.3f,
                                 .Decay = 0.2f,
                                 .Sustain = 0.7f,
                                 .Loop = TLoop::Crossfade,
                                 .LoopSeconds = 0.35};
    const uint8_t lead = AddInstrument(m, SynthTone(leadRecipe), "funk lead", 60, 50);
    // The hat once more at a ghost's volume: the late sixteenths are played with a note delay,
    // which takes the effect slot a volume would need.
    hatRecipe.Seconds = 0.05;
    hatRecipe.Decay = 0.014f;
    hatRecipe.Seed = 13;
    const uint8_t swingHat = AddInstrument(m, SynthHat(hatRecipe), "hat swung", 60, 20);
    return {kick, snare, hat, openHat, bass, clav, softClav, brassMinor, brassMajor, lead, swingHat};
}

} // namespace

TModule BuildRustFunk() {
    TModule m;
    m.Name = "Rust Funk";
    m.Speed = 5;
    m.Tempo = 92;
    const TKey home{64, Dorian}; // E4
    const TKey up{66, Dorian};   // F#4: the last round a tone higher
    const auto [kick, snare, hat, openHat, bass, clav, softClav, brassMinor, brassMajor, lead, swingHat] =
        AddInstruments(m);

    // Channel 0 carries kick and snare, channel 2 the hats and ghost snares, so they overlap. The
    // hat on each late sixteenth ("x") comes a tick late: the swing.
    const TKit beat = MakeKit({.Kick = kick,
                               .KickVolume = 62,
                               .GhostKickVolume = 40,
                               .Snare = snare,
                               .SnareVolume = 56,
                               .RollRetrigger = 0x92,
                               .RollVolume = 44});
    const TKit tops = MakeKit(
        {.Snare = snare,
         .GhostSnareVolume = 18,
         .RollRetrigger = 0,
         .Hat = hat,
         .HatVolume = 26,
         .AccentHatVolume = 40,
         .OpenHat = openHat,
         .OpenHatVolume = 30},
        {{'x', {.Instrument = swingHat, .Note = 60, .Volume = -1, .Effect = FxExtended, .Param = 0xD1}}});
    const std::string groove = "K..kS..K..K.S...";
    const std::string groove2 = "K..kS..K.KK.S..k";
    const std::string fill = "K..kS..KS.SKSRRR";
    const std::string topsBar = "hxHxhxhshxHxhsox";
    const std::string topsBar2 = "hxHxhshxhxHxhxo.";
    const auto drums = [&](TPattern& p, std::string_view last, std::string_view topLast = {}) {
        WriteDrumBars(p, 0, beat, {.First = groove, .Second = groove2, .Last = last});
        WriteDrumBars(p, 2, tops, {.First = topsBar, .Second = topsBar2, .Last = topLast});
    };

    const std::string bassFunk = "1! - . 1? . . 8 . . 1 . 5? 7 . 8 .";
    const std::string bassFunk2 = "1! - . 1? . 8? . 1 . 7 . 8 . 5 /7 .";
    const std::string bassFunk3 = "1! - . 1? . . 8 . 5 . 7 . /8 - 7 5";
    const std::string bassFunk4 = "1! - . 8? . . /5 - 7 . 8! . 5? 7 /8 .";
    const int bassLow = 40;

    // The lead's highest note in a MOD (its sample sounds C-2 at MIDI 60): arpeggios stay below.
    constexpr int HighestLeadNote = 83;
    // Everything a section is written with in one key.
    struct TLines {
        const TKey& Key;
        TVoice Bass, Lead, Clav, SoftClav, Brass;
    };
    const TVoice bassVoice{.Channel = 1,
                           .Instrument = bass,
                           .StepRows = 1,
                           .Volume = 54,
                           .Accent = 64,
                           .Soft = 30,
                           .Vibrato = 0x22,
                           .Porta = 0x20};
    const TVoice leadVoice{.Channel = 3,
                           .Instrument = lead,
                           .StepRows = 1,
                           .Volume = 48,
                           .Accent = 60,
                           .Soft = 34,
                           .Vibrato = 0x46,
                           .Porta = 0x0C,
                           .Fade = 0x04};
    const TVoice clavVoice{.Channel = 3, .Instrument = clav, .StepRows = 1, .Volume = -1};
    TVoice softClavVoice = clavVoice;
    softClavVoice.Instrument = softClav;
    const TVoice brassVoice{.Channel = 3, .Instrument = brassMajor, .StepRows = 1, .Volume = 46};
    const TLines inHome{home, bassVoice, leadVoice, clavVoice, softClavVoice, brassVoice};
    const TLines inUp{up, bassVoice, leadVoice, clavVoice, softClavVoice, brassVoice};

    const auto chords = [](const TLines& l, std::string_view text) {
        return ParseProgression(text, l.Key.Scale);
    };
    const auto leadAt = [](TPattern& p, const TLines& l, int row, std::string_view text) {
        WriteMelody(p, row, text, l.Lead, l.Key);
    };
    // Brass stabs on the lead's channel: `rhythm` one step per row from `row`, the chord named.
    const auto brassAt = [&](TPattern& p, const TLines& l, int row, std::string_view chord,
                             std::string_view rhythm) {
        int steps = 0;
        for (char c : rhythm)
            steps += c != ' ' && c != '|';
        WriteChordSamples(p, row, steps, l.Brass, brassMajor, brassMinor, l.Key, chords(l, chord), 0, 52,
                          rhythm);
    };
    // Clavinet chords on the lead's channel (tracker chords: the arpeggio in the effect slot).
    const auto clavAt = [&](TPattern& p, const TLines& l, int row, std::string_view chord,
                            std::string_view rhythm, bool soft = false) {
        int steps = 0;
        for (char c : rhythm)
            steps += c != ' ' && c != '|';
        WriteArpChords(p, row, steps, soft ? l.SoftClav : l.Clav, l.Key, chords(l, chord), 0, 55, 70, rhythm);
    };
    const auto funk = [&](TPattern& p, const TLines& l, const std::vector<TChord>& progression,
                          std::string_view last = {}) {
        WriteBass(p, 0, Line({bassFunk, bassFunk2, bassFunk, last.empty() ? bassFunk3 : last}), l.Bass, l.Key,
                  progression, 0, bassLow);
    };

    // The hook: a call from the fifth sliding up to the octave and flicking off it, answered by
    // brass stabs and the blue note sliding into the fifth; the call again reaching the ninth,
    // answered by the clav, and the octave held and let fall (a bend down).
    const std::string_view call = ". . 5 - /8! - - 7 . 8 . 5 - 3 . .";
    const std::string_view callHigh = ". . 5 - /8! - - 7 . 2' . 8 7 5 - .";
    const auto hook = [&](const TLines& l, bool second, std::string_view last) {
        TPattern p(64, 4);
        const std::vector<TChord> progression = chords(l, "i7 IV7 i7 IV7");
        drums(p, last);
        funk(p, l, progression);
        leadAt(p, l, 0, call);
        if (!second)
            brassAt(p, l, 16, "IV7", "x . . x . . x .");
        else
            clavAt(p, l, 16, "IV7", "x . x . . x x .");
        leadAt(p, l, 24, "4 #4 /5 - ~ ~ . .");
        leadAt(p, l, 32, callHigh);
        if (!second) {
            clavAt(p, l, 48, "IV7", ". x . x x . x .");
            leadAt(p, l, 56, "8! - - - - - . .");
            EffectSpan(p, 3, 58, 62, FxPortaDown, 0x06);
        } else {
            leadAt(p, l, 48, ". . 8 - 2' - 3' - /4' - - ~ ~ ~ > >");
        }
        return p;
    };
    // The chorus over III IV v i: long notes shimmering an octave (0xy, where the period table
    // reaches) before their vibrato, each
    // bar leaping rather than stepping; the clav or the brass has the last half bar.
    const auto chorus = [&](const TLines& l, bool second, std::string_view last) {
        TPattern p(64, 4);
        const std::vector<TChord> progression = chords(l, "III IV v7 i7");
        drums(p, last);
        funk(p, l, progression, bassFunk4);
        leadAt(p, l, 0, "7 - - - ~ ~ 5 - 7 - 8 - - 7 5 .");
        leadAt(p, l, 16, "6 - - - ~ ~ 4 - 6 - 8 - - 2' - .");
        if (!second) {
            leadAt(p, l, 32, "2' - - - ~ ~ 8 - 7 - 5 - 7 - 8 -");
            leadAt(p, l, 48, "5 - - - ~ ~ ~ ~ . .");
            clavAt(p, l, 58, "i7", "x . x x . .");
        } else {
            leadAt(p, l, 32, "4' - - - ~ ~ 2' - 8 - 7 - 8 - 2' -");
            leadAt(p, l, 48, "8 - - . . .");
            brassAt(p, l, 54, "i7", "x . . x . . x - - .");
        }
        for (int bar = 0; bar < 3; ++bar)
            ShimmerHeld(p, 3, bar * 16 + 1, bar * 16 + 4, 0x0C, HighestLeadNote);
        return p;
    };

    // Intro: the drummer alone for two bars, the bass joining with a slide; then the groove with
    // the clav, and a brass pickup into the hook.
    TPattern intro1(64, 4);
    WriteDrumBars(intro1, 0, beat, {.First = groove, .Second = groove2, .Last = fill});
    WriteDrumBars(intro1, 2, tops, {.First = ".xhxhxhshxhxhxox", .Second = topsBar2});
    WriteBass(intro1, 32, Line({bassFunk, bassFunk3}), inHome.Bass, home, chords(inHome, "i7 i7 i7 i7"), 0,
              bassLow);
    ScaleVolumes(m, intro1, 0.55, 1, 32);
    ScaleVolumes(m, intro1, 0.8, 32);
    TPattern intro2(64, 4);
    drums(intro2, fill);
    funk(intro2, inHome, chords(inHome, "i7 IV7 i7 IV7"));
    WriteArpChords(intro2, 0, 56, softClavVoice, home, chords(inHome, "i7 IV7 i7 IV7"), 0, 55, 70,
                   ". x . x . . x . . x . x . . x .");
    brassAt(intro2, inHome, 56, "IV7", ". . x . . . x .");

    // The breakdown: the band drops out and the slap bass plays alone, popping octaves and slides
    // under a quiet hat; the drummer comes back a piece at a time (kick and snare, then the swung
    // hats, then the clav scratching in the gaps), and a snare roll rising in volume throws the
    // band back in for the solo.
    TPattern bassBreak(64, 4);
    WriteDrums(bassBreak, 0, 16, "K.......S.......K..k....S..K....K...S...S.S.SSRR", beat);
    WriteDrums(bassBreak, 2, 0, "h...h...h...h...h.h.h.h.h.h.h.h.hxhxhxhxhxhxhxhxhxhxhxhxoxoxHHHH", tops);
    WriteBass(bassBreak, 0,
              Line({"1! - - 8? - - /5 - 7 - 8! - 5? 7 /8 -", "1! - - 8? - 8 - /5 - - 7? 8 - 1 /3 -",
                    "1! - - 8? - - /5 - 7 - 8! - 5? 7 /8 -", "1! - 8 - 1 8 - /7 - 5 - 1 3 5 7 8"}),
              inHome.Bass, home, chords(inHome, "i7 i7 i7 i7"), 0, bassLow);
    for (int bar = 2; bar < 4; ++bar)
        clavAt(bassBreak, inHome, bar * 16 + 8, "i7", bar == 2 ? "x . x x . . . ." : ". x . . x . x .", true);
    ScaleVolumes(m, bassBreak, 0.5, 0, 48);
    for (int r = 48; r < 64; ++r)
        ScaleVolumes(m, bassBreak, 0.4 + 0.5 * (r - 48) / 16.0, r, r + 1);

    // The vamp on bVII and IV: a solo with slides, a bend up off its top note, and the clav
    // answering; then the brass shouts and the lead answers; a drum fill into the new key.
    TPattern solo(64, 4);
    const std::vector<TChord> vamp = chords(inHome, "VII IV VII IV");
    drums(solo, groove2);
    WriteBass(solo, 0, Line({bassFunk3, bassFunk2, bassFunk3, bassFunk4}), inHome.Bass, home, vamp, 0,
              bassLow);
    leadAt(solo, inHome, 0, ". . 8 - /2' - - - ~ ~ 8 - 7 - 5 -");
    leadAt(solo, inHome, 16, "6 - - 4 - - 2 - - - .");
    clavAt(solo, inHome, 26, "IV", ". x . x x .");
    leadAt(solo, inHome, 32, ". . 8 - /2' - - 4' - - 2' - 8 - 7 -");
    leadAt(solo, inHome, 48, "6 - - - ~ ~ - - .");
    EffectSpan(solo, 3, 54, 56, FxPortaUp, 0x0A);
    clavAt(solo, inHome, 58, "IV", "x . x x . x");
    ScaleVolumes(m, solo, 0.8);
    TPattern shout(64, 4);
    drums(shout, fill, "hxhxhxhxoxoxHHHH");
    WriteBass(shout, 0, Line({bassFunk, bassFunk4, bassFunk, "1! - . 1? . . 8 . 1 3 5 7 8 - . ."}),
              inHome.Bass, home, vamp, 0, bassLow);
    brassAt(shout, inHome, 0, "VII", "x . . x . . x . . . x . x - - .");
    leadAt(shout, inHome, 16, ". . 6 - 8 - #1' /2' - - ~ ~ 8 - 6 .");
    brassAt(shout, inHome, 32, "VII", "x . . x . . x . . . x . x - - .");
    leadAt(shout, inHome, 48, "6 - 8 - 2' - 4' - - - ~ ~ . . . .");

    // The stop-time ending: the band hits the hook's rhythm together and stops; the last hit, a
    // stab on the tonic with the kick and the bass's low root, rings out.
    TPattern stops(64, 4);
    const std::vector<TChord> upHome = chords(inUp, "i7 IV7 i7 IV7");
    WriteDrums(stops, 0, 0, "K.....K.S.......K.....K.S.......K.....K.S.......K..kS..KS.SKSRRR", beat);
    WriteDrums(stops, 2, 0, "o.....o.......hxo.....o.......hxo.....o.......hxhxhxhxhxoxHHHH", tops);
    WriteBass(stops, 0,
              Line({"1! - . . . . 8 - . . . . . . 7 5", "1! - . . . . 8 - . . . . . . 7 5",
                    "1! - . . . . 8 - . . . . . . 7 5", bassFunk2}),
              inUp.Bass, up, upHome, 0, bassLow);
    leadAt(stops, inUp, 0,
           ". . 5 - /8! - - 7 . 8 . 5 - 3 . . | . . 5 - /8! - - 7 . 2' . 8 7 5 - . | "
           ". . 5 - /8! - - 7 . 8 . 5 - 3 . .");
    brassAt(stops, inUp, 48, "IV7", "x . . x . . x . . . x . x . . .");

    for (const TPattern* p : std::initializer_list<const TPattern*>{&intro1, &intro2})
        Play(m, *p);
    Play(m, hook(inHome, false, groove2));
    Play(m, hook(inHome, true, fill));
    Play(m, chorus(inHome, false, groove2));
    Play(m, chorus(inHome, true, fill));
    Play(m, bassBreak);
    Play(m, solo);
    Play(m, shout);
    Play(m, hook(inUp, false, groove2));
    Play(m, hook(inUp, true, fill));
    Play(m, chorus(inUp, false, groove2));
    Play(m, chorus(inUp, true, fill));
    Play(m, stops);

    const int rows = RowsLeft(m, TuneTable[5].Seconds);
    if (rows < 40 || rows > 64) throw std::runtime_error("Rust Funk: close of 40..64 rows");
    TPattern outro(rows, 4);
    WriteDrums(outro, 0, 0, "K..kS..K..K.S..SK", beat);
    WriteDrums(outro, 2, 0, "hxHxhxhshxHxhsox", tops);
    std::string hold = bassFunk + " 1!";
    for (int r = 17; r < 36; ++r)
        hold += " -";
    WriteBass(outro, 0, hold, inUp.Bass, up, chords(inUp, "i7 i7 i7 i7"), 0, bassLow);
    leadAt(outro, inUp, 0, ". . 5 - /8! - - 7 . 2' . 8 7 5 - .");
    std::string stab = "x";
    for (int r = 17; r < rows; ++r)
        stab += " -";
    brassAt(outro, inUp, 16, "i7", stab);
    // Over it the lead's octave, on the hats' channel now that they have stopped, held to the end.
    TVoice ring = inUp.Lead;
    ring.Channel = 2;
    std::string held = "8 - - - ~ ~ ~ ~";
    for (int r = 24; r < rows; ++r)
        held += " -";
    WriteMelody(outro, 16, held, ring, up);
    EaseOut(m, outro, 2, 24, 56);
    EaseOut(m, outro, 1, 18, 40);
    EaseOut(m, outro, 3, 20, 46);
    Play(m, outro);
    SetStage(m, {0x68, 0xB0, 0xD0, 0x50});
    ClosePass(m, TuneTable[5].Seconds, 1.0);
    m.TargetBytes = 141110;
    return m;
}

} // namespace qv::music
