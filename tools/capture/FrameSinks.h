// Where captured frames go: a PNG file per frame, written by worker threads, or raw RGB piped into
// an ffmpeg encoder; and the final step that puts the encoded picture and the WAV audio together.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/capture/CaptureOptions.h"
#include "tools/common/Process.h"

namespace qv {

// One captured frame, 8 bits per channel, already scaled.
struct TRgbFrame {
    uint64_t Index = 0;   // frame number, 0 for the first 1/60 s
    uint64_t Picture = 0; // which presented picture it shows: equal numbers, equal pixels
    int32_t Width = 0, Height = 0;
    int32_t Scale = 1;            // each source pixel is a Scale by Scale block
    const uint8_t* Rgb = nullptr; // Width * Height * 3 bytes, top row first
};

class IFrameSink {
  public:
    virtual ~IFrameSink() = default;
    // Takes the frame (the pixels are copied when needed later). False once anything failed.
    virtual bool Write(const TRgbFrame& frame) = 0;
    // Finishes every pending frame. False when anything failed; Error() says what.
    virtual bool Close() = 0;
    virtual std::string Error() const = 0;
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
    std::shared_ptr<TPicture> FLast;
    uint64_t FLastPicture = 0;
};

// Raw RGB frames piped into ffmpeg, which encodes them (H.264 for MP4, FFV1 for MKV) into a
// Matroska file of the picture alone. ffmpeg runs in its own process group, so a Ctrl+C in the
// terminal reaches only the capture, which then closes the pipe and lets ffmpeg finish the file.
class TFfmpegEncoder final : public IFrameSink {
  public:
    TFfmpegEncoder(std::string ffmpeg, TCaptureFormat format, int32_t width, int32_t height,
                   std::string path);
    ~TFfmpegEncoder() override;

    bool Start();
    bool Write(const TRgbFrame& frame) override;
    bool Close() override;
    std::string Error() const override { return FError; }

  private:
    std::string FFfmpeg, FPath, FError;
    TCaptureFormat FFormat;
    int32_t FWidth, FHeight;
    TChildProcess FChild;
};

// Combines the encoded picture and the WAV into the finished MP4 (AAC sound) or MKV (FLAC sound).
// Returns one line on failure.
std::string MuxWithAudio(const std::string& ffmpeg, TCaptureFormat format, const std::string& videoOnly,
                         const std::string& wav, const std::string& out);

} // namespace qv
