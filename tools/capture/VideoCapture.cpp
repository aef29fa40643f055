// A video from segments: the capture runs the show for the sound (and the picture when it works
// alone), its workers encode the parts, and the parts are joined under the sound.
#include "tools/capture/VideoCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "platform/base/Signals.h"
#include "tools/capture/Capture.h"
#include "tools/capture/CaptureRun.h"
#include "tools/capture/Chunks.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/Progress.h"
#include "tools/capture/SoundLevel.h"
#include "tools/capture/System.h"
#include "tools/capture/WavWriter.h"
#include "tools/common/Process.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Fewest frames a worker is given: below that, starting it costs more than it saves.
constexpr uint64_t MinSegmentFrames = 60;
// Below this a part's file holds no frame: an MPEG-TS part's tables alone take two 188-byte packets,
// and a frame at least a third (a NUT part's header is smaller still).
constexpr uintmax_t MinSegmentBytes = 3 * 188;

// A new folder of our own in `parent`: "NAME-XXXXXXXX".
std::string MakeOwnDir(const fs::path& parent, const std::string& name, std::string& error) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        const fs::path dir = parent / (name + "-" + suffix);
        std::error_code ec;
        if (fs::create_directory(dir, ec)) return dir.string();
        if (ec) {
            error = "cannot make a folder in '" + parent.string() + "': " + ec.message();
            return {};
        }
    }
    error = "cannot make a folder in '" + parent.string() + "'";
    return {};
}

// The folder of the segments, next to the video (on its file system, so the finished video can be
// renamed into place): ".NAME.capture-XXXXXXXX".
std::string MakeWorkDir(const std::string& video, std::string& error) {
    const fs::path p(video);
    return MakeOwnDir(p.parent_path().empty() ? fs::path(".") : p.parent_path(),
                      "." + p.filename().string() + ".capture", error);
}

// The finished file's date: SOURCE_DATE_EPOCH when set (reproducible builds), else today (UTC).
std::string TagDate() {
    std::time_t t = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
        t = std::strtoll(epoch, nullptr, 10);
    const std::tm tm = UtcTime(t);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

struct TWorker {
    std::string Dir; // where its show runs, in the system's temporary folder
    std::unique_ptr<TChildProcess> Process;
    std::optional<int> Status;
    bool Examined = false; // its end looked at
    bool Retry = false;    // it encodes again a part whose worker failed
};

// The video frames of an MPEG-TS file in the order they are stored (decoding order): the offset of
// the packet that begins each, and its presentation time (90 kHz).
struct TTsFrame {
    uint64_t Offset = 0, Pts = 0;
};

std::vector<TTsFrame> TsVideoFrames(const std::string& path) {
    std::vector<TTsFrame> frames;
    std::ifstream in(path, std::ios::binary);
    uint8_t p[188];
    for (uint64_t at = 0; in.read(reinterpret_cast<char*>(p), sizeof p); at += sizeof p) {
        if (p[0] != 0x47) break;
        const bool start = p[1] & 0x40;
        const unsigned control = (p[3] >> 4) & 3;
        size_t payload = 4;
        if (control & 2) payload += 1 + p[4];
        if (!(control & 1) || !start || payload + 14 > sizeof p) continue;
        const uint8_t* pes = p + payload;
        // A video stream's packet, with its presentation time.
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || (pes[3] & 0xF0) != 0xE0 || !(pes[7] & 0x80))
            continue;
        const uint8_t* t = pes + 9;
        const uint64_t pts = (static_cast<uint64_t>((t[0] >> 1) & 7) << 30) |
                             (static_cast<uint64_t>(t[1]) << 22) | (static_cast<uint64_t>(t[2] >> 1) << 15) |
                             (static_cast<uint64_t>(t[3]) << 7) | (t[4] >> 1);
        frames.push_back({at, pts});
    }
    return frames;
}

// The most frames, up to `wanted`, that the first packets of an MPEG-TS segment hold as the first
// pictures: H.264's pictures come out of their stored order (a picture that refers to a later one
// is stored after it), so the file is cut where every picture stored so far is one of the first
// ones shown; it is cut there. 0 when the file holds no frames.
uint64_t CutTsSegment(const std::string& path, uint64_t wanted) {
    const std::vector<TTsFrame> frames = TsVideoFrames(path);
    if (frames.empty()) return 0;
    uint64_t first = UINT64_MAX;
    for (const auto& f : frames)
        first = std::min(first, f.Pts);
    uint64_t best = 0, latest = 0;
    for (uint64_t k = 1; k <= std::min<uint64_t>(wanted, frames.size()); ++k) {
        latest = std::max(latest, (frames[k - 1].Pts - first + 750) / 1500); // 1500 ticks a frame
        if (latest == k - 1) best = k;
    }
    std::error_code ec;
    if (best < frames.size()) fs::resize_file(path, frames[best].Offset, ec);
    return ec ? 0 : best;
}

class TVideoCapture {
  public:
    TVideoCapture(const TCaptureOptions& options, const TCapturePlan& plan, std::vector<std::string> args,
                  std::string self)
        : FOptions(options), FPlan(plan), FArgs(std::move(args)), FSelf(std::move(self)) {}
    ~TVideoCapture() {
        // Nothing of the capture's outlives it: every child and every child of theirs.
        EndAllChildren();
        for (auto& w : FWorkers)
            if (w.Process && w.Process->Started()) w.Process->Kill();
        std::error_code ec;
        if (!FWork.empty()) fs::remove_all(FWork, ec);
        if (!FShows.empty()) fs::remove_all(FShows, ec);
        FGuard.Done();
    }

    int Run();

  private:
    // The sound's frames and the segments kept, each its path and frames.
    struct TKept {
        uint64_t Frames = 0;
        std::vector<std::pair<std::string, uint64_t>> Segments;
    };

    std::string MakeFolders(); // one line when they cannot be made
    TEncoderSetup FirstSegmentSetup() const;
    TVideoTags Tags() const;
    TCaptureResult RunShow(TFfmpegEncoder& first, TFfmpegAudioEncoder& audio, TProgressBar& progress);
    std::optional<int> BringToLoudness(const TCaptureResult& result);
    std::optional<int> CloseEncoders(const TCaptureResult& result, bool interrupted, TFfmpegEncoder& first,
                                     TFfmpegAudioEncoder& audio, TProgressBar& progress);
    bool StreamAndWait(const TCaptureResult& result, const TVideoTags& tags, const std::string& joined,
                       TProgressBar& progress, bool& interrupted, std::string& failure);
    std::optional<int> CollectKept(uint64_t total, bool interrupted, TKept& kept);
    std::optional<int> CutSound(const TCaptureResult& result, uint64_t kept, bool audioInterrupted,
                                bool interrupted, std::string& soundPath);
    std::string EncodeKeptSound(const std::string& soundPath);
    int Deliver(bool streamed, const TKept& kept, const std::string& soundPath, const TVideoTags& tags,
                const std::string& joined, bool interrupted);

    std::string Path(const std::string& name) const { return (fs::path(FWork) / name).string(); }
    // ffmpeg's messages go to the temporary folder, so that they are there to tell why when the
    // video's disk is full.
    std::string LogPath(const std::string& name) const { return (fs::path(FShows) / name).string(); }
    bool StartWorkers(std::string& error);
    bool StartWorker(const std::string& name, const std::vector<std::string>& extra, std::string& error,
                     bool retry = false);
    void StopWorkers();
    enum class TWorkersEnd { Done, Quit, Failed };
    // Waits for every worker; a part whose worker failed for a cause that may pass is encoded once
    // more by another. Failed: `failure` says which worker, its part and why.
    TWorkersEnd WaitForWorkers(TProgressBar& progress, uint64_t total, std::string& failure);
    std::string WorkerFailure(const TWorker& w);
    std::vector<uint64_t> MissingParts(uint64_t total);
    uint64_t CutSegment(std::string& segment, uint64_t wanted);
    enum class TStreamEnd { Done, Quit, NotWhole, Stalled };
    bool MakePartPipes(size_t parts, uint64_t total, std::vector<std::string>& videoInput,
                       std::vector<std::unique_ptr<TNamedPipe>>& pipes);
    std::optional<TStreamEnd> WaitForPart(const std::string& done, const std::function<bool()>& joinGone,
                                          TProgressBar& progress, uint64_t total);
    TStreamEnd StreamJoin(const std::string& audio, const TVideoTags& tags, const std::string& out,
                          TProgressBar& progress, uint64_t total);
    // Frames in the parts the workers have finished (a part counts once its frame count is there).
    uint64_t FramesFinished();
    // The bar at the frames finished, looked for at most ten times a second.
    void ShowPartsDone(TProgressBar& progress, uint64_t total);
    int Abandon(int code, const std::string& message);

    TLeftoverGuard FGuard; // first made, last ended
    const TCaptureOptions& FOptions;
    const TCapturePlan& FPlan;
    std::vector<std::string> FArgs;
    std::string FSelf, FWork;
    std::string FAudioPath; // the sound encoded beside the picture
    std::string FFirstPath; // the video when the capture encodes all of it
    bool FEncodesHere = false;
    bool FTerminal = false;
    std::string FShows; // the workers' folders
    std::vector<TWorker> FWorkers;
    std::vector<uint64_t> FChunks; // where the workers' parts begin; none: the capture encodes it all
    std::vector<bool> FChunkDone;
    uint64_t FFramesFinished = 0;
    std::chrono::steady_clock::time_point FLastLook;
    TWavWriter FWav;
    bool FWavOpen = false;
    std::string FStallMessage; // why the join was ended
    unsigned FThreads = 0;     // each worker's encoder threads
    unsigned FJobs = 0;        // workers sharing the parts
};

int TVideoCapture::Abandon(int code, const std::string& message) {
    // Nothing half made stays: every process of the capture's is ended at once, and the WAV goes
    // with the video that was not made.
    EndAllChildren();
    StopWorkers();
    if (FWavOpen) {
        FWav.CloseAt(0);
        std::error_code ec;
        fs::remove(FPlan.WavPath, ec);
    }
    return Fail(code, message);
}

bool TVideoCapture::StartWorkers(std::string& error) {
    const uint64_t total = FOptions.Frames.value_or(DefaultFramesEstimate);
    const unsigned cores = UsableProcessors();
    // On two processors one encoder using both beats workers that each replay the show and share
    // them with the join (37 s against 47 s and more for the default MP4).
    unsigned jobs = FOptions.Jobs ? FOptions.Jobs : cores <= 2 ? 1 : cores;
    jobs = static_cast<unsigned>(std::clamp<uint64_t>(total / MinSegmentFrames, 1, jobs));
    // One worker: the capture encodes the whole video itself. Several: the workers encode all of
    // it, and the capture runs the show only for its sound, so that the sound's encoder (one
    // thread, the longest single step) is fed from the start instead of at a part's pace.
    if (jobs == 1) return true;
    // Parts of the show differ in cost several times over (a still picture against the scrollers),
    // so the video is cut into many parts, taken as workers come free.
    FChunks = ChunkStarts(total, jobs, MinChunkFrames);
    FThreads = std::max(1u, cores / jobs);
    FJobs = jobs;
    // Where a worker can copy itself, one worker replays the show and its copies encode the parts.
    for (unsigned k = 0; k < (ForksProcesses() ? 1 : jobs); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "worker-%02u", k);
        // A quit signal meanwhile: no more are started; the show sees the signal at once.
        if (QuitSignalPending()) break;
        if (!StartWorker(name, {}, error)) return false;
    }
    FGuard.Children(ChildGroup());
    return true;
}

bool TVideoCapture::StartWorker(const std::string& name, const std::vector<std::string>& extra,
                                std::string& error, bool retry) {
    const uint64_t total = FOptions.Frames.value_or(DefaultFramesEstimate);
    const unsigned jobs = FJobs;
    TWorker w;
    w.Dir = (fs::path(FShows) / name).string();
    std::error_code ec;
    if (!fs::create_directory(w.Dir, ec)) {
        error = "cannot make '" + w.Dir + "': " + ec.message();
        return false;
    }
    // Absolute folders: the worker works in its own.
    std::vector<std::string> args{FSelf,
                                  "--worker-chunks=" + std::to_string(total) + ":" + std::to_string(jobs),
                                  "--worker-dir=" + w.Dir, "--worker-output=" + fs::absolute(FWork).string(),
                                  "--worker-threads=" + std::to_string(FThreads)};
    args.insert(args.end(), extra.begin(), extra.end());
    // The format as planned (the worker tells it by no output name); a --format of the user's
    // after it says the same. The user's arguments come last: they may end with "--".
    args.push_back(FPlan.Format == TCaptureFormat::Mkv ? "--format=mkv" : "--format=mp4");
    args.insert(args.end(), FArgs.begin(), FArgs.end());
    w.Process = std::make_unique<TChildProcess>();
    // A worker left alone cleans up after itself.
    w.Process->WhenOrphaned = TOrphanEnd::Asked;
    if (!w.Process->Start(args, TChildInput::Nothing, (fs::path(w.Dir) / "messages.log").string())) {
        error = w.Process->Error();
        return false;
    }
    w.Retry = retry || !extra.empty();
    FWorkers.push_back(std::move(w));
    return true;
}

void TVideoCapture::StopWorkers() {
    for (auto& w : FWorkers)
        if (w.Process && w.Process->Started()) w.Process->RequestStop();
    // A worker interrupted finishes its segment's file within a moment; one that does not, or a
    // second quit signal, is ended outright.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (auto& w : FWorkers) {
        if (!w.Process || !w.Process->Started()) continue;
        w.Process->ShouldStop = [&] {
            return QuitSignalPending() || std::chrono::steady_clock::now() > deadline;
        };
        w.Status = w.Process->WaitFor(-1);
        if (!w.Status) w.Process->Kill();
    }
}

uint64_t TVideoCapture::FramesFinished() {
    FChunkDone.resize(FChunks.size());
    for (size_t chunk = 0; chunk < FChunks.size(); ++chunk) {
        if (FChunkDone[chunk]) continue;
        std::error_code ec;
        if (!fs::exists(Path(ChunkName(chunk, ".frames")), ec)) continue;
        FChunkDone[chunk] = true;
        const uint64_t planned = FOptions.Frames.value_or(DefaultFramesEstimate);
        FFramesFinished += (chunk + 1 < FChunks.size() ? FChunks[chunk + 1] : planned) - FChunks[chunk];
    }
    return FFramesFinished;
}

void TVideoCapture::ShowPartsDone(TProgressBar& progress, uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastLook < std::chrono::milliseconds(100)) return;
    FLastLook = now;
    progress.Update(std::min(FramesFinished(), total - 1), total);
}

// Which worker, which part and why, in one line.
std::string TVideoCapture::WorkerFailure(const TWorker& w) {
    const std::string name = fs::path(w.Dir).filename().string();
    if (const int signal = w.Process->EndSignal()) {
        // It said nothing: its part is the last one it began that has no frame count.
        std::string part;
        std::error_code ec;
        for (uint64_t chunk = 0; chunk < FChunks.size(); ++chunk)
            if (fs::exists(fs::path(w.Dir) / ChunkName(chunk, ".log"), ec) &&
                !fs::exists(Path(ChunkName(chunk, ".frames")), ec))
                part = " on part " + std::to_string(chunk);
        return name + " was ended by signal " + std::to_string(signal) + part;
    }
    std::string said = LastLogLines((fs::path(w.Dir) / "messages.log").string());
    // Its lines begin with the program's name, which ours does already.
    for (size_t at; (at = said.find(std::string(CaptureName) + ": ")) != std::string::npos;)
        said.erase(at, std::string(CaptureName).size() + 2);
    return name + " failed" + (said.empty() ? " with status " + std::to_string(*w.Status) : ": " + said);
}

// The parts of the show's `total` frames that no worker has finished whole.
std::vector<uint64_t> TVideoCapture::MissingParts(uint64_t total) {
    std::vector<uint64_t> missing;
    for (uint64_t chunk = 0; chunk < FChunks.size() && FChunks[chunk] < total; ++chunk) {
        const uint64_t end = chunk + 1 < FChunks.size() ? std::min(total, FChunks[chunk + 1]) : total;
        uint64_t frames = 0;
        std::ifstream(Path(ChunkName(chunk, ".frames"))) >> frames;
        if (frames < end - FChunks[chunk]) missing.push_back(chunk);
    }
    return missing;
}

TVideoCapture::TWorkersEnd TVideoCapture::WaitForWorkers(TProgressBar& progress, uint64_t total,
                                                         std::string& failure) {
    std::vector<std::string> passing; // failures that may pass, whose parts are encoded again
    bool retried = false;
    while (true) {
        bool running = false;
        for (auto& w : FWorkers) {
            if (!w.Status) w.Status = w.Process->WaitFor(0);
            if (!w.Status) {
                running = true;
                continue;
            }
            if (w.Examined || *w.Status == ExitDone) continue;
            w.Examined = true;
            const std::string why = WorkerFailure(w);
            // A signal it did not ask for, or its ffmpeg gone: once more, by another worker.
            const bool mayPass = w.Process->EndSignal() != 0 || *w.Status == ExitMayPass;
            if (!mayPass || w.Retry) {
                failure = why;
                return TWorkersEnd::Failed;
            }
            passing.push_back(why);
        }
        if (QuitSignalPending()) {
            TakeQuitSignal();
            return TWorkersEnd::Quit;
        }
        if (!running) {
            const std::vector<uint64_t> missing = MissingParts(std::max<uint64_t>(1, total));
            if (missing.empty() || passing.empty()) break;
            if (retried) {
                failure = passing.front();
                return TWorkersEnd::Failed;
            }
            retried = true;
            for (const uint64_t chunk : missing) {
                std::error_code ec;
                fs::remove(Path(ChunkName(chunk, SegmentExtension(FPlan.Format))), ec);
                fs::remove(Path(ChunkName(chunk, ".frames")), ec);
                // Free to be taken again by the one worker that copies itself for the parts.
                if (ForksProcesses()) {
                    fs::remove(Path(ChunkName(chunk, ".taken")), ec);
                    continue;
                }
                std::string error;
                if (!StartWorker("retry-" + std::to_string(chunk), {"--worker-part=" + std::to_string(chunk)},
                                 error)) {
                    failure = passing.front() + "; encoding its part again: " + error;
                    return TWorkersEnd::Failed;
                }
            }
            if (std::string error; ForksProcesses() && !StartWorker("retry", {}, error, true)) {
                failure = passing.front() + "; encoding its parts again: " + error;
                return TWorkersEnd::Failed;
            }
            FGuard.Children(ChildGroup());
            for (const auto& why : passing)
                Fail(0, why + "; encoding the part again");
            continue;
        }
        ShowPartsDone(progress, std::max<uint64_t>(1, total));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    progress.Update(total, total);
    return TWorkersEnd::Done;
}

// With the sound encoded and the workers at work, the video is written as they finish their
// parts, so that once the last part is done the video is too, instead of every part being read
// again afterwards. One ffmpeg takes the parts in order: for MP4 as one MPEG-TS stream on its
// standard input (their times already follow on, and their continuity counters are made to); for
// MKV through its list of parts, each a named pipe that a finished part is poured into when ffmpeg
// comes to it (where there are named pipes). Done: every part of the show went in whole and
// ffmpeg finished the file. Otherwise nothing of it is used and the parts are joined afterwards as
// they are (after a quit signal, a failed worker or a failed ffmpeg).
// For MKV: a named pipe for each of the parts and the list that names them with their lengths,
// which ffmpeg reads as its video input.
bool TVideoCapture::MakePartPipes(size_t parts, uint64_t total, std::vector<std::string>& videoInput,
                                  std::vector<std::unique_ptr<TNamedPipe>>& pipes) {
    const std::string list = Path("stream.txt");
    std::ofstream names(list, std::ios::binary);
    for (size_t chunk = 0; chunk < parts; ++chunk) {
        pipes.push_back(std::make_unique<TNamedPipe>());
        if (!pipes.back()->Make(Path(ChunkName(chunk, ".pipe")))) return false;
        const uint64_t end = chunk + 1 < parts ? FChunks[chunk + 1] : total;
        names << ConcatEntry(ChunkName(chunk, ".pipe"), end - FChunks[chunk]);
    }
    if (!names.flush()) return false;
    videoInput = {"-nostdin", "-f", "concat", "-safe", "0", "-i", list};
    return true;
}

// Waits until a worker has finished a part (its frame count `done` is there): nothing then, else
// why it never will be (a quit signal; a worker that failed, all of them gone, or the join ended).
std::optional<TVideoCapture::TStreamEnd> TVideoCapture::WaitForPart(const std::string& done,
                                                                    const std::function<bool()>& joinGone,
                                                                    TProgressBar& progress, uint64_t total) {
    std::error_code ec;
    while (!fs::exists(done, ec)) {
        if (QuitSignalPending()) return TStreamEnd::Quit;
        // A worker that failed, or all of them gone with the part not done: it never will be.
        bool running = false;
        for (auto& w : FWorkers) {
            if (!w.Status) w.Status = w.Process->WaitFor(0);
            if (w.Status && *w.Status != ExitDone) return TStreamEnd::NotWhole;
            running = running || !w.Status;
        }
        if ((!running && !fs::exists(done, ec)) || joinGone()) return TStreamEnd::NotWhole;
        ShowPartsDone(progress, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

TVideoCapture::TStreamEnd TVideoCapture::StreamJoin(const std::string& audio, const TVideoTags& tags,
                                                    const std::string& out, TProgressBar& progress,
                                                    uint64_t total) {
    const bool ts = FPlan.Format == TCaptureFormat::Mp4;
    size_t parts = 0;
    while (parts < FChunks.size() && FChunks[parts] < total)
        ++parts;
    std::vector<std::string> videoInput{"-f", "mpegts", "-i", "pipe:0"};
    std::vector<std::unique_ptr<TNamedPipe>> pipes;
    if (!ts && !MakePartPipes(parts, total, videoInput, pipes)) return TStreamEnd::NotWhole;
    TChildProcess join;
    if (!join.Start(JoinArgs(FPlan.FfmpegPath, FPlan.Format, videoInput, audio, tags, out),
                    ts ? TChildInput::Pipe : TChildInput::Nothing, LogPath("join.log")))
        return TStreamEnd::NotWhole;
    auto give = [&](TStreamEnd end) {
        join.Kill();
        std::error_code ec;
        fs::remove(out, ec);
        return end;
    };
    // The join takes each part as it comes; one that takes none of a part for the stall limit,
    // or then writes nothing, is stalled.
    uint64_t poured = 0; // into the named pipes
    TStallWatch watch(join, {out, LogPath("join.log")}, &poured);
    bool stalled = false;
    auto stop = [&] { return QuitSignalPending() || (stalled = watch.Stalled()); };
    auto stalledOrQuit = [&] {
        if (!stalled) return QuitSignalPending() ? TStreamEnd::Quit : TStreamEnd::NotWhole;
        FStallMessage =
            "ffmpeg (process " + std::to_string(join.Id()) + ", joining the video) took no data for " +
            StallLimitText() +
            " while the capture waited to give it the parts; it was ended, with every other process "
            "of the capture";
        return TStreamEnd::Stalled;
    };
    join.ShouldStop = stop;
    // Without a standard input to fail on, an ffmpeg that has ended shows by its status.
    std::optional<int> joinEnded;
    auto joinGone = [&] {
        if (!ts && !joinEnded) joinEnded = join.WaitFor(0);
        return joinEnded.has_value();
    };
    TTsContinuity continuity;
    std::vector<uint8_t> block(188 * 5577); // about 1 MiB of whole packets
    for (size_t chunk = 0; chunk < parts; ++chunk) {
        const std::string done = Path(ChunkName(chunk, ".frames"));
        if (const auto end = WaitForPart(done, joinGone, progress, total)) return give(*end);
        const uint64_t end = chunk + 1 < FChunks.size() ? std::min(total, FChunks[chunk + 1]) : total;
        uint64_t frames = 0;
        std::ifstream(done) >> frames;
        if (frames < end - FChunks[chunk]) return give(TStreamEnd::NotWhole);
        std::ifstream part(Path(ChunkName(chunk, SegmentExtension(FPlan.Format))), std::ios::binary);
        if (!part) return give(TStreamEnd::NotWhole);
        watch.Reset(); // waiting for the part is not the join's stall
        if (!ts && !pipes[chunk]->Open([&] { return stop() || joinGone(); })) return give(stalledOrQuit());
        while (part) {
            part.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
            const auto n = static_cast<size_t>(part.gcount());
            if (n == 0) break;
            const bool sent = ts ? continuity.Rewrite(block.data(), n) && join.WriteInput(block.data(), n)
                                 : pipes[chunk]->Write(block.data(), n, stop);
            if (!sent)
                return give(join.Stopped() || stalled || QuitSignalPending() ? stalledOrQuit()
                                                                             : TStreamEnd::NotWhole);
            poured += n;
        }
        if (part.bad()) return give(TStreamEnd::NotWhole);
        if (!ts) pipes[chunk]->Close();
    }
    if (ts) join.CloseInput();
    watch.Reset();
    const std::optional<int> status = joinEnded ? joinEnded : join.WaitFor(-1);
    if (!status) return give(stalledOrQuit() == TStreamEnd::Stalled ? TStreamEnd::Stalled : TStreamEnd::Quit);
    if (*status != 0) return give(TStreamEnd::NotWhole);
    return TStreamEnd::Done;
}

int TVideoCapture::Run() {
    // Should the capture be killed from here on, the guard ends its children and removes its
    // folders and the WAV; it is told each as it is made.
    FGuard.Start();
    GuardShowFiles(FGuard);
    if (std::string error = MakeFolders(); !error.empty()) {
        // Nothing is left of a capture that never began: not the WAV made to check its name.
        std::error_code ec;
        fs::remove(FPlan.WavPath, ec);
        return Fail(ExitFailed, error);
    }
    FGuard.Remove(FPlan.WavPath);
    if (!FWav.Open(FPlan.WavPath)) return Fail(ExitUsage, FWav.Error());
    FWavOpen = true;
    if (QuitSignalPending()) {
        TakeQuitSignal();
        return Abandon(QuitExitStatus(), "interrupted before any frame was complete; nothing was kept");
    }

    FAudioPath = Path(FPlan.Format == TCaptureFormat::Mkv ? "audio.flac" : "audio.m4a");
    TFfmpegAudioEncoder audio(FPlan.FfmpegPath, FPlan.Format, FAudioPath, LogPath("audio.log"));
    const TEncoderSetup firstSetup = FirstSegmentSetup();
    FFirstPath = firstSetup.Path;
    TFfmpegEncoder first(firstSetup);
    if (std::string error; !StartWorkers(error)) return Abandon(ExitFailed, error);
    FEncodesHere = FChunks.empty();
    // Sound brought to a loudness is encoded once it is whole and levelled, from the WAV.
    if ((!FOptions.Loudness && !audio.Start()) || (FEncodesHere && !first.Start()))
        return Abandon(ExitFailed, audio.Error().empty() ? first.Error() : audio.Error());
    FGuard.Children(ChildGroup());

    FTerminal = IsTerminal(stderr);
    TProgressBar progress(stderr, FTerminal && EnableTerminalEscapes(stderr));
    const TCaptureResult result = RunShow(first, audio, progress);
    bool interrupted = result.End == TCaptureEnd::Interrupted || first.Interrupted() || audio.Interrupted();
    if (const auto end = CloseEncoders(result, interrupted, first, audio, progress)) return *end;
    if (const auto end = BringToLoudness(result)) return *end;

    const TVideoTags tags = Tags();
    const std::string joined = Path(FPlan.Format == TCaptureFormat::Mkv ? "joined.mkv" : "joined.mp4");
    std::string failure;
    const bool streamed = StreamAndWait(result, tags, joined, progress, interrupted, failure);
    progress.Finish();
    if (!failure.empty()) return Abandon(ExitFailed, failure);

    TKept kept;
    if (const auto end = CollectKept(result.Frames, interrupted, kept)) return *end;
    std::string soundPath = FAudioPath;
    if (const auto end = CutSound(result, kept.Frames, audio.Interrupted(), interrupted, soundPath))
        return *end;
    // The video written as the parts came is the one of every part with all of the sound.
    return Deliver(streamed && kept.Frames == result.Frames && soundPath == FAudioPath, kept, soundPath, tags,
                   joined, interrupted);
}

std::string TVideoCapture::MakeFolders() {
    std::string error;
    FWork = MakeWorkDir(FPlan.FinalPath, error);
    if (FWork.empty()) return error;
    FGuard.Remove(FWork);
    std::error_code tempError;
    const fs::path temp = fs::temp_directory_path(tempError);
    if (tempError) return "cannot use the temporary folder: " + tempError.message();
    FShows = MakeOwnDir(fs::absolute(temp), "qvvororeve1-capture", error);
    if (FShows.empty()) return error;
    FGuard.Remove(FShows);
    return {};
}

TEncoderSetup TVideoCapture::FirstSegmentSetup() const {
    TEncoderSetup setup;
    setup.Ffmpeg = FPlan.FfmpegPath;
    setup.Format = FPlan.Format;
    setup.Width = FrameWidth(FOptions);
    setup.Height = FrameHeight(FOptions);
    setup.Path = Path("segment-00" + SegmentExtension(FPlan.Format));
    setup.LogPath = LogPath("segment-00.log");
    return setup;
}

// All of the sound, and the whole picture when there are no workers, here, in the current working
// directory.
TCaptureResult TVideoCapture::RunShow(TFfmpegEncoder& first, TFfmpegAudioEncoder& audio,
                                      TProgressBar& progress) {
    TAudioTee sound(FOptions.Loudness ? std::vector<IAudioSink*>{&FWav}
                                      : std::vector<IAudioSink*>{&FWav, &audio});
    TCaptureSettings settings = SettingsOf(FOptions);
    settings.SoundOnly = !FEncodesHere;
    TFrameCapture capture(settings, first, &sound);
    // The bar shows the picture's progress: with workers, the parts they have finished (the sound
    // here is done long before them).
    capture.OnProgress = [&](uint64_t done, uint64_t total) {
        if (FEncodesHere) return progress.Update(done, total);
        ShowPartsDone(progress, total);
    };
    TCaptureResult result = capture.Run();
    // With workers the bar goes on while they finish, unless the capture ends here.
    const bool showEnded = result.End == TCaptureEnd::Complete || result.End == TCaptureEnd::ProgramEnded;
    if (FEncodesHere || !showEnded) progress.Finish();
    return result;
}

// After a quit, ffmpeg gets a moment to finish its file; one that stopped taking data, or does not
// finish in that moment, is ended, and nothing of it can be kept. An exit code when the capture
// ends here.
std::optional<int> TVideoCapture::CloseEncoders(const TCaptureResult& result, bool interrupted,
                                                TFfmpegEncoder& first, TFfmpegAudioEncoder& audio,
                                                TProgressBar& progress) {
    const int limitMs = interrupted ? QuitGraceMs : -1;
    const bool anyStalled = first.Stalled() || audio.Stalled();
    const bool firstOk = anyStalled ? (first.Kill(), false) : first.Close(limitMs);
    const bool audioOk = anyStalled ? (audio.Kill(), false) : audio.Close(limitMs);
    if (result.End == TCaptureEnd::StartFailed) return Abandon(ExitFailed, result.Error);
    if (result.End == TCaptureEnd::WriteFailed)
        return Abandon(ExitFailed, result.Error + " (after " + SecondsText(result.Frames) + ")");
    if (interrupted && (first.Stalled() || audio.Stalled() || anyStalled)) {
        first.Kill();
        audio.Kill();
        return Abandon(QuitExitStatus(),
                       "interrupted; ffmpeg had stopped taking data and was ended, so nothing was kept");
    }
    // A quit that came once the show was over ends the wait for ffmpeg: the run was interrupted,
    // not failed, though what ffmpeg had not finished cannot be kept.
    if (!interrupted && (!firstOk || !audioOk) && QuitSignalPending()) {
        TakeQuitSignal();
        first.Kill();
        audio.Kill();
        return Abandon(QuitExitStatus(), "interrupted while ffmpeg finished its files; nothing was kept");
    }
    if (!firstOk || !audioOk) {
        progress.Finish();
        return Abandon(ExitFailed, !firstOk ? first.Error() : audio.Error());
    }
    return std::nullopt;
}

// With --loudness, the WAV brought to it in place once the show is over, and the video's sound
// encoded from it; the workers go on with the picture meanwhile.
std::optional<int> TVideoCapture::BringToLoudness(const TCaptureResult& result) {
    if (!FOptions.Loudness || result.Frames == 0) return std::nullopt;
    if (!FWav.Patch()) return Abandon(ExitFailed, "cannot write '" + FPlan.WavPath + "'");
    if (std::string error = LevelWaveFile(FPlan.WavPath, *FOptions.Loudness); !error.empty())
        return Abandon(ExitFailed, error);
    if (std::string error = EncodeKeptSound(FAudioPath); !error.empty()) {
        // A quit while the sound is encoded leaves no sound to keep the frames with.
        if (QuitSignalPending()) {
            TakeQuitSignal();
            return Abandon(QuitExitStatus(), "interrupted while the sound was encoded; nothing was kept");
        }
        return Abandon(ExitFailed, error);
    }
    return std::nullopt;
}

TVideoTags TVideoCapture::Tags() const {
    TVideoTags tags;
    tags.Title = "QVVororEve1";
    tags.Artist = "QVVororEve1";
    tags.Date = TagDate();
    tags.Comment = "Captured by " + std::string(CaptureName) + " at 60 frames per second, seed " +
                   std::to_string(FOptions.Seed);
    return tags;
}

// The video joined as the workers finish their parts, when the show and its sound are whole, then
// the workers' end. True when the video was written that way; `interrupted` turns true on a quit.
bool TVideoCapture::StreamAndWait(const TCaptureResult& result, const TVideoTags& tags,
                                  const std::string& joined, TProgressBar& progress, bool& interrupted,
                                  std::string& failure) {
    const uint64_t total = result.Frames;
    bool streamed = false;
    if (!interrupted && !FEncodesHere && total > 0 && result.AudioFrames == total * CaptureSamplesPerFrame) {
        const TStreamEnd end = StreamJoin(FAudioPath, tags, joined, progress, total);
        streamed = end == TStreamEnd::Done;
        if (end == TStreamEnd::Stalled) {
            failure = FStallMessage;
            return false;
        }
        if (end == TStreamEnd::Quit) {
            TakeQuitSignal();
            interrupted = true;
        }
    }
    if (interrupted) {
        StopWorkers();
        return streamed;
    }
    const TWorkersEnd end = WaitForWorkers(progress, total, failure);
    if (end == TWorkersEnd::Quit) {
        interrupted = true;
        StopWorkers();
    }
    return streamed && end == TWorkersEnd::Done &&
           !std::any_of(FWorkers.begin(), FWorkers.end(), [](auto& w) { return w.Retry; });
}

// The frames kept: the capture's own, or the workers' parts in turn while they are whole.
std::optional<int> TVideoCapture::CollectKept(uint64_t total, bool interrupted, TKept& kept) {
    bool cut = false; // a part was cut short of its frames wanted
    if (FEncodesHere) {
        kept.Frames = total;
        if (total > 0) kept.Segments.emplace_back(FFirstPath, total);
    }
    for (uint64_t chunk = 0; chunk < FChunks.size() && FChunks[chunk] < total; ++chunk) {
        const uint64_t end = chunk + 1 < FChunks.size() ? std::min(total, FChunks[chunk + 1]) : total;
        const uint64_t wanted = end - FChunks[chunk];
        uint64_t frames = 0;
        std::ifstream(Path(ChunkName(chunk, ".frames"))) >> frames;
        if (frames == 0) break;
        std::string segment = Path(ChunkName(chunk, SegmentExtension(FPlan.Format)));
        std::error_code ec;
        if (!fs::is_regular_file(segment, ec))
            return Abandon(ExitFailed, "a worker made no '" + segment + "'");
        // A part that runs past the show's end (its worker was ahead of the sound) is cut, so that
        // the video holds exactly the frames whose sound is kept.
        uint64_t use = frames > wanted ? CutSegment(segment, wanted) : frames;
        // A part its worker was stopped in before any of it reached the file (an interrupt in the
        // first moments) holds no frame, whatever its count says.
        if (fs::file_size(segment, ec) < MinSegmentBytes || ec) use = 0;
        if (use == 0) break;
        kept.Segments.emplace_back(segment, use);
        kept.Frames += use;
        cut = cut || use < std::min(frames, wanted);
        if (use < wanted) break;
    }
    if (!interrupted && !cut && kept.Frames != total)
        return Abandon(ExitFailed,
                       "the workers made " + SecondsText(kept.Frames) + " of " + SecondsText(total));
    return std::nullopt;
}

// The sound of exactly the frames kept: the one encoded beside the picture when it is all of it,
// else encoded again from the WAV cut to them (soundPath then names that one).
std::optional<int> TVideoCapture::CutSound(const TCaptureResult& result, uint64_t kept, bool audioInterrupted,
                                           bool interrupted, std::string& soundPath) {
    if (!FWav.CloseAt(kept * CaptureSamplesPerFrame))
        return Abandon(ExitFailed, "cannot write '" + FPlan.WavPath + "'");
    FWavOpen = false;
    if (kept == 0) {
        std::error_code ec;
        fs::remove(FPlan.WavPath, ec);
        return Fail(interrupted ? QuitExitStatus() : ExitFailed,
                    interrupted ? "interrupted before any frame was complete; nothing was kept"
                                : "no frames");
    }
    if (kept != result.AudioFrames / CaptureSamplesPerFrame || audioInterrupted) {
        soundPath = Path(FPlan.Format == TCaptureFormat::Mkv ? "kept.flac" : "kept.m4a");
        if (std::string error = EncodeKeptSound(soundPath); !error.empty()) return Fail(ExitFailed, error);
    }
    return std::nullopt;
}

// The segment holding its first `wanted` frames alone, or as many as it can be cut to without
// encoding again (an MPEG-TS part is cut in place; a NUT part, whose frames each stand alone, is
// copied). The frames it holds then, 0 when it cannot be cut; segment names the file cut.
uint64_t TVideoCapture::CutSegment(std::string& segment, uint64_t wanted) {
    if (FPlan.Format == TCaptureFormat::Mp4) return CutTsSegment(segment, wanted);
    const std::string cut = segment + ".cut.nut";
    TChildProcess copy;
    if (!copy.Start({FPlan.FfmpegPath, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", segment,
                     "-map", "0:v:0", "-c", "copy", "-frames:v", std::to_string(wanted), "-f", "nut", cut},
                    TChildInput::Nothing, LogPath("cut.log")))
        return 0;
    TStallWatch watch(copy, {cut});
    copy.ShouldStop = [&] { return QuitSignalPending() || watch.Stalled(); };
    const std::optional<int> status = copy.WaitFor(-1);
    if (!status) copy.Kill();
    if (status != 0) return 0;
    segment = cut;
    return wanted;
}

std::string TVideoCapture::EncodeKeptSound(const std::string& soundPath) {
    TFfmpegAudioEncoder again(FPlan.FfmpegPath, FPlan.Format, soundPath, LogPath("kept.log"));
    std::ifstream wav(FPlan.WavPath, std::ios::binary);
    wav.seekg(TWavWriter::HeaderBytes);
    std::vector<int16_t> block(2 * 4096);
    bool ok = again.Start();
    while (ok && wav) {
        wav.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
        const size_t frames = static_cast<size_t>(wav.gcount()) / 4;
        if (frames) ok = again.Append(block.data(), frames);
    }
    if (!again.Close() || !ok) return "cannot encode the sound kept: " + again.Error();
    return {};
}

// The parts joined under the sound (unless the video was written as they came), and the video
// renamed into place.
int TVideoCapture::Deliver(bool streamed, const TKept& kept, const std::string& soundPath,
                           const TVideoTags& tags, const std::string& joined, bool interrupted) {
    if (std::string joinError = streamed ? std::string()
                                         : JoinSegments(FPlan.FfmpegPath, FPlan.Format, kept.Segments,
                                                        soundPath, tags, joined, LogPath("join.log"));
        !joinError.empty()) {
        std::error_code ec;
        fs::remove(FPlan.WavPath, ec);
        // Interrupted, the parts were the workers' first moments: what could not be joined is
        // not kept, as a quit before the first frame keeps nothing.
        if (interrupted)
            return Abandon(QuitExitStatus(), "interrupted before any frame was complete; nothing was kept");
        return Fail(ExitFailed, joinError);
    }
    // The WAV is the user's from here on, whatever becomes of the capture.
    FGuard.Keep(FPlan.WavPath);
    std::error_code ec;
    fs::rename(joined, FPlan.FinalPath, ec);
    if (ec) {
        fs::remove(FPlan.WavPath, ec);
        return Fail(ExitFailed, "cannot write '" + FPlan.VideoPath + "': " + ec.message());
    }
    return Kept(kept.Frames, interrupted, FTerminal, FPlan.VideoPath, FPlan.WavPath);
}

} // namespace

int RunVideo(const TCaptureOptions& options, const TCapturePlan& plan, std::vector<std::string> args,
             std::string self) {
    TVideoCapture video(options, plan, std::move(args), std::move(self));
    return video.Run();
}

} // namespace qv
