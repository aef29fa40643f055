/*
 * Turns parsed options into capture settings and frame sizes, names the workers' part files, and
 * words how a run ended. Messages go to stderr, and the exit code is handed back for the caller to
 * return. GuardShowFiles has to run before the show writes its files, because it tells old from
 * new by what exists at that moment.
 */
#include "tools/capture/CaptureRun.h"

#include <cstdio>
#include <filesystem>

#include "jukebox/TuneTable.h"
#include "tools/capture/System.h"

namespace qv {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", CaptureName, message.c_str());
    return code;
}

std::string SecondsText(uint64_t frames) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu frames (%.2f s)", static_cast<unsigned long long>(frames),
                  static_cast<double>(frames) / CaptureFps);
    return text;
}

int Kept(uint64_t frames, bool interrupted, bool terminal, const std::string& picture,
         const std::string& wav) {
    if (interrupted)
        return Fail(QuitExitStatus(),
                    "interrupted after " + SecondsText(frames) + "; they are kept with their sound");
    if (terminal)
        std::fprintf(stderr, "%s: %s in %s, sound in %s\n", CaptureName, SecondsText(frames).c_str(),
                     picture.c_str(), wav.c_str());
    return ExitDone;
}

void GuardShowFiles(TLeftoverGuard& guard) {
    std::vector<std::string> names{"topaz.fon"};
    for (const auto& tune : TuneFiles)
        names.emplace_back(tune);
    for (const auto& name : names) {
        std::error_code ec;
        // The link itself is looked at, not its target, so even a dangling link of this name
        // counts as present and is not listed for removal.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) guard.Remove(name);
        // What the show writes goes under a temporary name first: "<name>.qvvororeve1-<16 hex>.tmp".
        guard.RemoveLike(".", name + ".qvvororeve1-", ".tmp");
    }
}

TCaptureSettings SettingsOf(const TCaptureOptions& options) {
    TCaptureSettings settings;
    settings.Frames = options.Frames;
    settings.Seed = options.Seed;
    settings.Scale = options.Scale;
    if (options.Fit) {
        settings.Width = options.Fit->Width;
        settings.Height = options.Fit->Height;
    }
    settings.Keys = options.Keys;
    settings.Calm = options.Calm;
    // A worker is told its video's format; the capture itself names PNGs by --format or sets it.
    settings.FadeFrames = FadeFramesFor(options, options.Format.value_or(TCaptureFormat::Mp4));
    return settings;
}

int32_t FrameWidth(const TCaptureOptions& o) {
    // A fit's frame can be wider than its picture: 4k gives 3840, while the picture at scale 4 is
    // 640 * 4 = 2560.
    return o.Fit ? o.Fit->Width : 640 * o.Scale;
}
int32_t FrameHeight(const TCaptureOptions& o) {
    return o.Fit ? o.Fit->Height : 480 * o.Scale;
}

std::string SegmentExtension(TCaptureFormat format) {
    return format == TCaptureFormat::Mkv ? ".nut" : ".ts";
}

std::string ChunkName(uint64_t chunk, const std::string& suffix) {
    char name[32];
    // Four digits are a minimum: part 7 with ".taken" gives "chunk-0007.taken", and even a
    // 20-digit number fits the buffer.
    std::snprintf(name, sizeof name, "chunk-%04llu", static_cast<unsigned long long>(chunk));
    return name + suffix;
}

} // namespace qv
