// The capture as a PNG sequence with its WAV.
#include "tools/capture/PngCapture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tools/capture/Capture.h"
#include "tools/capture/CaptureRun.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/Progress.h"
#include "tools/capture/SoundLevel.h"
#include "tools/capture/System.h"
#include "tools/capture/WavWriter.h"
#include "tools/common/Process.h"

namespace qv {

namespace fs = std::filesystem;

int RunPng(const TCaptureOptions& options, const TCapturePlan& plan) {
    // Killed, the capture leaves the frames so far and a WAV that plays up to the last second of
    // them; the show's own files go.
    TLeftoverGuard guard;
    guard.Start();
    GuardShowFiles(guard);
    TWavWriter wav;
    if (!wav.Open(plan.WavPath)) return Fail(ExitUsage, wav.Error());
    TPngSequence sink(plan.FrameDir, options.Jobs);
    TCaptureSettings settings = SettingsOf(options);
    settings.FadeFrames = FadeFramesFor(options, TCaptureFormat::Png);
    TFrameCapture capture(settings, sink, wav);
    const bool terminal = IsTerminal(stderr);
    TProgressBar progress(stderr, terminal && EnableTerminalEscapes(stderr));
    capture.OnProgress = [&](uint64_t done, uint64_t total) { progress.Update(done, total); };
    const TCaptureResult result = capture.Run();
    progress.Finish();

    const bool framesOk = sink.Close();
    std::string error = result.Error;
    if (error.empty() && !framesOk) error = sink.Error();
    if (error.empty() && !wav.Close()) error = wav.Error();
    if (result.End == TCaptureEnd::StartFailed) {
        // Nothing was captured: no sound file of nothing is left.
        std::error_code ec;
        fs::remove(plan.WavPath, ec);
        return Fail(ExitFailed, error);
    }

    if (!error.empty()) {
        // What is kept matches: the frames from the first on that are whole on disk, and their
        // sound; later frames are removed.
        uint64_t kept = std::min(sink.ContiguousFrames(), result.Frames);
        wav.CloseAt(kept * CaptureSamplesPerFrame);
        kept = std::min(kept, wav.Frames() / CaptureSamplesPerFrame);
        wav.CloseAt(kept * CaptureSamplesPerFrame);
        std::error_code ec;
        for (uint64_t f = kept; f < result.Frames; ++f)
            fs::remove(fs::path(plan.FrameDir) / FrameFileName(f), ec);
        return Fail(ExitFailed, error + "; kept " + SecondsText(kept) + " with their sound");
    }
    if (options.Loudness && result.Frames > 0)
        if (std::string levelError = LevelWaveFile(plan.WavPath, *options.Loudness); !levelError.empty())
            return Fail(ExitFailed, levelError);
    if (result.Frames > 0) std::printf("To make a video of it: %s\n", CombineCommand(plan).c_str());
    return Kept(result.Frames, result.End == TCaptureEnd::Interrupted, terminal, plan.FrameDir, plan.WavPath);
}

} // namespace qv
