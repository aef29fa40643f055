// Where captured frames go: a PNG file per frame, written by worker threads, or raw RGB piped into
// an ffmpeg encoder; and the final step that puts the encoded picture and the WAV audio together.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/capture/CaptureOptions.h"
#include "tools/capture/WavWriter.h"
#include "tools/common/Process.h"

namespace qv {

// One captured frame, 8 bits per channel, already scaled: RGB, or for a sink that takes it,
// BT.709 studio-range Y'CbCr with 4:2:0 chroma.
struct TRgbFrame {
    uint64_t Index = 0;   // frame number, 0 for the first 1/60 s
    uint64_t Picture = 0; // which presented picture it shows: equal numbers, equal pixels
    int32_t Width = 0, Height = 0;
    int32_t Scale = 1;            // each source pixel is a Scale by Scale block
    const uint8_t* Rgb = nullptr; // Width * Height * 3 bytes, top row first; null for Y'CbCr
    // Width * Height luma bytes, then Width/2 * Height/2 of Cb and as many of Cr; null for RGB.
    const uint8_t* Yuv420 = nullptr;
};

class IFrameSink {
  public:
    virtual ~IFrameSink() = default;
    // True when the sink takes its frames as Y'CbCr 4:2:0 (its width and height even) instead of RGB.
    virtual bool WantsYuv420() const { return false; }
    // Takes the frame (the pixels are copied when needed later). False once anything failed.
    virtual bool Write(const TRgbFrame& frame) = 0;
    // Finishes every pending frame. False when anything failed; Error() says what.
    virtual bool Close() = 0;
    virtual std::string Error() const = 0;
    // True when a failed Write gave up because a quit was asked for, not because of an error.
    virtual bool Interrupted() const { return false; }
};

// The PNG file image of a frame, deflate-compressed at zlib's `level`. Rows that repeat the row
// above (the scaled copies) use the Up filter, which makes them all zeros; the others none.
std::vector<uint8_t> EncodeFramePng(const TRgbFrame& frame, int level = 1);

// frame-NNNNNN.png files in a folder. Frames showing the same picture share one encoding.
class TPngSequence final : public IFrameSink {
  public:
    // workers 0: one per processor, at most 4.
    explicit TPngSequence(std::string dir, unsigned workers = 0);
    ~TPngSequence() override;

    bool Write(const TRgbFrame& frame) override;
    bool Close() override;
    std::string Error() const override;
    uint64_t FilesWritten() const;
    // Frames 0 to n - 1 all on disk, whole (a file that could not be written whole is removed).
    uint64_t ContiguousFrames() const;

  private:
    struct TPicture;
    struct TJob {
        uint64_t Index;
        std::shared_ptr<TPicture> Picture;
    };
    void Work();
    void Failed(const std::string& error);

    std::string FDir;
    std::vector<std::thread> FWorkers;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TJob> FJobs;
    size_t FMaxPending = 0;
    bool FClosing = false;
    std::string FError;
    uint64_t FWritten = 0;
    uint64_t FContiguous = 0;
    std::set<uint64_t> FAhead; // written, after a frame not written yet
    std::shared_ptr<TPicture> FLast;
    uint64_t FLastPicture = 0;
};

// How long an ffmpeg may go without taking any data, or without writing anything once its input
// has ended, before it counts as stalled (--stall); set once at the start.
void SetFfmpegStallLimit(uint64_t ms);
uint64_t FfmpegStallLimitMs();
// "10 s", "1.5 s": the limit as a message says it.
std::string StallLimitText();

// Watches a child for signs of work: the bytes it took from its input, an extra count of bytes
// given to it some other way, the sizes of the files it writes and its processor time. Stalled() turns true
// once none of them has moved for the stall limit.
class TStallWatch {
  public:
    TStallWatch(const TChildProcess& child, std::vector<std::string> files, const uint64_t* given = nullptr);
    bool Stalled();
    void Reset(); // counts from now

  private:
    uint64_t Progress() const;
    const TChildProcess& FChild;
    std::vector<std::string> FFiles;
    const uint64_t* FGiven;
    uint64_t FLast = 0;
    std::chrono::steady_clock::time_point FSince;
    std::optional<std::chrono::steady_clock::time_point> FLooked; // when progress was last looked at
};

// An ffmpeg child fed through a pipe, that gives up when a quit is asked for: a write that ffmpeg
// does not take within a second of the quit signal ends with Interrupted() and marks ffmpeg as
// stalled, and Close then kills it; one that it takes lets ffmpeg finish its file. An ffmpeg that
// takes nothing for the stall limit, or after the end of its input does nothing for as long
// (writes nothing, uses no processor time), is stalled too: it is ended and the call fails with a message
// that names it. ffmpeg is in the group of our children, so a Ctrl+C in the terminal reaches only the
// capture. Its messages go to a log file; a failure's message ends with its last lines.
class TFfmpegPipe {
  public:
    TFfmpegPipe(std::string what, std::string logPath);
    // The last argument is the file ffmpeg writes.
    bool Start(const std::vector<std::string>& args);
    bool Write(const void* data, size_t size);
    // Lets ffmpeg finish, for at most limitMs when not negative; kills it when it stalled, when
    // it does not finish in time (it then counts as stalled) or when a quit signal comes meanwhile.
    bool Close(int limitMs = -1);
    void Kill();
    bool Interrupted() const { return FInterrupted; }
    // ffmpeg stopped taking data (or did not finish in time): what it wrote is not usable.
    bool Stalled() const { return FStalled; }
    // The failure may pass: ffmpeg was ended by a signal nobody here sent, or went away from its
    // input without an error of its own.
    bool MayPass() const { return FMayPass; }
    const std::string& Error() const { return FError; }

  private:
    std::string Ended(const std::string& doing); // the message for a failure, ffmpeg waited for
    std::string FWhat, FLog, FOutput, FError;
    TChildProcess FChild;
    long FId = 0;
    bool FInterrupted = false, FStalled = false, FMayPass = false;
};

// The last `lines` lines of ffmpeg's messages in a log file, joined by " / ", or "" when it wrote
// none.
std::string LastLogLines(const std::string& path, size_t lines = 3);

// The last line of ffmpeg's messages in a log file, or "" when it wrote none.
std::string LastLogLine(const std::string& path);

// What an encoder makes: the video alone, in a file that segments are joined from.
struct TEncoderSetup {
    std::string Ffmpeg;
    TCaptureFormat Format = TCaptureFormat::Mp4;
    int32_t Width = 640, Height = 480;
    std::string Path;    // H.264 in MPEG-TS for MP4, FFV1 in NUT for MKV (both with exact 1/60 s times)
    std::string LogPath; // ffmpeg's messages
    // For a segment of a video, its first frame: an MPEG-TS segment's times then start there
    // (plus a second, the same for all, that keeps the first segment's times above 0 too), so that
    // the segments in a row are one stream.
    std::optional<uint64_t> FirstFrame;
    // The encoder's threads; 0 lets it choose (about one and a half per processor for H.264).
    // Several encoders at once each take their share of the processors: more threads than
    // processors only cost switching, and starve the sound's encoder.
    unsigned Threads = 0;
    std::string What = "the frames"; // what it encodes, for a message
};

// Raw frames piped into ffmpeg, which encodes them: H.264 for MP4 (its first frame a key
// frame that nothing before it is needed for, so segments join), FFV1 for MKV (every frame a key
// frame).
class TFfmpegEncoder final : public IFrameSink {
  public:
    explicit TFfmpegEncoder(TEncoderSetup setup);
    ~TFfmpegEncoder() override;

    bool Start();
    // H.264 is given the 4:2:0 picture it encodes (converted once, as it is made); FFV1 RGB.
    bool WantsYuv420() const override { return FSetup.Format == TCaptureFormat::Mp4; }
    bool Write(const TRgbFrame& frame) override;
    bool Close() override { return Close(-1); }
    bool Close(int limitMs);
    std::string Error() const override { return FError.empty() ? FPipe.Error() : FError; }
    bool Interrupted() const override { return FPipe.Interrupted(); }
    bool Stalled() const { return FPipe.Stalled(); }
    bool MayPass() const { return FPipe.MayPass(); }
    void Kill() { FPipe.Kill(); }

  private:
    TEncoderSetup FSetup;
    TFfmpegPipe FPipe;
    std::string FError;
    bool FClosed = false;
};

// The sound encoded as it comes, beside the picture: AAC in an MP4 file for MP4, FLAC for MKV.
class TFfmpegAudioEncoder final : public IAudioSink {
  public:
    TFfmpegAudioEncoder(std::string ffmpeg, TCaptureFormat format, std::string path, std::string logPath);
    ~TFfmpegAudioEncoder() override;
    bool Start();
    bool Append(const int16_t* stereo, size_t frames) override;
    bool Interrupted() const override { return FPipe.Interrupted(); }
    std::string Error() const override { return FPipe.Error(); }
    bool Close(int limitMs = -1);
    bool Stalled() const { return FPipe.Stalled(); }
    void Kill() { FPipe.Kill(); }

  private:
    std::string FFfmpeg, FPath;
    TCaptureFormat FFormat;
    TFfmpegPipe FPipe;
    std::vector<uint8_t> FBytes;
    bool FClosed = false;
};

// Sound to several sinks at once (the WAV and the encoder).
class TAudioTee final : public IAudioSink {
  public:
    explicit TAudioTee(std::vector<IAudioSink*> sinks) : FSinks(std::move(sinks)) {}
    bool Append(const int16_t* stereo, size_t frames) override;
    bool Checkpoint() override;
    bool Interrupted() const override;
    std::string Error() const override;

  private:
    std::vector<IAudioSink*> FSinks;
    IAudioSink* FFailed = nullptr;
};

// Title, artist, date and comment of the finished file.
struct TVideoTags {
    std::string Title, Artist, Date, Comment;
};

// MPEG-TS segments made one after the other, as one stream: the continuity counter of every
// packet stream runs on from where the segment before left it (each segment's own start at 0,
// which a reader takes for lost packets). False when the bytes are not whole 188-byte packets.
class TTsContinuity {
  public:
    bool Rewrite(uint8_t* data, size_t size);

  private:
    std::array<int8_t, 8192> FLast = MakeLast();
    static std::array<int8_t, 8192> MakeLast() {
        std::array<int8_t, 8192> last{};
        last.fill(-1);
        return last;
    }
};

// The arguments of the ffmpeg that joins a video: `videoInput` (its input options and name), the
// encoded sound as the one audio track, no encoding, the tags, into `out` (MP4 with its index at
// the front, or MKV).
std::vector<std::string> JoinArgs(const std::string& ffmpeg, TCaptureFormat format,
                                  const std::vector<std::string>& videoInput, const std::string& audio,
                                  const TVideoTags& tags, const std::string& out);

// A segment's entry in ffmpeg's list of files to join: its name (ours, which needs no quoting) and
// its exact length. The join times each segment from the end of the one before, and Matroska's own
// lengths are whole milliseconds: 50 frames would be 833 ms, and every frame after them 1 ms late.
std::string ConcatEntry(const std::string& name, uint64_t frames);

// Joins the encoded segments (their paths and frame counts), in order, without encoding them
// again, with the encoded sound as its one audio track, into `out` (MP4 with its index at the
// front, or MKV). Returns one line on failure. The segments' list file is written beside the
// first of them.
std::string JoinSegments(const std::string& ffmpeg, TCaptureFormat format,
                         const std::vector<std::pair<std::string, uint64_t>>& segments,
                         const std::string& audio, const TVideoTags& tags, const std::string& out,
                         const std::string& logPath);

} // namespace qv
