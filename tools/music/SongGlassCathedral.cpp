// Tune 5, "Glass Cathedral": a slow ballad in F major at 63 BPM (speed 8): choir, glass bells,
// strings and a fretless bass. The form: the choir's hook, the second idea with the drums, a
// waltz in three (the glass turning broken chords under the choir, then carrying the tune over
// brushes), a short interlude where the choir sings alone over echoing glass, the hook on glass,
// and the second idea, the hook and the waltz once more a tone higher before the home chord rings
// out.
#include "tools/music/Songs.h"

#include <initializer_list>

#include "jukebox/TuneTable.h"
#include "tools/music/Flair.h"
#include "tools/music/Instruments.h"

namespace qv::music {

namespace {

// The instrument numbers of the tune's samples, in the order they were added.
struct TInstruments {
    // The order is a contract: AddInstruments fills the struct by position and BuildGlassCathedral
    // unpacks it by position. All fields share one type, so a swapped pair still compiles and
    // plays the wrong instrument.
    uint8_t Kick, Brush, Ride, Bass, Glass, Choir, StrMajor, StrMinor;
};

// Synthesises the tune's samples and adds them to the module as its instruments.
TInstruments AddInstruments(TModule& m) {
    const TKickRecipe kickRecipe{.Rate = ModRate(12),
                                 .Seconds = 0.3,
                                 .StartHz = 110,
                                 .EndHz = 45,
                                 .AmpDecay = 0.22f,
                                 .Click = 0.05f,
                                 .Drive = 0.05f};
    const uint8_t kick = AddInstrument(m, SynthKick(kickRecipe), "soft kick - orrin", 60, 56);
    const TSnareRecipe brushRecipe{.Rate = ModRate(12),
                                   .Seconds = 0.28,
                                   .ToneHz = 180,
                                   .ToneDecay = 0.03f,
                                   .NoiseDecay = 0.2f,
                                   .NoiseLevel = 0.9f,
                                   .NoiseCutoff = 2500};
    const uint8_t brush = AddInstrument(m, SynthSnare(brushRecipe), "brush", 60, 40);
    const THatRecipe rideRecipe{
        .Rate = ModRate(12), .Seconds = 0.4, .Decay = 0.16f, .Metal = 0.7f, .Cutoff = 5000};
    const uint8_t ride = AddInstrument(m, SynthHat(rideRecipe), "ride - lumina", 60, 24);

    const TToneRecipe bassRecipe{.Rate = ModRate(0),
                                 .Frequency = MidiHz(48, ModA4),
                                 .Seconds = 0.8,
                                 .Saw = 0.3f,
                                 .Sine = 1.0f,
                                 .Filter = TFilter::LowPass,
                                 .CutoffStart = 900,
                                 .CutoffEnd = 500,
                                 .CutoffTime = 0.2f,
                                 .Decay = 0.5f,
                                 .Sustain = 0.7f,
                                 .Loop = TLoop::Cycle};
    const uint8_t bass = AddInstrument(m, SynthTone(bassRecipe), "fretless", 48, 52);

    const TFmRecipe glassRecipe{.Rate = ModRate(0),
                                .Frequency = MidiHz(60, ModA4),
                                .Seconds = 2.0,
                                .Ratio = 2.0f,
                                .Index = 1.2f,
                                .IndexDecay = 0.5f,
                                .AmpDecay = 1.4f};
    TSample glassSample = SynthFm(glassRecipe);
    glassSample.Padding = true;
    const uint8_t glass = AddInstrument(m, glassSample, "glass bell - lumina", 60, 20);

    const TVowelRecipe choirRecipe{.Rate = ModRate(0),
                                   .Frequency = MidiHz(60, ModA4),
                                   .Seconds = 0.6,
                                   .VowelFrom = 3,
                                   .VowelTo = 3,
                                   .Breath = 0.15f,
                                   .Voices = 5,
                                   .DetuneCents = 18,
                                   .Attack = 0.2f,
                                   .LoopSeconds = 1.3};
    const uint8_t choir = AddInstrument(m, SynthVowel(choirRecipe), "cathedral choir", 60, 56);

    TToneRecipe stringRecipe{.Rate = ModRate(0),
                             .Frequency = MidiHz(60, ModA4),
                             .Seconds = 0.7,
                             .Voices = 4,
                             .DetuneCents = 18,
                             .DriftCents = 5,
                             .Filter = TFilter::LowPass,
                             .CutoffStart = 1300,
                             .CutoffEnd = 1300,
                             .Attack = 0.45f,
                             .Sustain = 0.9f,
                             .Loop = TLoop::Crossfade,
                             .LoopSeconds = 1.1};
    const uint8_t strMajor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 4, 7, 12}), "strings maj - lumina", 60, 26);
    stringRecipe.Seed = 21;
    const uint8_t strMinor =
        AddInstrument(m, SynthChord(stringRecipe, {0, 3, 7, 12}), "strings min - lumina", 60, 26);
    return {kick, brush, ride, bass, glass, choir, strMajor, strMinor};
}

} // namespace

TModule BuildGlassCathedral() {
    TModule m;
    m.Name = "Glass Cathedral";
    m.Speed = 8;
    m.Tempo = 84;
    const TKey home{65, Major}; // F4
    const TKey up{67, Major};   // G4: the last rounds a tone higher
    const auto [kick, brush, ride, bass, glass, choir, strMajor, strMinor] = AddInstruments(m);

    // The ride stands in for the hats: "r" and its accent, "o".
    const TKit kit = MakeKit({.Kick = kick,
                              .KickVolume = 56,
                              .GhostKickVolume = 34,
                              .Snare = brush,
                              .SnareVolume = 40,
                              .GhostSnareVolume = 20,
                              .OpenHat = ride,
                              .OpenHatVolume = 32},
                             {{'r', {.Instrument = ride, .Note = 60, .Volume = 22}}});
    const TVoice bassVoice{.Channel = 1,
                           .Instrument = bass,
                           .StepRows = 1,
                           .Volume = 50,
                           .Accent = 58,
                           .Soft = 36,
                           .Vibrato = 0x23,
                           .Porta = 0x08};
    const TVoice choirVoice{.Channel = 2,
                            .Instrument = choir,
                            .StepRows = 2,
                            .Volume = 50,
                            .Accent = 60,
                            .Soft = 36,
                            .Vibrato = 0x24,
                            .Porta = 0x06};
    const TVoice glassVoice{
        .Channel = 2, .Instrument = glass, .StepRows = 2, .Volume = 46, .Accent = 56, .Soft = 30};
    const TVoice stringVoice{.Channel = 3, .Instrument = strMajor, .StepRows = 1, .Volume = 40};
    TVoice farGlass = glassVoice;
    farGlass.Volume = 30;
    const int bassLow = 38;
    const std::string ballad = "K...r...S...r.r.";
    const std::string ballad2 = "K...r..kS...r.ro";
    const std::string fill = "K...r...S.s.SRRR";
    const std::string bassWalk = "1 - - - - - - - 5 - - - 3 - p -";
    const std::string bassLong = "1 - - - - - - - - - - - - - - -";

    // The hook: the home chord climbed in a dotted rise to the octave (sliding into it), the
    // seventh held over iii with a pickup; its second half falls by steps. The second time it
    // reaches the ninth.
    const std::string melodyA1 = "1 - - 3 5 - /8 - | 7 - ~ ~ 5 - . 3 | 6 - - 5 4 - 3 - | 4 - ~ ~ ~ ~ . 5,";
    const std::string melodyA2 = "1 - - 3 5 - /8 - | 7 - ~ ~ 9 - 8 - | 6 - - 5 4 - 2 - | 1 - ~ ~ ~ ~ . .";
    // The second idea: long notes entering off the beat, answering the hook from above.
    const std::string melodyB1 = "8 - - - 7 - 6 - | . 5 - - 6 - 7 - | 5 - ~ ~ 3 - 2 - | 3 - ~ ~ ~ ~ . 5";
    const std::string melodyB2 = "4 - - 5 6 - 8 - | 7 - - 6 5 - 9 - | 8 - ~ ~ ~ ~ 7 6 | 8 - ~ ~ > > > >";
    const auto chords = [](const TKey& key, std::string_view text, int stepsPerBar = 16) {
        return ParseProgression(text, key.Scale, stepsPerBar);
    };
    const auto section = [&](const TKey& key, std::string_view progression, const std::string& melody,
                             const TVoice& voice, bool drums, const std::string& last) {
        TPattern p(64, 4);
        const std::vector<TChord> c = chords(key, progression);
        WriteChordSamples(p, 0, 64, stringVoice, strMajor, strMinor, key, c, 0, 53);
        WriteMelody(p, 0, melody, voice, key);
        WriteBass(p, 0, Bars(drums ? bassWalk : bassLong), bassVoice, key, c, 0, bassLow);
        if (drums) WriteDrumBars(p, 0, kit, {.First = ballad, .Second = ballad2, .Last = last});
        return p;
    };

    // Intro: the glass arpeggio from the first beat, the strings swelling in under it, the bass
    // in the second bar and the choir's pickup into the hook in the third.
    TPattern intro(48, 4);
    TVoice softGlass = glassVoice;
    softGlass.Volume = -1;
    const std::vector<TChord> chordsA = chords(home, "I iii vi IV");
    WriteArpeggio(intro, 0, 40, "0 1 2 4 3 2 1 2", softGlass, home, chordsA, 0, 53);
    WriteChordSamples(intro, 1, 47, stringVoice, strMajor, strMinor, home, chordsA, 1, 53);
    intro.At(1, 3).Volume = 24;
    for (int r = 2; r < 12; r += 2)
        PutEffect(intro, r, 3, FxVolumeSlide, 0x10);
    WriteBass(intro, 16, Bars(bassLong, 2), bassVoice, home, chordsA, 16, bassLow);
    WriteMelody(intro, 40, ". 5, 6, 7,", choirVoice, home);
    ScaleVolumes(m, intro, 0.7, 1, 24);

    // The waltz: four bars of three beats (12 rows) to a pattern; the strings on beats two and
    // three, the bass on the one. First the glass turns broken chords under the choir's tune,
    // then the glass has the tune over brushes.
    const auto waltz = [&](const TKey& key, std::string_view progression, std::string_view melody,
                           bool glassTune, std::string_view drums, const TVoice* tuneVoice = nullptr) {
        TPattern p(48, 4);
        const std::vector<TChord> perRow = chords(key, progression, 12);
        WriteChordSamples(p, 0, 48, stringVoice, strMajor, strMinor, key, perRow, 0, 53,
                          "- - - - x - - - x - - -");
        WriteBass(p, 0,
                  "1 - - - - - - - 5 - - - | 1 - - - - - - - 5 - - - | 1 - - - - - - - 3 - - - | "
                  "1 - - - - - - - 5 - - p",
                  bassVoice, key, perRow, 0, bassLow);
        if (glassTune) {
            WriteMelody(p, 0, melody, tuneVoice != nullptr ? *tuneVoice : glassVoice, key);
            WriteDrums(p, 0, 0, drums, kit);
        } else {
            TVoice turning = farGlass;
            turning.Channel = 0;
            WriteArpeggio(p, 0, 48, "0 2 4 3 2 1", turning, key, chords(key, progression, 6), 0, 53);
            WriteMelody(p, 0, melody, choirVoice, key);
            ScaleVolumes(m, p, 0.85);
        }
        return p;
    };
    const std::string_view waltzTune1 = "3 - - 2 3 5 | 4 - ~ ~ ~ ~ | 5 - - 4 5 8 | 7 - ~ ~ > >";
    const std::string_view waltzTune2 = "3 - - 2 3 6 | 8 - - 7 6 4 | 5 - 3 - 1 - | 2 - - ~ ~ .";
    const std::string_view waltzTune3 = "6 - - 5 6 8 | 2' - ~ ~ 8 - | 7 - - 6 7 2' | 8 - ~ ~ ~ .";
    const std::string_view waltzTune4 = "6 - - 5 6 8 | 2' - ~ ~ 3' 2' | 8 - 7 - 5 - | 6 - ~ ~ > >";
    const std::string waltzBeat = "K...r...r...K...r...r...K...r...r...K...r...S.s.";
    const std::string waltzFill = "K...r...r...K...r...r...K...r...r...K...S.s.SRRR";

    // The interlude: the choir alone with a line of its own over the strings and a held bass, the
    // glass's falling thirds echoing on the drums' channel; hushed but always singing.
    TPattern interlude(48, 4);
    const std::vector<TChord> chordsI = chords(home, "IV V iii");
    WriteChordSamples(interlude, 0, 48, stringVoice, strMajor, strMinor, home, chordsI, 0, 53);
    WriteBass(interlude, 0, Bars(bassLong, 3), bassVoice, home, chordsI, 0, bassLow);
    WriteMelody(interlude, 0, "6 - - 5 4 - /8 - | 7 - ~ ~ 5 - 4 - | 3 - ~ ~ ~ ~ . 5,", choirVoice, home);
    TVoice thirds = farGlass;
    thirds.Channel = 0;
    WriteMelody(interlude, 0, ". . 3' - . . 8 - | . . 2' - . . 7 - | . . 8 - . . 5 -", thirds, home);
    EchoNotes(m, interlude, 0, 3, 1, 0.5, TEchoInto::Holds);
    ScaleVolumes(m, interlude, 0.65);

    Play(m, intro);
    TPattern a1q = section(home, "I iii vi IV", melodyA1, choirVoice, false, "");
    TPattern a2q = section(home, "I iii vi IV", melodyA2, choirVoice, false, "");
    ScaleVolumes(m, a1q, 0.7);
    ScaleVolumes(m, a2q, 0.75);
    Play(m, a1q);
    Play(m, a2q);
    Play(m, section(home, "IV V iii vi", melodyB1, choirVoice, true, ballad2));
    Play(m, section(home, "ii V I I", melodyB2, choirVoice, true, fill));
    Play(m, waltz(home, "vi IV I V", waltzTune1, false, {}));
    Play(m, waltz(home, "vi IV ii V", waltzTune2, false, {}));
    Play(m, waltz(home, "IV V iii vi", waltzTune3, true, waltzBeat));
    Play(m, waltz(home, "ii V I V", waltzTune4, true, waltzFill));
    Play(m, interlude);
    Play(m, section(home, "I iii vi IV", melodyA1, glassVoice, true, ballad2));
    Play(m, section(home, "I iii vi V", melodyA2, glassVoice, true, fill));
    Play(m, section(up, "IV V iii vi", melodyB1, choirVoice, true, ballad2));
    Play(m, section(up, "ii V I I", melodyB2, choirVoice, true, fill));
    // A drop before the last rounds: the drums out, the choir's hook over the glass's broken
    // chords from the opening, then the glass takes the answer with the drums back in.
    TPattern dropA = section(up, "I iii vi IV", melodyA1, choirVoice, false, "");
    TVoice dropGlass = farGlass;
    dropGlass.Channel = 0;
    WriteArpeggio(dropA, 0, 64, "0 1 2 4 3 2 1 2", dropGlass, up, chords(up, "I iii vi IV"), 0, 53);
    ScaleVolumes(m, dropA, 0.65);
    Play(m, dropA);
    Play(m, section(up, "I iii vi IV", melodyA2, glassVoice, true, fill));
    // The last waltz: the choir takes the glass's tune over the brushes before the glass closes it.
    Play(m, waltz(up, "IV V iii vi", waltzTune3, true, waltzBeat, &choirVoice));
    Play(m, waltz(up, "ii V I V", waltzTune4, true, waltzFill));

    // The close: the home chord struck once more and left to ring out, the glass slowing over it.
    const int rows = RowsLeft(m, TuneTable[4].Seconds);
    if (rows < 32 || rows > 64) throw std::runtime_error("Glass Cathedral: close of 32..64 rows");
    TPattern outro(rows, 4);
    const std::vector<TChord> last = chords(up, "IV I I I");
    // The stage rearranged for the close: the choir on the bass's channel, the glass on its own.
    TVoice lastStrings = stringVoice;
    lastStrings.Volume = 30;
    TVoice lastChoir = choirVoice;
    lastChoir.Channel = 1;
    WriteChordSamples(outro, 0, rows, lastStrings, strMajor, strMinor, up, last, 0, 53);
    WriteMelody(outro, 0, "4 - ~ ~ 3 - 2 - | 1 - ~ ~ ~ ~ > > | > > > > > > > >", lastChoir, up);
    TVoice lastGlass = farGlass;
    lastGlass.Volume = 38;
    TVoice lastBass = bassVoice;
    lastBass.Channel = 0;
    WriteArpeggio(outro, 0, 32, "0 1 2 4 3 2 1 2", lastGlass, up, last, 0, 53);
    WriteArpeggio(outro, 32, rows - 32, "4 - - - 2 - - - 1 - - - 0 - - -", lastGlass, up, last, 32, 53);
    WriteBass(outro, 0, "1 - - - - - - - - - - - - - - - 1", lastBass, up, last, 0, bassLow);
    EaseOut(m, outro, 3, 16, 40);
    EaseOut(m, outro, 0, 16, 40);
    Play(m, outro);
    SetStage(m, {0xC8, 0x70, 0x58, 0xC8});
    ClosePass(m, TuneTable[4].Seconds, 1.5);
    m.TargetBytes = 108954;
    return m;
}

} // namespace qv::music
