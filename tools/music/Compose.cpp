// Chord parsing, voice leading and the line notations of the composition helpers.
#include "tools/music/Compose.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace qv::music {
namespace {

// Rounds down for negative a, where C++ division rounds toward zero: FloorDiv(-1, 7) is -((1 + 6)
// / 7) = -1, not 0. The divisor must be positive.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// Gives 0 to 11 for negative values too, where % alone keeps the sign: -1 becomes 11.
int Mod12(int v) {
    return ((v % 12) + 12) % 12;
}

// A cell may take an effect when neither an effect nor a MOD volume command sits in it.
bool EffectFree(const TCell& c) {
    // A cell with a note-off is refused as well, so effects written later do not land beside it.
    return !c.HasEffect() && c.Volume < 0 && c.Note != NoteOff;
}

// A negative note, such as a note-off, is stored without instrument or volume; volume -1 means no
// volume command. Effect and Param are left as they were, so a caller that wants an effect sets it
// afterwards.
void SetNote(TPattern& p, int row, int channel, int note, uint8_t instrument, int volume) {
    TCell& c = p.At(row, channel);
    c.Note = note;
    c.Instrument = note >= 0 ? instrument : 0;
    c.Volume = note >= 0 ? volume : -1;
}

// Steps outside the list are clamped, so the last chord holds to the end of the part. The result
// refers into chords, which lets callers keep its address to spot the next change.
const TChord& ChordAt(const std::vector<TChord>& chords, int step) {
    if (chords.empty()) throw std::runtime_error("no chords");
    return chords[std::clamp(step, 0, static_cast<int>(chords.size()) - 1)];
}

bool SameChord(const TChord& a, const TChord& b) {
    return a.Root == b.Root && a.Intervals == b.Intervals;
}

} // namespace

// Splits at white space and drops bar lines that stand alone; a | inside a word stays part of it.
// The results are views into text, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        if (j > i && text.substr(i, j - i) != "|") out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads accidentals, a roman numeral and then suffixes in a fixed order: triad quality,
// suspension, sixth or seventh, ninth. Root is an offset from the tonic, not a pitch. With
// scale[6] = 11, bVII7 gives root 10 and intervals 0, 4, 7, 10.
TChord ParseChord(std::string_view text, const TScale& scale) {
    std::string_view s = text;
    int accidental = 0;
    while (!s.empty() && (s[0] == 'b' || s[0] == '#') && s.size() > 1 &&
           std::toupper(static_cast<unsigned char>(s[1])) != 'B') {
        accidental += s[0] == 'b' ? -1 : 1;
        s.remove_prefix(1);
    }
    // Longer numerals stand before their own prefixes, because the first match wins: with V tried
    // first, VII would leave II behind as a bad suffix.
    static constexpr std::string_view Numerals[] = {"VII", "VI", "V", "IV", "III", "II", "I"};
    static constexpr int Degrees[] = {7, 6, 5, 4, 3, 2, 1};
    int degree = 0;
    bool upper = false;
    for (int k = 0; k < 7 && degree == 0; ++k) {
        const std::string_view n = Numerals[k];
        if (s.size() < n.size()) continue;
        bool match = true;
        for (size_t i = 0; i < n.size(); ++i)
            match &= std::toupper(static_cast<unsigned char>(s[i])) == n[i];
        if (match) {
            degree = Degrees[k];
            // The case of the first letter picks the third: VI is major with 4 semitones, vi minor
            // with 3.
            upper = std::isupper(static_cast<unsigned char>(s[0])) != 0;
            s.remove_prefix(n.size());
        }
    }
    if (degree == 0) throw std::runtime_error("bad chord numeral: " + std::string(text));
    TChord chord;
    chord.Root = Mod12(scale[degree - 1] + accidental);
    chord.Intervals = upper ? std::vector<int>{0, 4, 7} : std::vector<int>{0, 3, 7};
    if (s.starts_with("o")) {
        chord.Intervals = {0, 3, 6};
        s.remove_prefix(1);
    } else if (s.starts_with("+")) {
        chord.Intervals = {0, 4, 8};
        s.remove_prefix(1);
    }
    // A suspension replaces the whole triad chosen so far. The longer sus2 is tested first, or sus
    // would match it and leave a 2 that is refused at the end.
    if (s.starts_with("sus2")) {
        chord.Intervals = {0, 2, 7};
        s.remove_prefix(4);
    } else if (s.starts_with("sus")) {
        chord.Intervals = {0, 5, 7};
        s.remove_prefix(3);
    }
    if (s.starts_with("maj7")) {
        chord.Intervals.push_back(11);
        s.remove_prefix(4);
    } else if (s.starts_with("7")) {
        chord.Intervals.push_back(10);
        s.remove_prefix(1);
    } else if (s.starts_with("6")) {
        chord.Intervals.push_back(9);
        s.remove_prefix(1);
    }
    // The ninth is 14 semitones, an octave plus 2, and does not bring a seventh along: I9 is 0, 4,
    // 7, 14, while I79 is 0, 4, 7, 10, 14.
    if (s.starts_with("9")) {
        chord.Intervals.push_back(14);
        s.remove_prefix(1);
    }
    if (!s.empty()) throw std::runtime_error("bad chord suffix: " + std::string(text));
    return chord;
}

// Returns one chord per step, so the writers can look a chord up by step number. Each token is a
// bar, and commas divide it among several chords.
std::vector<TChord> ParseProgression(std::string_view text, const TScale& scale, int stepsPerBar) {
    std::vector<TChord> steps;
    for (std::string_view bar : Tokens(text)) {
        std::vector<std::string_view> parts;
        size_t from = 0;
        for (size_t i = 0; i <= bar.size(); ++i) {
            // The end of the bar closes the last part just as a comma does. An empty part reaches
            // ParseChord and is refused there.
            if (i == bar.size() || bar[i] == ',') {
                parts.push_back(bar.substr(from, i - from));
                from = i + 1;
            }
        }
        const int each = stepsPerBar / static_cast<int>(parts.size());
        for (size_t k = 0; k < parts.size(); ++k) {
            const TChord chord = ParseChord(parts[k], scale);
            // The last chord takes the remainder so that the bar keeps its full length: 16 steps
            // for three chords give 5, 5 and 6.
            const int count = k + 1 == parts.size() ? stepsPerBar - each * static_cast<int>(k) : each;
            for (int i = 0; i < count; ++i)
                steps.push_back(chord);
        }
    }
    return steps;
}

// Degrees count from 1 and may leave the octave either way. Degree 8 has index 7, octave 1 and
// Scale[0], the tonic 12 higher; degree 0 has index -1, octave -1 and Scale[6], the seventh degree
// below the tonic.
int TKey::Degree(int degree, int accidental) const {
    const int index = degree - 1;
    const int octave = FloorDiv(index, 7);
    return Tonic + 12 * octave + Scale[index - octave * 7] + accidental;
}

// Tries every placement of the chord tones between low and high and returns the cheapest one,
// sorted upward. Passing the last result as previous keeps the movement between chords small; an
// empty one starts near the middle of the range.
std::vector<int> VoiceLead(const TChord& chord, const TKey& key, const std::vector<int>& previous, int low,
                           int high, int voices) {
    // Pitch classes to sound: with fewer voices than tones the fifth goes first, then the ninth.
    std::vector<int> intervals = chord.Intervals;
    // Nine-chord tones 0, 4, 7, 10, 14 for three voices lose 7 first and then 14, leaving 0, 4,
    // 10. A plain triad for two voices loses its last tone instead, because the fifth rule needs
    // more than three tones.
    while (static_cast<int>(intervals.size()) > voices) {
        auto fifth = std::find(intervals.begin(), intervals.end(), 7);
        if (fifth != intervals.end() && intervals.size() > 3) {
            intervals.erase(fifth);
        } else {
            intervals.pop_back();
        }
    }
    // Spare voices double the root, then the third, then the fifth. The added 12 does not fix the
    // octave, since the search below uses just the pitch class.
    for (size_t k = 0; static_cast<int>(intervals.size()) < voices; ++k)
        intervals.push_back(intervals[k % 3] + 12);
    std::vector<std::vector<int>> options;
    for (int interval : intervals) {
        const int pc = Mod12(key.Tonic + chord.Root + interval);
        std::vector<int> choice;
        for (int n = low; n <= high; ++n)
            if (Mod12(n) == pc) choice.push_back(n);
        // A range of twelve or more consecutive notes holds every pitch class, so this throws for
        // narrower ones.
        if (choice.empty()) throw std::runtime_error("voicing range too narrow");
        options.push_back(choice);
    }
    std::vector<int> best, current(voices);
    int bestCost = INT_MAX;
    const int centre = (low + high) / 2;
    // Level k picks a note for tone k; at the last level the full set is scored. The work is the
    // product of the choices, so a wide range with many voices grows fast: three choices for four
    // voices make 81 sets.
    std::function<void(size_t)> search = [&](size_t k) {
        if (k == options.size()) {
            std::vector<int> sorted = current;
            std::sort(sorted.begin(), sorted.end());
            // Two voices on one pitch would sound as one, so a doubled tone needs a second octave
            // inside the range.
            for (size_t i = 1; i < sorted.size(); ++i)
                if (sorted[i] == sorted[i - 1]) return;
            int cost = 0;
            // Voices are compared by rank from the bottom. From 60, 64, 67 to 60, 65, 69 the
            // movement is 0 + 1 + 2, costing 12; the spread of 9 below brings it to 21.
            if (previous.size() == sorted.size()) {
                for (size_t i = 0; i < sorted.size(); ++i)
                    cost += 4 * std::abs(sorted[i] - previous[i]);
            } else {
                // With no previous chord of the same size, closeness to the middle of the range
                // decides.
                for (int n : sorted)
                    cost += 2 * std::abs(n - centre);
            }
            cost += sorted.back() - sorted.front(); // prefer close positions
            // A minor second between upper voices sounds muddy in a pad.
            for (size_t i = 1; i < sorted.size(); ++i)
                if (sorted[i] - sorted[i - 1] == 1) cost += 6;
            // Strictly less keeps the first of equally cheap voicings, so the same input gives the
            // same result.
            if (cost < bestCost) {
                bestCost = cost;
                best = sorted;
            }
            return;
        }
        for (int n : options[k]) {
            current[k] = n;
            search(k + 1);
        }
    };
    search(0);
    if (best.empty()) throw std::runtime_error("no voicing found");
    return best;
}

// Each token takes StepRows rows on the voice's channel. A note token is an optional / for a
// slide, accidentals, one digit for the scale degree, then marks for octave and loudness.
void WriteMelody(TPattern& p, int row0, std::string_view text, const TVoice& voice, const TKey& key) {
    int row = row0;
    for (std::string_view token : Tokens(text)) {
        if (row >= p.Rows) throw std::runtime_error("melody runs past the pattern: " + std::string(text));
        // Nothing is written, so the note before goes on sounding; the row still advances below.
        if (token == "-") {
        } else if (token == "~") {
            // Repeated on each row of the step, because a tracker effect works just on the row
            // that holds it. PutEffect passes over cells that are already taken.
            for (int r = row; r < row + voice.StepRows; ++r)
                PutEffect(p, r, voice.Channel, FxVibrato, voice.Vibrato);
        } else if (token == ">") {
            for (int r = row; r < row + voice.StepRows; ++r)
                PutEffect(p, r, voice.Channel, FxVolumeSlide, voice.Fade);
        } else if (token == ".") {
            SetNote(p, row, voice.Channel, NoteOff, 0, -1);
        } else {
            std::string_view t = token;
            bool slide = false;
            if (t.starts_with("/")) {
                slide = true;
                t.remove_prefix(1);
            }
            int accidental = 0;
            while (!t.empty() && (t[0] == 'b' || t[0] == '#')) {
                accidental += t[0] == 'b' ? -1 : 1;
                t.remove_prefix(1);
            }
            if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
                throw std::runtime_error("bad melody token: " + std::string(token));
            const int degree = t[0] - '0';
            t.remove_prefix(1);
            int octave = 0, volume = voice.Volume;
            for (char c : t) {
                if (c == '\'')
                    ++octave;
                else if (c == ',')
                    --octave;
                else if (c == '!')
                    volume = voice.Accent;
                else if (c == '?')
                    volume = voice.Soft;
                else
                    throw std::runtime_error("bad melody token: " + std::string(token));
            }
            // With Tonic 60 and Scale[2] = 4, the token b3' gives 60 + 4 - 1 + 12 = 75, before
            // Transpose.
            const int note = key.Degree(degree, accidental) + 12 * octave + voice.Transpose;
            SetNote(p, row, voice.Channel, note, voice.Instrument, volume);
            if (slide) {
                // Written directly, after SetNote, because PutEffect would refuse a cell with a
                // volume. The volume is then cleared, since a MOD cell has room for one command.
                TCell& c = p.At(row, voice.Channel);
                c.Effect = FxTonePorta;
                c.Param = voice.Porta;
                c.Volume = -1;
                // Parameter 0 carries on at the speed set on the first row, so the glide lasts
                // through the step.
                for (int r = row + 1; r < row + voice.StepRows; ++r)
                    PutEffect(p, r, voice.Channel, FxTonePorta, 0);
            }
        }
        row += voice.StepRows;
    }
}

// Works like WriteMelody, but digits name tones of the current chord instead of scale degrees.
// Tokens and chords advance together, one step each, so rests count as well.
void WriteBass(TPattern& p, int row0, std::string_view text, const TVoice& voice, const TKey& key,
               const std::vector<TChord>& chords, int firstStep, int bassLow) {
    int row = row0, step = firstStep;
    // Finds the root at or above bassLow, at most 11 semitones up: with bassLow 28 and pitch class
    // 0 it is 36.
    const auto rootOf = [&](const TChord& chord) {
        int n = bassLow;
        while (Mod12(n) != Mod12(key.Tonic + chord.Root))
            ++n;
        return n;
    };
    for (std::string_view token : Tokens(text)) {
        if (row >= p.Rows) throw std::runtime_error("bass runs past the pattern: " + std::string(text));
        const TChord& chord = ChordAt(chords, step);
        std::string_view t = token;
        bool slide = false;
        if (t.starts_with("/")) {
            slide = true;
            t.remove_prefix(1);
        }
        if (t == "-") {
        } else if (t == "~") {
            for (int r = row; r < row + voice.StepRows; ++r)
                PutEffect(p, r, voice.Channel, FxVibrato, voice.Vibrato);
        } else if (t == ".") {
            SetNote(p, row, voice.Channel, NoteOff, 0, -1);
        } else {
            const int root = rootOf(chord);
            int note = root;
            switch (t[0]) {
            case '1':
                break;
            case '3':
                // The third follows the chord: 4 semitones in major, 3 in minor, the suspended
                // tone in a sus chord.
                note = root + chord.Intervals[1];
                break;
            case '5':
                note = root + chord.Intervals[2];
                break;
            case '7':
                // A plain triad has no fourth tone, so a minor seventh is used.
                note = root + (chord.Intervals.size() > 3 ? chord.Intervals[3] : 10);
                break;
            case '8':
                note = root + 12;
                break;
            case '0':
                note = root - 12;
                break;
            case 'p': {
                // The scale step below the root of the next different chord.
                int s = step;
                // Skips the steps that repeat the current chord. The bound stops at the last
                // chord, which becomes the target when no change follows.
                while (s < static_cast<int>(chords.size()) - 1 && SameChord(ChordAt(chords, s), chord))
                    ++s;
                const int target = rootOf(ChordAt(chords, s));
                // Default when neither of the two notes below the target lies in the scale. For
                // target 36 on tonic 0, a scale with 11 gives 35; one with 10 but not 11 gives 34.
                note = target - 1;
                for (int d = 1; d <= 2; ++d) {
                    // Taken relative to the tonic, because key.Scale holds offsets from it.
                    const int pc = Mod12(target - d - key.Tonic);
                    if (std::find(key.Scale.begin(), key.Scale.end(), pc) != key.Scale.end()) {
                        note = target - d;
                        break;
                    }
                }
                break;
            }
            default:
                throw std::runtime_error("bad bass token: " + std::string(token));
            }
            int volume = voice.Volume;
            for (char c : t.substr(1)) {
                if (c == '!')
                    volume = voice.Accent;
                else if (c == '?')
                    volume = voice.Soft;
                else
                    throw std::runtime_error("bad bass token: " + std::string(token));
            }
            SetNote(p, row, voice.Channel, note + voice.Transpose, voice.Instrument, volume);
            if (slide) {
                TCell& c = p.At(row, voice.Channel);
                c.Effect = FxTonePorta;
                c.Param = voice.Porta;
                c.Volume = -1;
            }
        }
        row += voice.StepRows;
        ++step;
    }
}

// One character is one step; blanks and bar lines take no time. Both . and - are rests that leave
// the cell untouched, so . does not stop a drum as it stops a note in the other writers.
void WriteDrums(TPattern& p, int channel, int row0, std::string_view steps, const TKit& kit, int stepRows) {
    int row = row0;
    for (char c : steps) {
        if (c == ' ' || c == '|') continue;
        if (row >= p.Rows) throw std::runtime_error("drums run past the pattern: " + std::string(steps));
        if (c != '.' && c != '-') {
            const auto hit = kit.find(c);
            if (hit == kit.end()) throw std::runtime_error(std::string("no drum for ") + c);
            TCell& cell = p.At(row, channel);
            cell.Note = hit->second.Note;
            cell.Instrument = hit->second.Instrument;
            cell.Volume = hit->second.Volume;
            cell.Effect = hit->second.Effect;
            cell.Param = hit->second.Param;
            // The kit's effect wins over its volume, as a MOD cell cannot hold both.
            if (cell.HasEffect()) cell.Volume = -1;
        }
        row += stepRows;
    }
}

// Plays a three-note chord on one channel: the cell holds the lowest note, and the arpeggio effect
// adds the other two as distances. The voicing is carried from chord to chord so that VoiceLead
// keeps the movement small.
void WriteArpChords(TPattern& p, int row0, int rows, const TVoice& voice, const TKey& key,
                    const std::vector<TChord>& chords, int firstStep, int low, int high,
                    std::string_view rhythm) {
    std::vector<int> voicing;
    const TChord* last = nullptr;
    bool sounding = false;
    std::string steps;
    for (char c : rhythm)
        if (c != ' ' && c != '|') steps.push_back(c);
    for (int r = 0; r < rows; ++r) {
        const int row = row0 + r;
        const int step = firstStep + r / voice.StepRows;
        const TChord& chord = ChordAt(chords, step);
        const bool stepStart = r % voice.StepRows == 0;
        // The rhythm repeats when it is shorter than the part. An empty one acts as holds, with
        // strikes at chord changes.
        const char mark = steps.empty() ? '-' : steps[(r / voice.StepRows) % steps.size()];
        const bool change = last == nullptr || !SameChord(*last, chord);
        if (change) voicing = VoiceLead(chord, key, voicing, low, high, 3);
        last = &chord;
        if (stepStart && mark == '.') {
            SetNote(p, row, voice.Channel, NoteOff, 0, -1);
            // After a stop, holds stay silent until the next strike, even if the chord changes
            // meanwhile.
            sounding = false;
            continue;
        }
        const bool strike = stepStart && (mark == 'x' || (steps.empty() && change));
        // No volume is given here, because PutEffect below would refuse the arpeggio in a cell
        // that has one.
        if (strike) SetNote(p, row, voice.Channel, voicing[0] + voice.Transpose, voice.Instrument, -1);
        if (strike || (sounding && change)) {
            // A chord change while holding retriggers on the new lowest note.
            if (!strike) SetNote(p, row, voice.Channel, voicing[0] + voice.Transpose, voice.Instrument, -1);
            sounding = true;
        }
        if (sounding) {
            // Each distance has four bits, hence the limit of 15. The voicing 57, 60, 64 gives 3
            // and 7, packed as 0x37, and is repeated on every sounding row to keep the arpeggio
            // going.
            const int x = voicing[1] - voicing[0], y = voicing[2] - voicing[0];
            if (x > 15 || y > 15) throw std::runtime_error("chord too wide for an arpeggio");
            PutEffect(p, row, voice.Channel, FxArpeggio, static_cast<uint8_t>((x << 4) | y));
        }
    }
}

// Spreads each chord over the given channels, lowest voice first. Here firstStep counts rows, one
// chord per row. The caller's voicing is read and updated, so a following call leads on from the
// last chord of this one.
void WritePadVoices(TPattern& p, int row0, int rows, const std::vector<int>& channels, uint8_t instrument,
                    int volume, const TKey& key, const std::vector<TChord>& chords, int firstStep, int low,
                    int high, std::vector<int>& voicing) {
    const TChord* last = nullptr;
    for (int r = 0; r < rows; ++r) {
        const TChord& chord = ChordAt(chords, firstStep + r);
        if (last != nullptr && SameChord(*last, chord)) continue;
        const std::vector<int> next =
            VoiceLead(chord, key, voicing, low, high, static_cast<int>(channels.size()));
        for (size_t v = 0; v < channels.size(); ++v) {
            // Common tones are held: only moving voices strike again (first chord strikes all).
            if (last == nullptr || voicing.size() != next.size() || voicing[v] != next[v])
                SetNote(p, row0 + r, channels[v], next[v], instrument, volume);
        }
        voicing = next;
        last = &chord;
    }
}

// Writes just the root and leaves the chord's colour to the choice between the major and minor
// instruments. Sevenths and other added tones do not change the written note.
void WriteChordSamples(TPattern& p, int row0, int rows, const TVoice& voice, uint8_t majorInstrument,
                       uint8_t minorInstrument, const TKey& key, const std::vector<TChord>& chords,
                       int firstStep, int low, std::string_view rhythm) {
    std::string steps;
    for (char c : rhythm)
        if (c != ' ' && c != '|') steps.push_back(c);
    const TChord* last = nullptr;
    for (int r = 0; r < rows; r += voice.StepRows) {
        const int k = r / voice.StepRows;
        const TChord& chord = ChordAt(chords, firstStep + k);
        const char mark = steps.empty() ? '-' : steps[k % steps.size()];
        // Noted before the rhythm mark is looked at, so a change that falls on a . is used up and
        // a later - does not strike it.
        const bool change = last == nullptr || !SameChord(*last, chord);
        last = &chord;
        if (mark == '.') {
            SetNote(p, row0 + r, voice.Channel, NoteOff, 0, -1);
            continue;
        }
        // An x strikes in any case; a - strikes when the chord has just changed, and so does an
        // empty rhythm.
        if (mark != 'x' && !(change && (steps.empty() || mark == '-'))) continue;
        int root = low;
        while (Mod12(root) != Mod12(key.Tonic + chord.Root))
            ++root;
        const uint8_t instrument = chord.Minor() ? minorInstrument : majorInstrument;
        SetNote(p, row0 + r, voice.Channel, root + voice.Transpose, instrument, voice.Volume);
    }
}

// The order string is a looping figure of chord-tone digits. It runs on across chord changes, and
// rests use up a step too, so figure and harmony stay in time.
void WriteArpeggio(TPattern& p, int row0, int rows, std::string_view order, const TVoice& voice,
                   const TKey& key, const std::vector<TChord>& chords, int firstStep, int low) {
    std::string steps;
    for (char c : order)
        if (c != ' ' && c != '|') steps.push_back(c);
    if (steps.empty()) throw std::runtime_error("empty arpeggio");
    const int count = rows / voice.StepRows;
    for (int k = 0; k < count; ++k) {
        const char c = steps[k % steps.size()];
        const int row = row0 + k * voice.StepRows;
        if (c == '-') continue;
        if (c == '.') {
            SetNote(p, row, voice.Channel, NoteOff, 0, -1);
            continue;
        }
        const TChord& chord = ChordAt(chords, firstStep + k);
        const int index = c - '0';
        const int size = static_cast<int>(chord.Intervals.size());
        int base = low;
        while (Mod12(base) != Mod12(key.Tonic + chord.Root))
            ++base;
        // Digits past the last tone wrap into higher octaves: for a triad 0, 4, 7 on base 48,
        // digit 4 is tone 1 one octave up, 48 + 4 + 12 = 64.
        const int note = base + chord.Intervals[index % size] + 12 * (index / size);
        SetNote(p, row, voice.Channel, note + voice.Transpose, voice.Instrument, voice.Volume);
    }
}

// A taken cell is skipped without notice, so callers can lay an effect over a stretch of rows
// without harming its notes.
void PutEffect(TPattern& p, int row, int channel, uint8_t effect, uint8_t param) {
    TCell& c = p.At(row, channel);
    if (!EffectFree(c)) return; // a note's own volume or effect wins
    c.Effect = effect;
    c.Param = param;
}

// For commands whose channel does not matter. It searches from the last channel down and throws
// when the row is full, because here the effect must not get lost.
void PutEffectAnywhere(TPattern& p, int row, uint8_t effect, uint8_t param) {
    for (int ch = p.Channels - 1; ch >= 0; --ch) {
        TCell& c = p.At(row, ch);
        if (EffectFree(c)) {
            c.Effect = effect;
            c.Param = param;
            return;
        }
    }
    throw std::runtime_error("no free effect slot on row " + std::to_string(row));
}

// Both end rows are included, and rows past the pattern's end are ignored.
void SlideVolume(TPattern& p, int channel, int rowFrom, int rowTo, uint8_t param) {
    for (int r = rowFrom; r <= rowTo && r < p.Rows; ++r)
        PutEffect(p, r, channel, FxVolumeSlide, param);
}

// Puts a short volume fade on the row before a note that would cut the one still sounding, and
// turns note-offs without an envelope into fades. The first pass works inside each pattern, the
// second across pattern ends. Pattern lengths and the order list stay as they are.
void SoftenCuts(TModule& module, uint8_t slide) {
    // Only a note that names its instrument resets the volume: before one that does not, a fade
    // would carry over into the new note.
    const auto cuts = [](const TCell& c) {
        // A note reached by tone portamento bends the sounding one instead of restarting it, so
        // there is no cut to soften.
        return c.Note >= 0 && c.Instrument != 0 && c.Effect != FxTonePorta && c.Effect != FxTonePortaVolSlide;
    };
    // A MOD keeps effect slots free where its writer puts speed and tempo (the first row of the
    // song) and the break that ends a short pattern (its last row).
    const auto reserved = [&](const TPattern& p, int row) {
        if (module.Format != TFormat::Mod) return 0;
        int n = 0;
        // Speed 6 and tempo 125 are a MOD's defaults and need no command; speed 5 with tempo 140
        // reserves two slots. Patterns are told apart by address, so the list must not grow while
        // this runs.
        if (row == 0 && !module.Order.empty() && &p == &module.Patterns.at(module.Order[0]))
            n += (module.Speed != 6) + (module.Tempo != 125);
        if (row == p.Rows - 1 && p.Rows < 64) n += 1;
        return n;
    };
    const auto fade = [&](TPattern& p, int row, int ch) {
        TCell& c = p.At(row, ch);
        if (c.Note != NoteNone || !EffectFree(c)) return;
        int free = 0;
        for (int k = 0; k < p.Channels; ++k)
            free += EffectFree(p.At(row, k));
        // The count includes the cell about to be used, so it must exceed the reserve: with one
        // slot reserved, two must be free.
        if (free <= reserved(p, row)) return;
        c.Effect = FxVolumeSlide;
        // The low four bits are the downward speed; the cleared high bits would slide up.
        c.Param = slide & 0x0F;
    };
    // A fade before a note on a silent channel changes nothing: the note resets the volume.
    for (TPattern& p : module.Patterns) {
        for (int ch = 0; ch < p.Channels; ++ch) {
            // The instrument last named on this channel within this pattern; 0 means not known
            // yet.
            uint8_t instrument = 0;
            for (int row = 0; row < p.Rows; ++row) {
                TCell& c = p.At(row, ch);
                if (c.Note == NoteOff) {
                    // In an XM the note-off stays when the instrument has a volume envelope, or
                    // when it cannot be looked up here.
                    const bool enveloped = module.Format == TFormat::Xm &&
                                           (instrument == 0 || instrument > module.Samples.size() ||
                                            module.Samples[instrument - 1].VolumeEnvelope.Enabled());
                    if (!enveloped && !c.HasEffect() && c.Volume < 0) {
                        c.Note = NoteNone;
                        c.Effect = FxVolumeSlide;
                        // Down by 15 on each tick after the first: at speed 6 that is 75, enough
                        // to silence a full 64 within the row.
                        c.Param = 0x0F;
                    }
                    continue;
                }
                if (c.Note >= 0 && c.Instrument != 0) instrument = c.Instrument;
                if (row > 0 && cuts(c)) fade(p, row - 1, ch);
            }
        }
    }
    // Across pattern ends: a pattern's last row fades a channel only if every pattern that follows
    // it in the order list (the song restarts after the last) strikes a note there on its first row.
    for (size_t index = 0; index < module.Patterns.size(); ++index) {
        TPattern& p = module.Patterns[index];
        for (int ch = 0; ch < p.Channels; ++ch) {
            // Stays false for a pattern that is not in the order list, which then gets no fade at
            // its end.
            bool always = false;
            for (size_t k = 0; k < module.Order.size(); ++k) {
                if (module.Order[k] != static_cast<int>(index)) continue;
                const int next = module.Order[(k + 1) % module.Order.size()];
                const TPattern& q = module.Patterns.at(static_cast<size_t>(next));
                // With the order 0, 1, 0, 2, pattern 0 is followed by both 1 and 2, so a single
                // one without a strike ends the search.
                always = cuts(q.At(0, ch));
                if (!always) break;
            }
            if (always) fade(p, p.Rows - 1, ch);
        }
    }
}

// Lowers the last seconds of the order list to silence. Struck notes get scaled volumes, held ones
// a slide. The work is done on copies of the patterns, so earlier plays of the same pattern keep
// their level.
void FadeOut(TModule& module, double seconds) {
    // The small subtraction keeps a quotient that should be whole from rounding up to one more
    // row. Two seconds at 0.12 s a row are 16.7, so 17 rows.
    const int rows = static_cast<int>(std::ceil(seconds / RowSeconds(module) - 1e-9));
    if (rows < 1) return;
    // Volume units each channel slides down per tick so that a full 64 is at 0 after 90 % of the
    // fade, and its last rows are silence.
    const int ticks = std::max(1, (module.Speed - 1) * std::max(1, rows * 9 / 10));
    const uint8_t slide = static_cast<uint8_t>(std::clamp((64 + ticks - 1) / ticks, 1, 15));
    int left = rows; // rows of the fade before the current order position's end
    for (size_t pos = module.Order.size(); pos-- > 0 && left > 0;) {
        TPattern p = module.Patterns.at(static_cast<size_t>(module.Order[pos]));
        const int from = std::max(0, p.Rows - left);
        const int covered = p.Rows - from;
        for (int row = from; row < p.Rows; ++row) {
            // The row's place in the fade, 0..rows-1 (the order list is walked from its end).
            const int k = left - covered + (row - from);
            // With 20 rows, k = 8 leaves 1 - 9/18 = 0.5 and a gain of 0.25, so a note at 64 is
            // struck at 16; from k = 17 on the gain is 0.
            const double rest = std::max(0.0, 1.0 - (k + 1.0) / (0.9 * rows));
            const double gain = rest * rest;
            for (int ch = 0; ch < p.Channels; ++ch) {
                TCell& c = p.At(row, ch);
                const bool strikes = c.Note >= 0 && c.Instrument != 0;
                const bool droppable = c.Effect == FxArpeggio || c.Effect == FxVibrato ||
                                       c.Effect == FxVibratoVolSlide || c.Effect == FxVolumeSlide;
                if (strikes) {
                    // A MOD cell holds one command: the volume takes the slot from an arpeggio,
                    // a vibrato or a slide; any other effect keeps the note at its own volume.
                    if (module.Format == TFormat::Mod && c.HasEffect()) {
                        if (!droppable) continue;
                        c.Effect = 0;
                        c.Param = 0;
                    }
                    // A strike without a volume would start at its sample's own level, so that
                    // level is what gets scaled. Instruments count from 1.
                    const int base = c.Volume >= 0 ? c.Volume : module.Samples.at(c.Instrument - 1u).Volume;
                    c.Volume = static_cast<int>(std::lround(base * gain));
                    continue;
                }
                if (c.Volume >= 0) {
                    c.Volume = static_cast<int>(std::lround(c.Volume * gain));
                    continue;
                }
                // The last row of a short MOD pattern keeps its free slots for the writer's break.
                if (c.Note == NoteOff || (module.Format == TFormat::Mod && p.Rows < 64 && row == p.Rows - 1))
                    continue;
                if (c.Effect == FxSetVolume) {
                    c.Param = static_cast<uint8_t>(std::lround(c.Param * gain));
                } else if (c.Effect == FxVibrato || c.Effect == FxVibratoVolSlide) {
                    // The combined command keeps the vibrato going while the volume falls; the
                    // tone portamento below is handled the same way.
                    c.Effect = FxVibratoVolSlide;
                    c.Param = slide;
                } else if (c.Effect == FxTonePorta || c.Effect == FxTonePortaVolSlide) {
                    c.Effect = FxTonePortaVolSlide;
                    c.Param = slide;
                } else if (!c.HasEffect() || c.Effect == FxArpeggio || c.Effect == FxVolumeSlide) {
                    c.Effect = FxVolumeSlide;
                    c.Param = slide;
                }
            }
        }
        left -= covered;
        module.Patterns.push_back(std::move(p));
        // Just this order position moves to the copy. A pattern played twice within the fade gets
        // two copies, each with its own part of the curve.
        module.Order[pos] = static_cast<int>(module.Patterns.size()) - 1;
    }
}

namespace {

// The silent tail: every channel's volume set to 0 on its first row, nothing else in the pattern.
bool IsSilentTail(const TPattern& p) {
    for (int row = 0; row < p.Rows; ++row)
        for (int ch = 0; ch < p.Channels; ++ch) {
            const TCell& c = p.At(row, ch);
            // The row test makes silencers count on the first row alone; a volume command further
            // down fails the check.
            const bool silencer = row == 0 && c.Effect == FxSetVolume && c.Param == 0 && c.Note == NoteNone &&
                                  c.Volume < 0 && c.Instrument == 0;
            if (!(silencer || c == TCell{})) return false;
            // An empty cell passes the test above, but on the first row every channel needs its
            // silencer.
            if (row == 0 && !silencer) return false;
        }
    return true;
}

} // namespace

// Looks at the last order entry, which is where ClosePass puts the tail, and so tells a closed
// module from an open one.
bool EndsInSilence(const TModule& module) {
    return !module.Order.empty() &&
           IsSilentTail(module.Patterns.at(static_cast<size_t>(module.Order.back())));
}

// Brings a module to its play length: fades the music out, then appends a silent pattern that
// fills the time up to playSeconds plus PassOverrun. A second call is refused, as it would fade
// and extend the song again.
void ClosePass(TModule& module, int playSeconds, double fadeSeconds) {
    if (EndsInSilence(module)) throw std::runtime_error(module.Name + " is closed already");
    int played = 0;
    // Counts rows in play order, so a repeated pattern counts each time. The figure still holds
    // after FadeOut, whose copies keep their length.
    for (int index : module.Order)
        played += module.Patterns.at(static_cast<size_t>(index)).Rows;
    const double row = RowSeconds(module);
    if (played * row > playSeconds + 1e-9)
        throw std::runtime_error(module.Name + "'s music runs past its play length");
    if (row > 1.0) throw std::runtime_error(module.Name + ": rows longer than a second");
    // Runs before the tail is appended; otherwise the fade would be spent on the silent rows.
    FadeOut(module, fadeSeconds);
    const int total = static_cast<int>(std::ceil((playSeconds + PassOverrun) / row - 1e-9));
    // At least two rows: a MOD's short pattern ends in a break on its last row, beside the silencers.
    const int tail = std::max(2, total - played);
    if (tail > 64) throw std::runtime_error(module.Name + "'s music ends too long before its play length");
    TPattern p(tail, module.Channels);
    for (int ch = 0; ch < p.Channels; ++ch) {
        // One command per channel is enough, because the volume stays at 0 until a note or command
        // changes it. The rows below must stay empty for IsSilentTail to recognise the pattern.
        p.At(0, ch).Effect = FxSetVolume;
        p.At(0, ch).Param = 0;
    }
    module.Order.push_back(module.AddPattern(p));
}

} // namespace qv::music
