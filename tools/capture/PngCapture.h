// The capture as a PNG sequence with its WAV.
#pragma once

#include "tools/capture/CaptureOptions.h"

namespace qv {

// Captures into plan.FrameDir and plan.WavPath, which PrepareOutputs made; returns the exit code.
int RunPng(const TCaptureOptions& options, const TCapturePlan& plan);

} // namespace qv
