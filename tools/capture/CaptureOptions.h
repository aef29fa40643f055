// The capture tool's command line: GNU-style options, times in seconds or frames, the key script,
// and the output files they lead to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Frames per second of every capture, and the instant at which frame n begins.
inline constexpr uint64_t CaptureFps = 60;
inline constexpr uint64_t CaptureAudioRate = 44100;                               // Hz
inline constexpr uint64_t CaptureSamplesPerFrame = CaptureAudioRate / CaptureFps; // 735
constexpr uint64_t CaptureFrameTimeUs(uint64_t frame) {
    return frame * 1000000 / CaptureFps;
}

// The largest whole-number scale of the picture (--fit 4k).
inline constexpr int32_t MaxCaptureScale = 4;

// Longest capture accepted: 24 hours.
inline constexpr uint64_t CaptureMaxFrames = 24 * 3600 * CaptureFps;

// Frames of the main scene in a capture of the default length: 60 s.
inline constexpr uint64_t MainSceneFrames = 60 * CaptureFps;
// The default length as the scene lengths give it, for the progress display until the main scene
// has begun and for the check of key times: start-up and decrunch 3.65 s, reveal 8 s, the spoken
// effect 6.05 s, slide 8 s, zoom 4.5 s, ball stage 8.1 s, then 60 s.
inline constexpr uint64_t DefaultFramesEstimate = 219 + 480 + 363 + 480 + 270 + 485 + MainSceneFrames;

// The fade to black and silence at the end of a video unless --fade says otherwise: 2 s.
inline constexpr uint64_t DefaultVideoFadeFrames = 2 * CaptureFps;
// The integrated loudness --loudness accepts, LUFS.
inline constexpr double MinCaptureLoudness = -60.0, MaxCaptureLoudness = -5.0;

// Most workers of one capture.
inline constexpr unsigned CaptureMaxJobs = 64;

enum class TCaptureFormat { Png, Mp4, Mkv };

// One key of the script: typed at AtUs of virtual time.
struct TKeyPress {
    uint64_t AtUs = 0; // microseconds since the program started
    uint8_t Char = 0;
};

// A 16:9 frame for video sites: the picture at the largest whole scale that fits, on black.
struct TFit {
    int32_t Width = 0, Height = 0, Scale = 1;
};
// "1080p" (1920x1080, scale 2), "1440p" (2560x1440, scale 3), "4k" or "2160p" (3840x2160, scale 4).
std::optional<TFit> ParseFit(std::string_view text);

// A worker process of a video (options the capture gives itself). The video is cut into parts
// (ChunkStarts of Frames and Workers); each worker takes the next part nobody has taken yet
// whenever it has finished one, until none are left.
struct TWorkerSegment {
    uint64_t Frames = 0;  // the video's length as planned
    unsigned Workers = 0; // how many workers share it
    std::string Dir;      // the worker's own folder: the show's files and its messages
    std::string Output;   // the folder shared by the workers: the parts, who took them, what they made
    unsigned Threads = 0; // the encoder's threads, 0: as many as it likes
    // Only this part, encoded again after its first worker failed (the part is taken already).
    std::optional<uint64_t> Only;
};

struct TCaptureOptions {
    std::string Output;                   // empty: the default name of the format
    std::optional<uint64_t> Frames;       // empty: the opening scenes and 60 s of the main scene
    uint32_t Seed = 1;                    // fixed by default, so captures repeat
    int32_t Scale = 1;                    // 1 to 3, or the fit's
    std::optional<TFit> Fit;              // empty: the frame is the picture
    std::vector<TKeyPress> Keys;          // in time order; equal times keep their command-line order
    std::optional<TCaptureFormat> Format; // empty: from the output's extension, else mp4 or png
    unsigned Jobs = 0;                    // 0: one per processor
    bool Force = false;                   // companion files may be overwritten
    bool Calm = false;              // the decrunch's colours change at most three times a second, softened
    uint64_t StallMs = 10000;       // an ffmpeg that takes no data for this long is stalled
    std::optional<double> Loudness; // LUFS integrated; empty: the sound as the show makes it
    std::optional<uint64_t> FadeFrames; // empty: DefaultVideoFadeFrames for a video, none for PNGs
    bool Help = false;
    bool Version = false;
    std::optional<TWorkerSegment> Worker;
};

struct TParsedOptions {
    TCaptureOptions Options;
    std::string Error; // one line; empty when the command line is good
};

// Parses the arguments after the program name.
TParsedOptions ParseCaptureOptions(const std::vector<std::string>& args);

// "90s", "1.5s", "90" (seconds) or "5400f" (frames), as a frame count at least 1.
std::optional<uint64_t> ParseCaptureLength(std::string_view text);
// "30s", "30" or "1800f", as microseconds of virtual time (a frame count gives its frame's start).
std::optional<uint64_t> ParseCaptureTime(std::string_view text);
// "TIME:CHAR" with exactly one printable ASCII character after the colon, or "space", "esc" or
// "escape".
std::optional<TKeyPress> ParseKeyPress(std::string_view text);

// The frames faded at the end of a capture in `format`: --fade's, or the format's default.
uint64_t FadeFramesFor(const TCaptureOptions& options, TCaptureFormat format);

std::string CaptureUsage();
// "qvvororeve1-capture VERSION" with the commit it was built from when known, and a line end.
std::string CaptureVersion();

// The files a capture writes.
struct TCapturePlan {
    TCaptureFormat Format = TCaptureFormat::Png;
    std::string FrameDir;   // PNG sequence: frames and audio go here
    std::string VideoPath;  // MP4 or MKV: the finished file, as named
    std::string FinalPath;  // where it is written: VideoPath, or the file a link there names
    std::string WavPath;    // the audio, kept beside the video or in the frame folder
    std::string FfmpegPath; // empty when ffmpeg is not on the PATH
    bool Force = false;     // an existing WAV may be overwritten
};

// Chooses the format and names the files. ffmpegPath is where ffmpeg was found (empty: nowhere).
// Error: one line, when the choice cannot be made (a video format asked for without ffmpeg).
struct TPlanResult {
    TCapturePlan Plan;
    std::string Error;
};
TPlanResult PlanCapture(const TCaptureOptions& options, const std::string& ffmpegPath);

// Checks and creates what the capture writes into before the program starts (the frame folder,
// the WAV file), so an unwritable path is found before any work: a video must be a regular file
// or a new name (not a folder, FIFO or device, which are never opened), the frame folder a folder
// or a new name, and the WAV must not exist unless plan.Force. Returns one line on failure, having
// removed whatever it created.
std::string PrepareOutputs(TCapturePlan& plan);

// The PNG files of frame n: "frame-000123.png".
std::string FrameFileName(uint64_t frame);
// A command line that combines a PNG sequence and its audio into an MP4.
std::string CombineCommand(const TCapturePlan& plan);

} // namespace qv
