// Voices and phrase helpers the tunes share: lush detuned pads, and the line writers
// their arrangements use beyond the common notation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/music/Compose.h"
#include "tools/music/Module.h"
#include "tools/music/Synth.h"

namespace qv::music {

// Bars of notation joined into one line, in the order given.
std::string Line(const std::vector<std::string_view>& bars);

// A chord pad of many detuned saw and triangle voices per chord tone, each drifting slowly in pitch,
// behind a gently opening low-pass, crossfade-looped: the wide, moving chorus of a pad (`spread`
// cents between the outer voices of each tone).
TSample LushPad(double rate, double hz, const std::vector<int>& intervals, float cutoff, float spread,
                uint32_t seed);

// A volume slide down on one channel on every `every`th row of a span whose effect slot is free:
// `param` is the A0y of each such row, so the voice decays by y per tick towards silence.
void FadeChannel(TPattern& p, int channel, int fromRow, int toRow, uint8_t param, int every = 1);

// Fades a channel from `volume` to silence between two rows: single-step slides (A01) spread
// evenly over the span, as many as the module's speed needs to bring that volume to 0.
void FadeChannelOut(const TModule& module, TPattern& p, int channel, int fromRow, int toRow, int volume);

// Swells a channel in from the note on `row`: it starts at `start` volume (-1: the sample's own),
// and single-step slides up (A10) spread over the next `rows` rows bring it to `target`.
void SwellChannel(const TModule& module, TPattern& p, int channel, int row, int start, int target, int rows);

// The rows of silence that end a closing pattern: the last 0.4 s before the play length, so the
// music has died away before the jukebox moves on.
int QuietRows(const TModule& module);

// Silence from `row` to the pattern's end: every channel's volume set to 0 there (a key-off would
// leave an XM envelope's release ringing).
void CutToSilence(TPattern& p, int row);

// One effect on every row of a span of a channel whose effect slot is free (a bend with 1xx/2xx,
// a trill with 0xy, vibrato...); rows holding a note's volume or another effect keep theirs.
void EffectSpan(TPattern& p, int channel, int fromRow, int toRow, uint8_t effect, uint8_t param);

// Arpeggio (0xy) on the free rows of a span of a channel while a note holds there, wherever the
// held note (the last one struck above in the pattern) plus the larger of x and y stays at or
// below `highest` (MIDI): a MOD plays arpeggio notes from its period table, which ends at B-3.
void ShimmerHeld(TPattern& p, int channel, int fromRow, int toRow, uint8_t param, int highest);

// A tracker echo: the notes (and stops) of channel `from` between fromRow and toRow played again
// on channel `to`, `delayRows` later and at `gain` of their volume, wherever that channel's cell is
// empty; an echo that would fall past the pattern's end is left out. A slide to a note echoes as a
// slide.
void EchoChannel(const TModule& module, TPattern& p, int from, int to, int delayRows, double gain,
                 int fromRow = 0, int toRow = 1 << 30);

} // namespace qv::music
