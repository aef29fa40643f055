// PNG frames through the common PNG writer, the ffmpeg pipe and the final mux.
#include "tools/capture/FrameSinks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/common/Png.h"

namespace qv {

namespace {

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string Dimensions(int32_t w, int32_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace

std::vector<uint8_t> EncodeFramePng(const TRgbFrame& frame, int level) {
    return EncodePngRgb(frame.Width, frame.Height, frame.Rgb, {.Level = level, .RepeatRows = frame.Scale});
}

// A presented picture, encoded once by whichever worker needs it first.
struct TPngSequence::TPicture {
    std::vector<uint8_t> Rgb;
    TRgbFrame Frame;
    std::once_flag Encoded;
    std::vector<uint8_t> Png;
};

TPngSequence::TPngSequence(std::string dir, unsigned workers) : FDir(std::move(dir)) {
    if (workers == 0) workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    FMaxPending = 2 * workers;
    for (unsigned i = 0; i < workers; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TPngSequence::~TPngSequence() {
    Close();
}

void TPngSequence::Failed(const std::string& error) {
    std::lock_guard lock(FMutex);
    if (FError.empty()) FError = error;
}

bool TPngSequence::Write(const TRgbFrame& frame) {
    std::shared_ptr<TPicture> picture;
    if (FLast && frame.Picture == FLastPicture && frame.Width == FLast->Frame.Width) {
        picture = FLast;
    } else {
        picture = std::make_shared<TPicture>();
        const size_t bytes = static_cast<size_t>(frame.Width) * frame.Height * 3;
        picture->Rgb.assign(frame.Rgb, frame.Rgb + bytes);
        picture->Frame = frame;
        picture->Frame.Rgb = picture->Rgb.data();
        FLast = picture;
        FLastPicture = frame.Picture;
    }
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FJobs.size() < FMaxPending || !FError.empty(); });
    if (!FError.empty() || FClosing) return false;
    FJobs.push_back({frame.Index, std::move(picture)});
    FChanged.notify_all();
    return true;
}

void TPngSequence::Work() {
    while (true) {
        TJob job;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FJobs.empty() || FClosing; });
            if (FJobs.empty()) return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            FChanged.notify_all();
        }
        TPicture& p = *job.Picture;
        std::call_once(p.Encoded, [&] { p.Png = EncodeFramePng(p.Frame); });
        const std::string path = (std::filesystem::path(FDir) / FrameFileName(job.Index)).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(p.Png.data(), 1, p.Png.size(), f) == p.Png.size();
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            Failed(Errno("cannot write '" + path + "'"));
            std::lock_guard lock(FMutex);
            FChanged.notify_all();
        } else {
            std::lock_guard lock(FMutex);
            ++FWritten;
        }
    }
}

bool TPngSequence::Close() {
    {
        std::lock_guard lock(FMutex);
        FClosing = true;
        FChanged.notify_all();
    }
    for (auto& t : FWorkers)
        t.join();
    FWorkers.clear();
    FLast.reset();
    std::lock_guard lock(FMutex);
    return FError.empty();
}

std::string TPngSequence::Error() const {
    std::lock_guard lock(FMutex);
    return FError;
}

uint64_t TPngSequence::FilesWritten() const {
    std::lock_guard lock(FMutex);
    return FWritten;
}

TFfmpegEncoder::TFfmpegEncoder(std::string ffmpeg, TCaptureFormat format, int32_t width, int32_t height,
                               std::string path)
    : FFfmpeg(std::move(ffmpeg)), FPath(std::move(path)), FFormat(format), FWidth(width), FHeight(height) {}

TFfmpegEncoder::~TFfmpegEncoder() {
    Close();
}

bool TFfmpegEncoder::Start() {
    std::vector<std::string> args{
        FFfmpeg,      "-hide_banner", "-loglevel", "error",  "-nostats",    "-y",
        "-f",         "rawvideo",     "-pix_fmt",  "rgb24",  "-video_size", Dimensions(FWidth, FHeight),
        "-framerate", "60",           "-i",        "pipe:0", "-an"};
    if (FFormat == TCaptureFormat::Mkv) {
        // Lossless RGB, every frame a key frame, checksummed slices: for archives.
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1",
                                 "-pix_fmt", "bgr0"});
    } else {
        // BT.709 conversion, tagged as such, in the 4:2:0 layout every player decodes.
        args.insert(args.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v",
                                 "libx264", "-preset", "medium", "-crf", "18", "-colorspace", "bt709",
                                 "-color_primaries", "bt709", "-color_trc", "bt709"});
    }
    args.insert(args.end(), {"-f", "matroska", FPath});
    if (!FChild.Start(args, TChildInput::Pipe)) {
        FError = FChild.Error();
        return false;
    }
    return true;
}

bool TFfmpegEncoder::Write(const TRgbFrame& frame) {
    if (!FChild.Started() || !FError.empty()) return false;
    if (frame.Width != FWidth || frame.Height != FHeight) {
        FError = "frame of " + Dimensions(frame.Width, frame.Height) + " for an encoder of " +
                 Dimensions(FWidth, FHeight);
        return false;
    }
    if (!FChild.WriteInput(frame.Rgb, static_cast<size_t>(FWidth) * FHeight * 3)) {
        FError = "ffmpeg stopped taking frames: " + FChild.Error();
        return false;
    }
    return true;
}

bool TFfmpegEncoder::Close() {
    if (FChild.Started()) {
        const int status = FChild.Wait();
        if (status != 0 && FError.empty()) FError = "ffmpeg failed to encode '" + FPath + "'";
    }
    return FError.empty();
}

std::string MuxWithAudio(const std::string& ffmpeg, TCaptureFormat format, const std::string& videoOnly,
                         const std::string& wav, const std::string& out) {
    std::vector<std::string> args{ffmpeg,  "-hide_banner", "-loglevel", "error", "-nostdin", "-nostats",
                                  "-y",    "-i",           videoOnly,   "-i",    wav,        "-map",
                                  "0:v:0", "-map",         "1:a:0",     "-c:v",  "copy"};
    if (format == TCaptureFormat::Mkv)
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska", out});
    else
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart", "-f", "mp4", out});
    TChildProcess child;
    if (!child.Start(args, TChildInput::Nothing)) return child.Error();
    if (child.Wait() != 0) return "ffmpeg failed to write '" + out + "'";
    return {};
}

} // namespace qv
