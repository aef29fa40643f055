// Composition helpers: scales, chords, voice leading, and a small text notation for drum, bass,
// melody and chord lines written into tracker patterns.
#pragma once

#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "tools/music/Module.h"

namespace qv::music {

using TScale = std::array<int, 7>; // semitones above the tonic

inline constexpr TScale Major{0, 2, 4, 5, 7, 9, 11};
inline constexpr TScale Minor{0, 2, 3, 5, 7, 8, 10};
inline constexpr TScale Dorian{0, 2, 3, 5, 7, 9, 10};
inline constexpr TScale Phrygian{0, 1, 3, 5, 7, 8, 10};
inline constexpr TScale Mixolydian{0, 2, 4, 5, 7, 9, 10};
inline constexpr TScale Lydian{0, 2, 4, 6, 7, 9, 11};
inline constexpr TScale HarmonicMinor{0, 2, 3, 5, 7, 8, 11};

struct TChord {
    int Root = 0;               // semitones above the tonic, 0..11
    std::vector<int> Intervals; // above the chord root, the root (0) first
    bool Minor() const { return Intervals.size() > 1 && Intervals[1] == 3; }
};

// Roman numerals: upper case major, lower case minor, a trailing "o" diminished, "+" augmented,
// "7" adds the seventh (minor 7th on minor and dominant chords, major 7th with "maj7"), "sus"
// makes a sus4, "9" adds the ninth; a leading "b" or "#" shifts the root. "I", "vi", "bVII", "V7",
// "ii7", "IVmaj7", "Vsus".
TChord ParseChord(std::string_view numeral, const TScale& scale);

// The words of a line of the composition texts, split at white space, "|" (a bar line) left out.
std::vector<std::string_view> Tokens(std::string_view text);

// One chord per step: the text holds one token per bar, or "a,b" for two chords of half a bar.
std::vector<TChord> ParseProgression(std::string_view text, const TScale& scale, int stepsPerBar = 16);

// The song's key and scale.
struct TKey {
    int Tonic = 60; // MIDI note of degree 1 in the melody's middle octave
    TScale Scale = Major;
    // MIDI note of a 1-based degree (8 is the octave) with an accidental in semitones.
    int Degree(int degree, int accidental = 0) const;
};

// Chord tones placed to move as little as possible from the previous voicing, within low..high.
std::vector<int> VoiceLead(const TChord& chord, const TKey& key, const std::vector<int>& previous, int low,
                           int high, int voices);

// A melodic or bass voice as the notation functions write it.
struct TVoice {
    int Channel = 0;        // tracker channel, 0-based
    uint8_t Instrument = 1; // sample number, 1-based
    int StepRows = 1;       // pattern rows per notation token
    int Volume = -1;        // 0..64, volume of each new note; -1 for the sample's own volume
    int Accent = 64;        // 0..64, volume of "!" notes
    int Soft = 32;          // 0..64, volume of "?" notes
    uint8_t Vibrato = 0x34; // 4xy of "~": x speed, y depth
    uint8_t Porta = 0x20;   // 3xx of slides: xx the speed per tick
    uint8_t Fade = 0x02;    // A0y of ">": y volume steps down per tick
    int Transpose = 0;      // semitones added to every note
};

// Melody: degrees 1..9 with b/# before and ' or , after (octave up or down), "!" accent, "?"
// soft; "/" before a note slides to it (tone portamento); "-" holds, "~" holds with vibrato, ">"
// holds fading out, "." stops the note, "|" is ignored.
void WriteMelody(TPattern& p, int row0, std::string_view text, const TVoice& voice, const TKey& key);

// Bass: per token "1" root, "3" third, "5" fifth, "7" seventh, "8" octave, "0" the root an octave
// down, "p" a step leading to the next chord's root, "-" hold, "." stop, "|" ignored. The chord is
// the one sounding at the token's step; bassLow is the lowest MIDI note the root may take.
void WriteBass(TPattern& p, int row0, std::string_view text, const TVoice& voice, const TKey& key,
               const std::vector<TChord>& chords, int firstStep, int bassLow);

struct TDrumHit {
    uint8_t Instrument;            // sample number, 1-based
    int Note;                      // MIDI note the sample is played at
    int Volume;                    // 0..64, -1 for the sample's own volume
    uint8_t Effect = 0, Param = 0; // an effect played with the hit (E9x retriggers: a roll)
};
using TKit = std::map<char, TDrumHit>;

// Drums: one character per step from the kit, "." or "-" nothing, "|" ignored.
void WriteDrums(TPattern& p, int channel, int row0, std::string_view steps, const TKit& kit,
                int stepRows = 1);

// Chord stabs on an arpeggio: at every chord change the voiced chord's lowest note, and on every
// row the 0xy effect with the other two tones (a tracker chord). rhythm gives, per step, "x" for a
// new strike, "-" hold, "." stop; empty rhythm strikes on each chord change and holds.
void WriteArpChords(TPattern& p, int row0, int rows, const TVoice& voice, const TKey& key,
                    const std::vector<TChord>& chords, int firstStep, int low, int high,
                    std::string_view rhythm = {});

// One chord per channel voice: each chord change plays the voice-led tones on the channels.
void WritePadVoices(TPattern& p, int row0, int rows, const std::vector<int>& channels, uint8_t instrument,
                    int volume, const TKey& key, const std::vector<TChord>& chords, int firstStep, int low,
                    int high, std::vector<int>& voicing);

// Chord samples: at each chord change (or "x" in rhythm; "." stops) the chord's root on the
// sample of its quality (minor chords on minorInstrument, all others on majorInstrument), placed
// in low..low+11.
void WriteChordSamples(TPattern& p, int row0, int rows, const TVoice& voice, uint8_t majorInstrument,
                       uint8_t minorInstrument, const TKey& key, const std::vector<TChord>& chords,
                       int firstStep, int low, std::string_view rhythm = {});

// Broken chords: order holds chord-tone indices (0 lowest), one per step, "-" holds, "." rests;
// the tones are voiced close within low..high and repeat upwards past the chord's size.
void WriteArpeggio(TPattern& p, int row0, int rows, std::string_view order, const TVoice& voice,
                   const TKey& key, const std::vector<TChord>& chords, int firstStep, int low);

// Effects on free effect slots.
void PutEffect(TPattern& p, int row, int channel, uint8_t effect, uint8_t param);
// Puts the effect on the first channel of the row whose effect slot is free.
void PutEffectAnywhere(TPattern& p, int row, uint8_t effect, uint8_t param);
// Volume slide (Axy) on every row of a span whose effect slot is free.
void SlideVolume(TPattern& p, int channel, int rowFrom, int rowTo, uint8_t param);

// Takes the clicks out of the cuts a tracker makes. A note that cuts a sample still sounding on its
// channel gets, on the row before, a fade of the old one by `slide` volume steps per tick (A0y), so
// the cut comes at a lower level; a note-off, which a MOD (and an XM instrument without a volume
// envelope) plays as an instant drop to volume 0, becomes a fast fade over its row (A0F). Rows whose
// effect slot is taken, and notes that slide into the next (tone portamento), are left as they are.
void SoftenCuts(TModule& module, uint8_t slide = 4);

// Seconds one row lasts at the song's opening speed and tempo (a tick lasts 2.5 s / tempo).
inline double RowSeconds(const TModule& module) {
    return 2.5 * module.Speed / module.Tempo;
}

// How far one pass runs past its play length, in silence, at the least: the jukebox moves on at
// the play length, so its move lands in the silence and the player's loop back to the start is
// never heard.
inline constexpr double PassOverrun = 0.5;

// Brings the last `seconds` of the song's music (its order list so far) down to silence: each new
// note's volume follows a falling curve, and every channel slides its volume down (Axy, or the
// volume half of 6xy and 5xy where vibrato or a slide to a note holds the slot; arpeggios give way
// to the slide) so that what still rings is at 0 by the music's end. The patterns touched are
// copied first, so the same patterns elsewhere in the order list play as written.
void FadeOut(TModule& module, double seconds);

// True when the order list already ends in the silent tail ClosePass writes.
bool EndsInSilence(const TModule& module);

// Ends one pass: the music (the order list so far, which must fit the play length) faded over its
// last `fadeSeconds` (0 for a song whose written ending has already decayed), then every channel
// silenced in one pattern of empty rows up to the play length plus PassOverrun (at most one row
// more), so the pass lasts at least `playSeconds` and less than two seconds longer. The music must
// end within 64 rows of that; the song keeps one speed and tempo.
void ClosePass(TModule& module, int playSeconds, double fadeSeconds = 2.0);

} // namespace qv::music
