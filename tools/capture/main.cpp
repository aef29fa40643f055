// qvvororeve1-capture: the intro captured frame-exact to a video file or a PNG sequence with a WAV,
// on a virtual clock at exactly 60 frames per second. See --help.
//
// A video is made by several workers at once: the show is deterministic, so each worker process
// replays it from the start without converting frames (the virtual clock makes that fast) up to
// the first frame of its segment, and encodes its segment; the capture itself encodes the first
// segment and the whole sound, and joins the segments, without encoding them again, under that one
// audio track. Everything in between lives in a temporary folder beside the video, and the video
// takes its name only when it is complete.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/capture/CaptureOptions.h"
#include "tools/capture/CaptureRun.h"
#include "tools/capture/ChunkWorker.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/PngCapture.h"
#include "tools/capture/System.h"
#include "tools/capture/VideoCapture.h"
#include "tools/common/Process.h"

using namespace qv;

namespace {

// The help or the version on standard output; a full disk or a closed pipe there is a failure.
int PrintToStdout(const std::string& text) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) >= 0;
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return ExitDone;
    const int error = errno;
    return Fail(ExitFailed, std::string("cannot write to standard output") +
                                (error ? std::string(": ") + std::strerror(error) : std::string()));
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else, and before the first child: a quit signal from here on is a quit.
    InstallCaptureQuitSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const TParsedOptions parsed = ParseCaptureOptions(args);
    if (!parsed.Error.empty()) return Fail(ExitUsage, parsed.Error);
    const TCaptureOptions& options = parsed.Options;
    if (options.Help) return PrintToStdout(CaptureUsage());
    if (options.Version) return PrintToStdout(CaptureVersion());
    SetFfmpegStallLimit(options.StallMs);
    if (options.Worker) return RunWorker(options);

    const TPlanResult planned = PlanCapture(options, FindProgramOnPath("ffmpeg", std::getenv("PATH")));
    if (!planned.Error.empty()) return Fail(ExitUsage, planned.Error);
    TCapturePlan plan = planned.Plan;
    if (std::string error = PrepareOutputs(plan); !error.empty()) return Fail(ExitUsage, error);
    if (plan.Format == TCaptureFormat::Png) return RunPng(options, plan);
    return RunVideo(options, plan, args, OwnExecutable(argv[0]));
}
