// qvvororeve1-capture: the intro captured frame-exact to a video file or a PNG sequence with a WAV,
// on a virtual clock at exactly 60 frames per second. See --help.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/capture/Capture.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/Progress.h"
#include "tools/capture/WavWriter.h"
#include "tools/common/Process.h"

namespace {

constexpr const char* Name = "qvvororeve1-capture";
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 130;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Name, message.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    using namespace qv;
    const TParsedOptions parsed = ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Error.empty()) return Fail(ExitUsage, parsed.Error);
    const TCaptureOptions& options = parsed.Options;
    if (options.Help) {
        std::fputs(CaptureUsage().c_str(), stdout);
        return ExitDone;
    }

    const TPlanResult planned = PlanCapture(options, FindProgramOnPath("ffmpeg", std::getenv("PATH")));
    if (!planned.Error.empty()) return Fail(ExitUsage, planned.Error);
    const TCapturePlan& plan = planned.Plan;
    if (std::string error = PrepareOutputs(plan); !error.empty()) return Fail(ExitUsage, error);

    TWavWriter wav;
    if (!wav.Open(plan.WavPath)) return Fail(ExitUsage, wav.Error());
    const int32_t width = 640 * options.Scale, height = 480 * options.Scale;
    std::unique_ptr<IFrameSink> sink;
    if (plan.Format == TCaptureFormat::Png) {
        sink = std::make_unique<TPngSequence>(plan.FrameDir);
    } else {
        auto encoder =
            std::make_unique<TFfmpegEncoder>(plan.FfmpegPath, plan.Format, width, height, plan.VideoOnlyPath);
        if (!encoder->Start()) {
            wav.Close();
            std::error_code ec;
            std::filesystem::remove(plan.WavPath, ec);
            return Fail(ExitFailed, encoder->Error());
        }
        sink = std::move(encoder);
    }

    TCaptureSettings settings;
    settings.Frames = options.Frames;
    settings.Seed = options.Seed;
    settings.Scale = options.Scale;
    settings.Keys = options.Keys;
    settings.Calm = options.Calm;
    TFrameCapture capture(settings, *sink, wav);
    const bool terminal = IsTerminal(stderr);
    TProgressBar progress(stderr, terminal && EnableTerminalEscapes(stderr));
    capture.OnProgress = [&](uint64_t done, uint64_t total) { progress.Update(done, total); };
    const TCaptureResult result = capture.Run();
    progress.Finish();

    const bool framesOk = sink->Close();
    const bool audioOk = wav.Close();
    std::string error = result.Error;
    if (error.empty() && !framesOk) error = sink->Error();
    if (error.empty() && !audioOk) error = wav.Error();

    std::string made;
    if (plan.Format == TCaptureFormat::Png) {
        made = plan.FrameDir;
        if (result.Frames > 0) std::printf("To make a video of it: %s\n", CombineCommand(plan).c_str());
    } else if (framesOk && audioOk && result.Frames > 0) {
        if (std::string muxError =
                MuxWithAudio(plan.FfmpegPath, plan.Format, plan.VideoOnlyPath, plan.WavPath, plan.VideoPath);
            !muxError.empty()) {
            if (error.empty()) error = muxError + "; the picture alone is in '" + plan.VideoOnlyPath + "'";
        } else {
            std::error_code ec;
            std::filesystem::remove(plan.VideoOnlyPath, ec);
            made = plan.VideoPath;
        }
    } else {
        std::error_code ec;
        std::filesystem::remove(plan.VideoOnlyPath, ec);
    }

    const double seconds = static_cast<double>(result.Frames) / CaptureFps;
    switch (result.End) {
    case TCaptureEnd::StartFailed:
        return Fail(ExitFailed, error);
    case TCaptureEnd::WriteFailed:
        return Fail(ExitFailed, error + " (after " + std::to_string(result.Frames) + " frames)");
    default:
        break;
    }
    if (!error.empty()) return Fail(ExitFailed, error);
    if (result.End == TCaptureEnd::Interrupted) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "interrupted after %llu frames (%.2f s); they are kept with their sound",
                      static_cast<unsigned long long>(result.Frames), seconds);
        return Fail(ExitInterrupted, text);
    }
    if (terminal)
        std::fprintf(stderr, "%s: %llu frames (%.2f s) in %s, sound in %s\n", Name,
                     static_cast<unsigned long long>(result.Frames), seconds, made.c_str(),
                     plan.WavPath.c_str());
    return ExitDone;
}
