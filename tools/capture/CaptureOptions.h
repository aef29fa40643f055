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

// Longest capture accepted: 24 hours.
inline constexpr uint64_t CaptureMaxFrames = 24 * 3600 * CaptureFps;

enum class TCaptureFormat { Png, Mp4, Mkv };

// One key of the script: typed at AtUs of virtual time.
struct TKeyPress {
    uint64_t AtUs = 0; // microseconds since the program started
    uint8_t Char = 0;
};

struct TCaptureOptions {
    std::string Output;                   // empty: the default name of the format
    std::optional<uint64_t> Frames;       // empty: the opening scenes and 60 s of the main scene
    uint32_t Seed = 1;                    // fixed by default, so captures repeat
    int32_t Scale = 1;                    // 1 to 3
    std::vector<TKeyPress> Keys;          // in time order; equal times keep their command-line order
    std::optional<TCaptureFormat> Format; // empty: from the output's extension, else mp4 or png
    bool Calm = false; // the decrunch's colours change at most three times a second, softened
    bool Help = false;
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
// "TIME:CHAR" with exactly one character after the colon.
std::optional<TKeyPress> ParseKeyPress(std::string_view text);

std::string CaptureUsage();

// The files a capture writes.
struct TCapturePlan {
    TCaptureFormat Format = TCaptureFormat::Png;
    std::string FrameDir;      // PNG sequence: frames and audio go here
    std::string VideoPath;     // MP4 or MKV: the finished file
    std::string VideoOnlyPath; // MP4 or MKV: the picture alone, before the sound is added; removed
    std::string WavPath;       // the audio, kept beside the video or in the frame folder
    std::string FfmpegPath;    // empty when ffmpeg is not on the PATH
};

// Chooses the format and names the files. ffmpegPath is where ffmpeg was found (empty: nowhere).
// Error: one line, when the choice cannot be made (a video format asked for without ffmpeg).
struct TPlanResult {
    TCapturePlan Plan;
    std::string Error;
};
TPlanResult PlanCapture(const TCaptureOptions& options, const std::string& ffmpegPath);

// Creates what the capture writes into before the program starts (the frame folder, empty output
// files), so an unwritable path is found before any work. Returns one line on failure, having
// removed whatever it created.
std::string PrepareOutputs(const TCapturePlan& plan);

// The PNG files of frame n: "frame-000123.png".
std::string FrameFileName(uint64_t frame);
// A command line that combines a PNG sequence and its audio into an MP4.
std::string CombineCommand(const TCapturePlan& plan);

} // namespace qv
