// A worker process of a video, started by the capture itself with the --worker-* options.
#pragma once

#include "tools/capture/CaptureOptions.h"

namespace qv {

// Replays the show in the worker's own folder and encodes the parts of the video it takes;
// returns the process's exit code.
int RunWorker(const TCaptureOptions& options);

} // namespace qv
