// A worker process of a video: parts of it, each taken when nobody has taken it yet.
#include "tools/capture/ChunkWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Signals.h"
#include "tools/capture/Capture.h"
#include "tools/capture/CaptureRun.h"
#include "tools/capture/Chunks.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/System.h"
#include "tools/common/Process.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The worker's frame sink: the show runs once from the start; at each part's first frame the
// worker tries to take the part, and encodes it when it got it, else replays through it without
// converting a frame. Parts are taken in the order the show reaches them, so every part is taken
// by the first worker that comes to it free, and a worker that has finished one moves on to the
// next free one. Once the last part is taken, every part is, and the worker stops.
//
// Where the system copies a running process, one worker takes every part: at a part's first frame
// it waits until fewer than Workers copies of it are at work, then copies itself, and the copy
// encodes that part from the show's state there and ends, while the worker runs on to the next
// part without converting a frame. The show is then replayed once, not once by every worker.
class TChunkWorker final : public IFrameSink {
  public:
    explicit TChunkWorker(const TWorkerSegment& w, const TCaptureOptions& options)
        : FW(w), FStarts(ChunkStarts(w.Frames, w.Workers, MinChunkFrames)),
          FForks(!w.Only && ForksProcesses()) {
        FSetup.Ffmpeg = FindProgramOnPath("ffmpeg", std::getenv("PATH"));
        FSetup.Format = options.Format.value_or(TCaptureFormat::Mp4);
        FSetup.Width = FrameWidth(options);
        FSetup.Height = FrameHeight(options);
        FSetup.Threads = w.Threads;
    }

    TFrameUse Use(uint64_t frame) {
        const uint64_t last = FStarts.size() - 1;
        if (FChunk != UINT64_MAX && (FChunk == last || frame < FStarts[FChunk + 1]))
            return FMine ? TFrameUse::Encode : TFrameUse::Skip;
        // A copy has encoded its one part.
        if (FCopy) {
            FinishChunk(false);
            return TFrameUse::Stop;
        }
        if (!FinishChunk(false)) return TFrameUse::Stop;
        FChunk = FChunk == UINT64_MAX ? 0 : FChunk + 1;
        if (FW.Only) {
            // A part encoded again: taken already, by the worker that failed on it.
            if (FChunk > *FW.Only) return TFrameUse::Stop;
            FMine = FChunk == *FW.Only;
            return FMine ? TFrameUse::Encode : TFrameUse::Skip;
        }
        if (FForks && !WaitForCopies(FW.Workers - 1)) return TFrameUse::Stop;
        std::error_code ec;
        FMine = fs::create_directory(SharedPath(ChunkName(FChunk, ".taken")), ec);
        if (ec) {
            FError = "cannot take a part in '" + FW.Output + "': " + ec.message();
            return TFrameUse::Stop;
        }
        if (FMine && FForks) return CopyForPart(FChunk == last);
        if (FMine) return TFrameUse::Encode;
        // The one worker that takes parts finds a part taken only when it is encoded again: those
        // before and after it may be missing too.
        if (FForks) return TFrameUse::Skip;
        // The last part taken means every part is: whoever took it came past all the others.
        if (FChunk == last || fs::exists(SharedPath(ChunkName(last, ".taken")), ec)) return TFrameUse::Stop;
        return TFrameUse::Skip;
    }

    bool WantsYuv420() const override { return FSetup.Format == TCaptureFormat::Mp4; }

    bool Write(const TRgbFrame& frame) override {
        if (!FEncoder) {
            TEncoderSetup setup = FSetup;
            // Parts are taken in order, so once fewer are left than there are workers, the others
            // are finishing their last and their processors come free: the last parts, which
            // decide when the video is done, get the threads those workers had.
            const uint64_t left = FStarts.size() - FChunk;
            if (setup.Threads && left < FW.Workers)
                setup.Threads =
                    static_cast<unsigned>(std::min<uint64_t>(16, setup.Threads * FW.Workers / left));
            setup.FirstFrame = FStarts[FChunk];
            setup.Path = SharedPath(ChunkName(FChunk, SegmentExtension(FSetup.Format)));
            setup.LogPath = (fs::path(FW.Dir) / ChunkName(FChunk, ".log")).string();
            setup.What = "the frames of part " + std::to_string(FChunk);
            FEncoder = std::make_unique<TFfmpegEncoder>(setup);
            FFrames = 0;
            if (!FEncoder->Start()) {
                FError = FEncoder->Error();
                return false;
            }
        }
        if (!FEncoder->Write(frame)) {
            FMayPass = FEncoder->MayPass();
            return false;
        }
        ++FFrames;
        return true;
    }

    // Finishes the part being encoded: its video closed (within the grace after a quit) and the
    // number of its frames written beside it, 0 when ffmpeg stalled and the video is not usable.
    bool FinishChunk(bool interrupted) {
        if (!FMine) return FError.empty();
        FMine = false;
        bool ok = true;
        uint64_t frames = 0;
        if (FEncoder) {
            ok = FEncoder->Close(interrupted ? QuitGraceMs : -1);
            if (!ok && FError.empty() && (!interrupted || !FEncoder->Stalled())) FError = FEncoder->Error();
            if (!ok) FMayPass = FMayPass || FEncoder->MayPass();
            frames = ok ? FFrames : 0;
            FEncoder.reset();
        }
        const std::string count = SharedPath(ChunkName(FChunk, ".frames"));
        std::ofstream(count + ".new") << frames << "\n";
        std::error_code ec;
        fs::rename(count + ".new", count, ec);
        if (ec && FError.empty()) FError = "cannot write '" + count + "': " + ec.message();
        return ok && FError.empty();
    }

    bool Close() override { return FinishChunk(false); }

    // The parent is gone: the part being encoded is of no use to anyone. Its ffmpeg is ended and
    // its file removed.
    void Abandon() {
        if (FEncoder) FEncoder->Kill();
        FEncoder.reset();
        if (FMine) {
            std::error_code ec;
            fs::remove(SharedPath(ChunkName(FChunk, SegmentExtension(FSetup.Format))), ec);
        }
        FMine = false;
    }
    // The part this worker is at, for a message: "part 5 (frames 225 to 269): ".
    std::string Part() const {
        if (FChunk == UINT64_MAX) return {};
        const uint64_t end = FChunk + 1 < FStarts.size() ? FStarts[FChunk + 1] : FW.Frames;
        return "part " + std::to_string(FChunk) + " (frames " + std::to_string(FStarts[FChunk]) + " to " +
               std::to_string(end - 1) + "): ";
    }
    bool MayPass() const { return FMayPass; }
    bool IsCopy() const { return FCopy; }
    const TWorkerSegment& Segment() const { return FW; }

    // Waits until at most `most` copies are at work, looking at those that ended. False when a
    // quit signal came meanwhile, or this worker was left alone.
    bool WaitForCopies(size_t most) {
        while (true) {
            LookAtCopies();
            if (FCopies.size() <= most) return true;
            if (QuitSignalPending() || ParentGone()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Once the show is over here (or stopped by a quit signal): the copies still at work are asked to
    // stop on a quit, or when this worker was left alone, and are waited for; the worker's status
    // then tells the worst of their ends.
    int EndOfCopies(bool quit) {
        bool asked = false;
        while (true) {
            if (!asked && (quit || QuitSignalPending() || ParentGone())) {
                for (const auto& c : FCopies)
                    StopForkedChild(c.Pid);
                asked = true;
            }
            LookAtCopies();
            if (FCopies.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return FCopiesStatus;
    }
    std::string Error() const override { return !FError.empty() || !FEncoder ? FError : FEncoder->Error(); }
    bool Interrupted() const override { return FEncoder && FEncoder->Interrupted(); }

  private:
    std::string SharedPath(const std::string& name) const { return (fs::path(FW.Output) / name).string(); }

    // The copy that encodes the part just taken; this worker goes on without it. The show's sound
    // effects are made on threads of their own at its start: a copy is made once they are done, so
    // that it has them and no lock of theirs. Where no copy can be had this worker encodes the
    // part, and every part after it, itself.
    TFrameUse CopyForPart(bool last) {
        for (int waited = 0; !OnlyThread() && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long pid = OnlyThread() ? ForkProcess() : -1;
        if (pid == 0) {
            FCopy = true;
            FForks = false;
            FCopies.clear();
            RememberParent();
            return TFrameUse::Encode;
        }
        if (pid < 0) {
            FForks = false;
            return TFrameUse::Encode;
        }
        FCopies.push_back({pid, FChunk});
        FMine = false;
        // Nothing is left to take: the show need not run on here.
        return last ? TFrameUse::Stop : TFrameUse::Skip;
    }

    // Forgets the copies that have ended; the first that failed sets the status (one that cannot
    // succeed over one whose cause may pass), and one ended by a signal is named with its part.
    void LookAtCopies() {
        std::erase_if(FCopies, [&](const TCopy& c) {
            const std::optional<TForkedEnd> end = ForkedChildEnd(c.Pid);
            if (!end) return false;
            int status = end->Status;
            if (end->Signal) {
                // It said nothing: its part is named here.
                const uint64_t to = c.Chunk + 1 < FStarts.size() ? FStarts[c.Chunk + 1] : FW.Frames;
                Fail(0, "part " + std::to_string(c.Chunk) + " (frames " + std::to_string(FStarts[c.Chunk]) +
                            " to " + std::to_string(to - 1) + "): was ended by signal " +
                            std::to_string(end->Signal));
                status = ExitMayPass;
            }
            if (status != ExitDone && (FCopiesStatus == ExitDone || FCopiesStatus == ExitMayPass))
                FCopiesStatus = status;
            return true;
        });
    }

    struct TCopy {
        long Pid = 0;
        uint64_t Chunk = 0;
    };

    const TWorkerSegment& FW;
    const std::vector<uint64_t> FStarts;
    TEncoderSetup FSetup;
    uint64_t FChunk = UINT64_MAX;
    bool FMine = false;
    std::unique_ptr<TFfmpegEncoder> FEncoder;
    uint64_t FFrames = 0;
    std::string FError;
    bool FMayPass = false;
    bool FForks = false;          // takes every part, each encoded by a copy of this worker
    bool FCopy = false;           // such a copy: encodes the one part it was made for
    std::vector<TCopy> FCopies;   // the copies at work
    int FCopiesStatus = ExitDone; // the worst end of a copy so far
};

// A worker's exit status once its show has ended, its part closed and what went wrong said.
int WorkerEnd(TChunkWorker& sink, TCaptureEnd end, const std::string& error, bool orphaned, bool copy) {
    const TWorkerSegment& w = sink.Segment();
    std::error_code ec;
    if (orphaned || ParentGone()) {
        sink.Abandon();
        // A copy's folder is its worker's, who is gone or about to be.
        if (!copy) {
            fs::current_path(fs::path(w.Dir).parent_path(), ec);
            fs::remove_all(w.Dir, ec);
        }
        return ExitFailed;
    }
    const bool interrupted = end == TCaptureEnd::Interrupted;
    const bool closed = sink.FinishChunk(interrupted);
    if (end == TCaptureEnd::StartFailed) return Fail(ExitFailed, error);
    if (interrupted) return QuitExitStatus();
    if (end == TCaptureEnd::WriteFailed || !closed)
        return Fail(sink.MayPass() ? ExitMayPass : ExitFailed,
                    sink.Part() + (error.empty() ? sink.Error() : error));
    return ExitDone;
}

} // namespace

int RunWorker(const TCaptureOptions& options) {
    const TWorkerSegment& w = *options.Worker;
    // The capture is the parent; its other children, and this worker's ffmpeg, share one group,
    // which the capture ends at once when it must.
    RememberParent();
    KeepChildrenInOwnGroup();
    std::error_code ec;
    fs::current_path(w.Dir, ec);
    if (ec) return Fail(ExitFailed, "cannot work in '" + w.Dir + "': " + ec.message());
    TChunkWorker sink(w, options);
    TCaptureSettings settings = SettingsOf(options);
    // A worker left alone (the capture killed) stops at its next frame.
    bool orphaned = false;
    settings.Use = [&](uint64_t frame) {
        if (ParentGone()) {
            orphaned = true;
            return TFrameUse::Stop;
        }
        return sink.Use(frame);
    };
    TFrameCapture capture(settings, sink, nullptr);
    int copies = ExitDone;
    // The program's shut-down removes its files from the working directory, which this worker's
    // copies share: they end before it, and a copy leaves without it.
    capture.BeforeShutDown = [&](TCaptureEnd end) {
        if (sink.IsCopy()) ExitAtOnce(WorkerEnd(sink, end, {}, orphaned, true));
        copies = sink.EndOfCopies(end == TCaptureEnd::Interrupted);
    };
    const TCaptureResult result = capture.Run();
    const int status = WorkerEnd(sink, result.End, result.Error, orphaned, false);
    if (status == ExitDone || (copies != ExitDone && status == ExitMayPass)) return copies;
    return status;
}

} // namespace qv
