// Writers of the two module file formats: four-channel ProTracker MOD ("M.K.") and XM 1.04.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/music/Module.h"

namespace qv::music {

// Both throw std::runtime_error when the module cannot be written as given (a note outside the
// format's range, more data than TargetBytes, a volume with no free effect slot, ...).
std::vector<uint8_t> WriteMod(const TModule& module);
std::vector<uint8_t> WriteXm(const TModule& module);
std::vector<uint8_t> WriteModule(const TModule& module);

// Sample values as stored: -1..1 scaled to -127..127 and rounded.
std::vector<int8_t> QuantiseSample8(const std::vector<float>& data);
std::vector<int16_t> QuantiseSample16(const std::vector<float>& data);

// ProTracker note index 0..35 (C-1..B-3) for a MIDI note played on a sample, and the sample's
// finetune (-8..7, eighths of a semitone) that puts its Rate on that grid.
int ModNoteIndex(const TSample& sample, int midi);
int ModFinetune(const TSample& sample);
// XM note 1..96 (C-0..B-7) and the sample's relative note and finetune (1/128 semitone).
int XmNote(const TSample& sample, int midi);
void XmTuning(const TSample& sample, int& relativeNote, int& finetune);

} // namespace qv::music
