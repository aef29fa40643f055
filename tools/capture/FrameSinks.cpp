// PNG frames through the common PNG writer, the ffmpeg pipe and the final mux.
#include "tools/capture/FrameSinks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/base/Signals.h"

#include "tools/capture/System.h"
#include "tools/common/Png.h"

namespace qv {

namespace {

// Reads errno as it stands at the call, so call it straight after the failed operation, before
// another library call can change the value.
std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string Dimensions(int32_t w, int32_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace

// Needs an RGB frame: Rgb is read, Yuv420 is not. Scale is handed on as the number of equal rows
// in a block, so a frame of scale 3 has two repeated rows after each first one.
std::vector<uint8_t> EncodeFramePng(const TRgbFrame& frame, int level) {
    return EncodePngRgb(frame.Width, frame.Height, frame.Rgb, {.Level = level, .RepeatRows = frame.Scale});
}

// A presented picture, encoded once by whichever worker needs it first.
struct TPngSequence::TPicture {
    std::vector<uint8_t> Rgb;
    // A copy of the caller's frame whose Rgb points into the vector above, so a worker can encode
    // it after the caller has reused its buffer. The picture must stay where it was made, which
    // the shared pointers to it see to.
    TRgbFrame Frame;
    // Guards Png: one worker fills it, others with the same picture wait in call_once and then
    // read it without FMutex.
    std::once_flag Encoded;
    std::vector<uint8_t> Png;
};

// With workers 0, 2 usable processors give 2 threads and 16 give 4. The threads start in the body,
// not in the initializer list, because Work() uses the mutex and the queue, which are declared
// after FWorkers.
TPngSequence::TPngSequence(std::string dir, unsigned workers) : FDir(std::move(dir)) {
    if (workers == 0) workers = std::max(1u, std::min(4u, UsableProcessors()));
    // The bound on the queue, and so on the memory held: 4 workers allow 8 jobs waiting besides
    // those being written.
    FMaxPending = 2 * workers;
    for (unsigned i = 0; i < workers; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TPngSequence::~TPngSequence() {
    Close();
}

// Keeps the first error, the later ones usually being its consequences. It takes FMutex itself, so
// the caller must not hold it.
void TPngSequence::Failed(const std::string& error) {
    std::lock_guard lock(FMutex);
    if (FError.empty()) FError = error;
}

// Hands the frame to the workers and returns before it is on disk; a failure there shows in a
// later Write or in Close. FLast and FLastPicture are used without the lock, so Write and Close
// belong to one thread.
bool TPngSequence::Write(const TRgbFrame& frame) {
    std::shared_ptr<TPicture> picture;
    // Same picture number and width as the frame before: the job shares that picture, so its
    // pixels are neither copied nor encoded again. Only the frame before is compared: pictures 1,
    // 2, 1 make three encodings.
    if (FLast && frame.Picture == FLastPicture && frame.Width == FLast->Frame.Width) {
        picture = FLast;
    } else {
        picture = std::make_shared<TPicture>();
        // Widened before multiplying, so that a large frame does not overflow 32 bits.
        const size_t bytes = static_cast<size_t>(frame.Width) * frame.Height * 3;
        picture->Rgb.assign(frame.Rgb, frame.Rgb + bytes);
        picture->Frame = frame;
        picture->Frame.Rgb = picture->Rgb.data();
        FLast = picture;
        FLastPicture = frame.Picture;
    }
    std::unique_lock lock(FMutex);
    // Waits while the queue is full, which slows the capture to the speed of the disk. An error
    // must end the wait too, or a caller could wait for room that no longer matters.
    FChanged.wait(lock, [&] { return FJobs.size() < FMaxPending || !FError.empty(); });
    if (!FError.empty() || FClosing) return false;
    FJobs.push_back({frame.Index, std::move(picture)});
    FChanged.notify_all();
    return true;
}

// Each worker takes a job under the lock, then encodes and writes it without the lock, so files
// can be finished out of order.
void TPngSequence::Work() {
    while (true) {
        TJob job;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FJobs.empty() || FClosing; });
            // Reached with an empty queue only when closing. Jobs still queued at Close are
            // therefore written before the threads end.
            if (FJobs.empty()) return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            // A place has come free: wakes a Write waiting for room. The one condition variable
            // serves both sides, hence notify_all.
            FChanged.notify_all();
        }
        TPicture& p = *job.Picture;
        std::call_once(p.Encoded, [&] { p.Png = EncodeFramePng(p.Frame); });
        const std::string path = (std::filesystem::path(FDir) / FrameFileName(job.Index)).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(p.Png.data(), 1, p.Png.size(), f) == p.Png.size();
        const int writeErrno = errno;
        // fclose writes out what is still buffered, so a full disk may show only here.
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            // No empty or partial frame is left: the file goes, and the frames after it with it.
            const std::string error = Errno("cannot write '" + path + "'");
            if (f) std::remove(path.c_str());
            errno = writeErrno;
            // Called before the lock below is taken, since Failed() locks the same mutex, which is
            // not recursive.
            Failed(error);
            std::lock_guard lock(FMutex);
            FChanged.notify_all();
        } else {
            std::lock_guard lock(FMutex);
            ++FWritten;
            // Moves the contiguous count over out-of-order files. If frames 0, 2, 1 finish in that
            // order, the count goes to 1, stays at 1 with 2 kept in FAhead, then goes to 3 as 1
            // and 2 are both taken out.
            FAhead.insert(job.Index);
            while (!FAhead.empty() && *FAhead.begin() == FContiguous) {
                FAhead.erase(FAhead.begin());
                ++FContiguous;
            }
        }
    }
}

// May be called again, as the destructor does: with FWorkers empty there is nothing to join, and
// the same result comes back.
bool TPngSequence::Close() {
    {
        std::lock_guard lock(FMutex);
        FClosing = true;
        FChanged.notify_all();
    }
    // FMutex must not be held here: the workers need it to empty the queue and leave.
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

// Can be lower than FilesWritten(): with frames 0, 1 and 3 on disk it is 2, while three files are
// written.
uint64_t TPngSequence::ContiguousFrames() const {
    std::lock_guard lock(FMutex);
    return FContiguous;
}

// Reads the whole log, splits it into lines, joins the last `count` and makes the result fit for a
// message. A log that cannot be opened gives "", as an empty one does.
std::string LastLogLines(const std::string& path, size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are dropped, so "\r\n" ends one line rather than two, and blank lines do
        // not use up the count.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string joined;
    // With 5 lines and a count of 3 this starts at index 2; with no more lines than the count, at
    // 0.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        joined += (joined.empty() ? "" : " / ") + lines[i];
    // One line of text whatever ffmpeg wrote: control bytes and bytes that are not UTF-8 become
    // '?', and a long tail is cut.
    std::string clean;
    for (size_t i = 0; i < joined.size();) {
        const auto c = static_cast<unsigned char>(joined[i]);
        // The length a UTF-8 lead byte announces; 0 for a byte that cannot begin a character, such
        // as a continuation byte.
        size_t length = c < 0x80                ? 1
                        : c >= 0xC2 && c < 0xE0 ? 2
                        : c >= 0xE0 && c < 0xF0 ? 3
                        : c >= 0xF0 && c < 0xF5 ? 4
                                                : 0;
        // A character cut short or with a wrong continuation byte gets length 0, which also ends
        // this loop.
        for (size_t k = 1; k < length; ++k)
            if (i + k >= joined.size() || (static_cast<unsigned char>(joined[i + k]) & 0xC0) != 0x80)
                length = 0;
        if (length == 0 || c < 0x20 || c == 0x7F) {
            clean += '?';
            // Only one byte is passed over, so what follows a bad byte is judged afresh: 0xC3
            // followed by 'A' gives "?A".
            ++i;
        } else {
            clean.append(joined, i, length);
            i += length;
        }
    }
    constexpr size_t Most = 400;
    if (clean.size() > Most) {
        size_t from = clean.size() - Most;
        // The cut may fall inside a character: its remaining continuation bytes are skipped, so
        // the tail starts at a whole one and may be a little under 400 bytes.
        while (from < clean.size() && (static_cast<unsigned char>(clean[from]) & 0xC0) == 0x80)
            ++from;
        clean = "..." + clean.substr(from);
    }
    return clean;
}

namespace {
// In milliseconds, shared by every watch and read at each check. It is a plain variable without a
// lock, so it must be set before other threads use it.
uint64_t StallLimit = 10000;
} // namespace

void SetFfmpegStallLimit(uint64_t ms) {
    StallLimit = ms;
}

uint64_t FfmpegStallLimitMs() {
    return StallLimit;
}

std::string StallLimitText() {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(StallLimit) / 1000);
    return text;
}

// The progress to count from is taken at the first look, not here: a watch is made for every
// write, most of which never have to wait.
TStallWatch::TStallWatch(const TChildProcess& child, std::vector<std::string> files, const uint64_t* given)
    : FChild(child), FFiles(std::move(files)), FGiven(given) {}

// Adds bytes and milliseconds together, because only a change in the sum matters, not its size. A
// file that does not exist yet adds nothing; its appearance with some content then counts as
// progress.
uint64_t TStallWatch::Progress() const {
    // An encoder finishing its last frames takes nothing and may write nothing for a long while
    // on a busy machine, but it works: its processor time counts too.
    uint64_t sum = FChild.BytesTaken() + (FGiven ? *FGiven : 0) + FChild.ProcessorMs();
    for (const auto& file : FFiles) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec) sum += size;
    }
    return sum;
}

// Fills FLooked as well, so the next look compares with the progress taken here instead of being
// treated as the first.
void TStallWatch::Reset() {
    FLast = Progress();
    FSince = std::chrono::steady_clock::now();
    FLooked = FSince;
}

// Meant to be polled. The first look only records a starting point, each change in progress
// restarts the clock, and true comes when the sum has stood still for the limit. Calls less than
// 20 ms after a look return false, whatever the look said.
bool TStallWatch::Stalled() {
    const auto now = std::chrono::steady_clock::now();
    // Looking costs a read of the system's process table and a file's size: at most every 20 ms,
    // which a stall is noticed that much later at most.
    if (FLooked && now - *FLooked < std::chrono::milliseconds(20)) return false;
    const bool first = !FLooked;
    FLooked = now;
    const uint64_t progress = Progress();
    if (first || progress != FLast) {
        FLast = progress;
        FSince = now;
        return false;
    }
    return now - FSince >= std::chrono::milliseconds(StallLimit);
}

TFfmpegPipe::TFfmpegPipe(std::string what, std::string logPath)
    : FWhat(std::move(what)), FLog(std::move(logPath)) {}

bool TFfmpegPipe::Start(const std::vector<std::string>& args) {
    // Kept so that Close() can watch the file grow.
    if (!args.empty()) FOutput = args.back();
    if (!FChild.Start(args, TChildInput::Pipe, FLog)) {
        FError = FChild.Error();
        return false;
    }
    // Kept apart from the child, so that a message can still name the process after it was killed.
    FId = FChild.Id();
    return true;
}

std::string TFfmpegPipe::Ended(const std::string& doing) {
    return "ffmpeg (process " + std::to_string(FId) + ", encoding " + FWhat + ") " + doing;
}

// Sends all of the data or fails. A failure has one of three causes, told apart below: a quit,
// which sets no error text; a stall; or an ffmpeg that went away. After any of them, further
// writes are refused at once.
bool TFfmpegPipe::Write(const void* data, size_t size) {
    if (!FChild.Started() || !FError.empty() || FInterrupted) return false;
    // A quit before the write: nothing of it is sent. During it: ffmpeg gets a second to take it.
    if (QuitSignalPending()) {
        FInterrupted = true;
        return false;
    }
    std::optional<std::chrono::steady_clock::time_point> quitSeen;
    TStallWatch watch(FChild, {});
    bool stalled = false;
    // Polled while the write waits. Once a quit is pending the stall limit no longer applies, only
    // the second counted from when the quit was first seen here.
    FChild.ShouldStop = [&] {
        if (!QuitSignalPending()) return stalled = watch.Stalled();
        const auto now = std::chrono::steady_clock::now();
        if (!quitSeen) quitSeen = now;
        return now - *quitSeen >= std::chrono::seconds(1);
    };
    const bool ok = FChild.WriteInput(data, size);
    // The function refers to locals of this call, so it must not stay in the child after the
    // return.
    FChild.ShouldStop = nullptr;
    if (ok) return true;
    if (FChild.Stopped()) {
        // Set for a quit as well: part of the data may have been sent, so ffmpeg's input can end
        // in the middle of a frame, and Close() must kill it rather than let it finish.
        FStalled = true;
        if (!stalled) {
            FInterrupted = true;
            return false;
        }
        FChild.Kill();
        FError = Ended("took no data for " + StallLimitText() + " while the capture waited to give it " +
                       FWhat + "; it was ended, with every other process of the capture");
        return false;
    }
    // It went away: its status and last lines tell why.
    FChild.ShouldStop = [] { return QuitSignalPending(); };
    // Two seconds for the process to end and leave a status; one that has not ended by then, or by
    // a quit, is killed.
    const std::optional<int> status = FChild.WaitFor(2000);
    FChild.ShouldStop = nullptr;
    if (!status) FChild.Kill();
    const int signal = FChild.EndSignal();
    // An exit status other than 0 is ffmpeg's own error and would likely come again; a signal, no
    // status or a status of 0 is not.
    FMayPass = !status || signal != 0 || *status == 0;
    const std::string said = LastLogLines(FLog);
    std::string why = signal ? "was ended by signal " + std::to_string(signal) : "stopped taking " + FWhat;
    FError = Ended(why) + (said.empty() ? ": " + FChild.Error() : ": " + said);
    return false;
}

// True only for a child that ended with status 0 with no earlier error. An earlier error is kept,
// not replaced by what goes wrong here. If Start() was never called there is nothing to finish,
// which counts as success.
bool TFfmpegPipe::Close(int limitMs) {
    if (!FChild.Started()) return FError.empty();
    if (FStalled) {
        FChild.Kill();
        return false;
    }
    // The end of the input is what tells ffmpeg to write its last frames and complete the file, so
    // it must come before the wait.
    FChild.CloseInput();
    // A quit signal from now on (the one that stopped the capture has been taken) ends the wait;
    // so does an ffmpeg that writes nothing for the stall limit.
    TStallWatch watch(FChild, {FLog, FOutput});
    bool stalled = false;
    FChild.ShouldStop = [&] { return QuitSignalPending() || (stalled = watch.Stalled()); };
    std::optional<int> status = FChild.WaitFor(limitMs);
    FChild.ShouldStop = nullptr;
    if (!status) {
        FChild.Kill();
        FStalled = true;
        if (FError.empty())
            FError = stalled ? Ended("did nothing for " + StallLimitText() +
                                     " while the capture waited for it to finish " + FWhat +
                                     "; it was ended, with every other process of the capture")
                             : "ffmpeg did not finish " + FWhat;
        return false;
    }
    if (*status != 0 && FError.empty()) {
        const int signal = FChild.EndSignal();
        FMayPass = signal != 0;
        const std::string said = LastLogLines(FLog);
        FError = signal ? Ended("was ended by signal " + std::to_string(signal))
                        : "ffmpeg could not encode " + FWhat;
        if (!said.empty()) FError += ": " + said;
    }
    return FError.empty();
}

void TFfmpegPipe::Kill() {
    FChild.Kill();
}

namespace {

// Only errors are logged, so the last log lines can serve as the reason for a failure. With -y an
// existing output is overwritten without a question, which nobody could answer.
std::vector<std::string> FfmpegStart(const std::string& ffmpeg) {
    return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostats", "-y"};
}

} // namespace

// FPipe is built from FSetup, not from the moved `setup`; this relies on FSetup being declared
// first in the class.
TFfmpegEncoder::TFfmpegEncoder(TEncoderSetup setup)
    : FSetup(std::move(setup)), FPipe(FSetup.What, FSetup.LogPath) {}

TFfmpegEncoder::~TFfmpegEncoder() {
    Close();
}

// The order of the arguments matters: ffmpeg applies options to the file named after them, so
// those describing the raw input stand before -i, and those for the encoder between it and the
// output path.
bool TFfmpegEncoder::Start() {
    std::vector<std::string> args = FfmpegStart(FSetup.Ffmpeg);
    const bool yuv = WantsYuv420();
    // Raw video has no header, so format, size and rate must be told, and must match the bytes
    // Write() sends.
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", yuv ? "yuv420p" : "rgb24", "-video_size",
                             Dimensions(FSetup.Width, FSetup.Height), "-framerate", "60"});
    if (yuv) args.insert(args.end(), {"-color_range", "tv", "-colorspace", "bt709"});
    args.insert(args.end(), {"-i", "pipe:0", "-an"});
    if (FSetup.Format == TCaptureFormat::Mkv) {
        // Lossless RGB, every frame a key frame, checksummed slices: for archives. The segment is
        // NUT, whose times are exact 1/60 s (Matroska's are whole milliseconds, which the join
        // would add up to a millisecond off from the second segment on).
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1",
                                 "-pix_fmt", "bgr0", "-f", "nut"});
    } else {
        // BT.709 studio range, tagged as such, in the 4:2:0 layout every player decodes; each
        // chroma sample the mean of its two by two pixels. A segment starts with a key frame that
        // needs nothing before it; MPEG-TS keeps 1/60 s times exact.
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-color_range", "tv",
                                 "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                 "-chroma_sample_location", "center", "-f", "mpegts"});
    }
    if (FSetup.Format == TCaptureFormat::Mp4 && FSetup.FirstFrame) {
        // To the microsecond, which MPEG-TS's 90 kHz clock rounds to whole frames of 1500 ticks.
        // (Without the second, the first segment's B-frames would start its decoding times below
        // 0, and ffmpeg would move all of that segment's times up to 0.)
        char offset[32];
        // For first frame 100 this gives 2.666667 s, which is 240000 ticks: 90000 for the second
        // and 100 times 1500. Frame 0 is given its second too, since the test above asks whether a
        // first frame is set, not whether it is above 0.
        std::snprintf(offset, sizeof offset, "%.6f", 1.0 + static_cast<double>(*FSetup.FirstFrame) / 60.0);
        args.insert(args.end(), {"-output_ts_offset", offset});
    }
    if (FSetup.Threads) args.insert(args.end(), {"-threads", std::to_string(FSetup.Threads)});
    // Must stay last: TFfmpegPipe::Start takes the last argument for the output file.
    args.push_back(FSetup.Path);
    if (!FPipe.Start(args)) {
        FError = FPipe.Error();
        return false;
    }
    return true;
}

// The pipe carries no frame boundaries, so a frame of another size would shift every frame after
// it. It is refused before a byte is sent.
bool TFfmpegEncoder::Write(const TRgbFrame& frame) {
    if (frame.Width != FSetup.Width || frame.Height != FSetup.Height) {
        FError = "frame of " + Dimensions(frame.Width, frame.Height) + " for an encoder of " +
                 Dimensions(FSetup.Width, FSetup.Height);
        return false;
    }
    const size_t pixels = static_cast<size_t>(FSetup.Width) * FSetup.Height;
    const uint8_t* data = WantsYuv420() ? frame.Yuv420 : frame.Rgb;
    if (!data) {
        FError =
            WantsYuv420() ? "an RGB frame for an encoder of Y'CbCr" : "a Y'CbCr frame for an encoder of RGB";
        return false;
    }
    // 640 by 480 is 307200 pixels: 460800 bytes as 4:2:0, with a quarter of the pixels for each of
    // Cb and Cr, or 921600 as RGB.
    return FPipe.Write(data, WantsYuv420() ? pixels * 3 / 2 : pixels * 3);
}

// The pipe is closed once; later calls, such as the destructor's, repeat the outcome from the
// stored state.
bool TFfmpegEncoder::Close(int limitMs) {
    if (FClosed) return FError.empty() && FPipe.Error().empty() && !FPipe.Stalled();
    FClosed = true;
    const bool ok = FPipe.Close(limitMs);
    return ok && FError.empty();
}

TFfmpegAudioEncoder::TFfmpegAudioEncoder(std::string ffmpeg, TCaptureFormat format, std::string path,
                                         std::string logPath)
    : FFfmpeg(std::move(ffmpeg)), FPath(std::move(path)), FFormat(format),
      FPipe("the sound", std::move(logPath)) {}

TFfmpegAudioEncoder::~TFfmpegAudioEncoder() {
    Close();
}

bool TFfmpegAudioEncoder::Start() {
    std::vector<std::string> args = FfmpegStart(FFfmpeg);
    // Describes the headerless samples that Append() sends: signed 16 bits, low byte first, two
    // channels.
    args.insert(args.end(), {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:0", "-vn"});
    if (FFormat == TCaptureFormat::Mkv)
        args.insert(args.end(), {"-c:a", "flac", "-f", "flac"});
    else
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "256k", "-f", "mp4"});
    args.push_back(FPath);
    return FPipe.Start(args);
}

// A frame is one left and one right sample, 4 bytes. The bytes are laid out by shifts, so they are
// little-endian on any machine: -2 is 0xFFFE and goes out as FE FF. FBytes is kept between calls
// to save allocations.
bool TFfmpegAudioEncoder::Append(const int16_t* stereo, size_t frames) {
    FBytes.resize(frames * 4);
    for (size_t i = 0; i < 2 * frames; ++i) {
        const auto v = static_cast<uint16_t>(stereo[i]);
        FBytes[2 * i] = static_cast<uint8_t>(v);
        FBytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return FPipe.Write(FBytes.data(), FBytes.size());
}

bool TFfmpegAudioEncoder::Close(int limitMs) {
    if (FClosed) return FPipe.Error().empty() && !FPipe.Stalled();
    FClosed = true;
    return FPipe.Close(limitMs);
}

// Stops at the first sink that fails: those before it have this sound, those after it do not. The
// failed one is remembered for Error() and Interrupted(). The sinks are not owned and must outlive
// the tee.
bool TAudioTee::Append(const int16_t* stereo, size_t frames) {
    for (IAudioSink* sink : FSinks)
        if (!sink->Append(stereo, frames)) {
            FFailed = sink;
            return false;
        }
    return true;
}

bool TAudioTee::Checkpoint() {
    for (IAudioSink* sink : FSinks)
        if (!sink->Checkpoint()) {
            FFailed = sink;
            return false;
        }
    return true;
}

bool TAudioTee::Interrupted() const {
    return FFailed && FFailed->Interrupted();
}

std::string TAudioTee::Error() const {
    return FFailed ? FFailed->Error() : std::string();
}

// Rewrites in place; FLast carries the counters from call to call, so the segments of a video must
// pass through one object in order. On false, packets before the bad one have already been
// changed.
bool TTsContinuity::Rewrite(uint8_t* data, size_t size) {
    constexpr size_t Packet = 188;
    if (size % Packet != 0) return false;
    for (size_t at = 0; at < size; at += Packet) {
        uint8_t* p = data + at;
        if (p[0] != 0x47) return false;
        // The 13-bit packet id: bytes 0x41 0x00 give 0x100. It is at most 8191, so it fits FLast.
        const unsigned pid = (static_cast<unsigned>(p[1] & 0x1F) << 8) | p[2];
        // Packets with a payload count on; one without repeats the count of the one before it;
        // the null packets' counter means nothing.
        if (pid == 0x1FFF) continue;
        // The flag for a payload. The count starts at -1, so the first such packet gets 0, and 15
        // is followed by 0. A packet without payload that comes before any count keeps its own
        // number.
        if (p[3] & 0x10)
            FLast[pid] = static_cast<int8_t>((FLast[pid] + 1) & 0x0F);
        else if (FLast[pid] < 0)
            continue;
        // The counter is the low half of the byte; the flags in the high half stay.
        p[3] = static_cast<uint8_t>((p[3] & 0xF0) | FLast[pid]);
    }
    return true;
}

// `videoInput` must bring exactly one input: the sound is then input 1, as the second -map
// expects. Metadata of the inputs is dropped, so the global tags come from `tags`, empty ones left
// out.
std::vector<std::string> JoinArgs(const std::string& ffmpeg, TCaptureFormat format,
                                  const std::vector<std::string>& videoInput, const std::string& audio,
                                  const TVideoTags& tags, const std::string& out) {
    std::vector<std::string> args = FfmpegStart(ffmpeg);
    args.insert(args.end(), videoInput.begin(), videoInput.end());
    args.insert(args.end(),
                {"-i", audio, "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-map_metadata", "-1"});
    for (const auto& [key, value] : {std::pair{"title", &tags.Title}, std::pair{"artist", &tags.Artist},
                                     std::pair{"date", &tags.Date}, std::pair{"comment", &tags.Comment}})
        if (!value->empty()) args.insert(args.end(), {"-metadata", std::string(key) + "=" + *value});
    if (format == TCaptureFormat::Mkv)
        args.insert(args.end(), {"-f", "matroska", out});
    else
        args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", out});
    return args;
}

// 100 frames give "duration 1.666667". The name stands between single quotes unescaped, so it must
// not contain one.
std::string ConcatEntry(const std::string& name, uint64_t frames) {
    char duration[48];
    std::snprintf(duration, sizeof duration, "duration %.6f\n", static_cast<double>(frames) / 60.0);
    return "file '" + name + "'\n" + duration;
}

// Writes the list, runs ffmpeg over it and waits; an empty string means success. The wait has no
// time limit of its own: a quit or a stall ends it, and ffmpeg is then killed.
std::string JoinSegments(const std::string& ffmpeg, TCaptureFormat format,
                         const std::vector<std::pair<std::string, uint64_t>>& segments,
                         const std::string& audio, const TVideoTags& tags, const std::string& out,
                         const std::string& logPath) {
    // The list's folder is taken from the first segment, so there must be one.
    if (segments.empty()) return "no frames to join";
    // The list names the segments relative to itself (they are all in its folder or below, with
    // names of our own), so no path needs quoting in it.
    const std::filesystem::path listPath =
        std::filesystem::path(segments.front().first).parent_path() / "segments.txt";
    {
        std::FILE* list = std::fopen(listPath.string().c_str(), "wb");
        if (!list) return Errno("cannot write '" + listPath.string() + "'");
        bool ok = true;
        for (const auto& [segment, frames] : segments) {
            // Both paths are made absolute first, so that a relative segment path and its folder
            // are compared from the same base.
            const std::string name =
                std::filesystem::absolute(segment)
                    .lexically_relative(std::filesystem::absolute(listPath.parent_path()))
                    .generic_string();
            ok = ok && std::fputs(ConcatEntry(name, frames).c_str(), list) >= 0;
        }
        // fclose stands first in the test so that the list is closed even after a failed write. It
        // must be closed before ffmpeg starts, or the last entries could still be in the buffer.
        if (std::fclose(list) != 0 || !ok) return Errno("cannot write '" + listPath.string() + "'");
    }
    const std::vector<std::string> args =
        JoinArgs(ffmpeg, format, {"-nostdin", "-f", "concat", "-safe", "0", "-i", listPath.string()}, audio,
                 tags, out);
    TChildProcess process;
    if (!process.Start(args, TChildInput::Nothing, logPath)) return process.Error();
    TStallWatch watch(process, {logPath, out});
    bool stalled = false;
    process.ShouldStop = [&] { return QuitSignalPending() || (stalled = watch.Stalled()); };
    const long id = process.Id();
    const std::optional<int> status = process.WaitFor(-1);
    if (!status) {
        process.Kill();
        if (stalled)
            return "ffmpeg (process " + std::to_string(id) + ", joining the video) did nothing for " +
                   StallLimitText() + " while the capture waited for it to finish the video; it was ended";
        return "interrupted while joining the segments";
    }
    if (*status != 0) {
        const std::string said = LastLogLines(logPath);
        return "ffmpeg could not write '" + out + "'" + (said.empty() ? "" : ": " + said);
    }
    return {};
}

} // namespace qv
