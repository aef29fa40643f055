// The capture as a video: MP4 or MKV, made by workers in parts and joined under one sound track.
#pragma once

#include <string>
#include <vector>

#include "tools/capture/CaptureOptions.h"

namespace qv {

// Captures into plan.FinalPath and plan.WavPath; args are the capture's own arguments, which its
// workers are given too, and self the executable they run. Returns the exit code.
int RunVideo(const TCaptureOptions& options, const TCapturePlan& plan, std::vector<std::string> args,
             std::string self);

} // namespace qv
