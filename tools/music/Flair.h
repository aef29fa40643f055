// Tracker flair written over the notation's lines: effect columns by hand, echoes written as
// repeated notes, and drum hits fitted between another part's notes.
#pragma once

#include <string_view>

#include "tools/music/Compose.h"
#include "tools/music/Module.h"

namespace qv::music {

// One effect per row on a channel from row0: "." or "-" writes none, "|" is ignored, any other
// token is three hex digits, the command and its parameter ("037" an arpeggio, "103" a slide up,
// "203" a slide down, "310" a slide to the note, "446" vibrato, "A02" a fade, "E93" a retrigger,
// "ED2" the note delayed by two ticks). A note's volume gives way to the effect, as a MOD cell
// holds one command; a note-off keeps its row.
void WriteEffects(TPattern& p, int channel, int row0, std::string_view text);

// Where a written echo may land: only in the rest after a note has been stopped, as a sustained
// voice needs (a repeat over its own held note would only dip it), or also over the holds of a
// voice whose notes die away by themselves (a bell, a pluck, a stab).
enum class TEchoInto { Rests, Holds };

// Echoes written out: after each note struck on the channel between fromRow and toRow, the same
// note again every `delay` rows, each at `gain` times the volume before it and fading over the rows
// after it, up to `repeats` times, while the rows it lands on hold no note and no effect (a stop
// gives way to it) and no other note has come in between.
void EchoNotes(const TModule& module, TPattern& p, int channel, int delay, int repeats, double gain,
               TEchoInto into, int fromRow = 0, int toRow = 1 << 30);

// Drum hits (one kit letter per row from row0, "." or "-" none, "|" ignored) written only on rows
// where no note strikes on the channel: a line on the same channel keeps its notes, and a hit takes
// over a row that only held a stop or an effect (a chord stab is gated by the hat that follows).
void WriteDrumsInGaps(TPattern& p, int channel, int row0, std::string_view steps, const TKit& kit);

// Takes a sample's slowly moving offset out of its body before the loop: the mean over one period
// of its pitch (`periodFrames`) follows the envelope where a pulse wave's offset decays with it, and
// the loop's own correction cannot reach it. Leaves the loop and the first frame as they are.
void RemoveBodyOffset(TSample& sample, double periodFrames);

} // namespace qv::music
