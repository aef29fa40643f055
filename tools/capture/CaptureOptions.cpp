// Command-line parsing and output planning for the capture tool.
#include "tools/capture/CaptureOptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/toolkit/Files.h"
#include "tools/common/Process.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<uint64_t> ParseWhole(std::string_view s) {
    if (!AllDigits(s)) return std::nullopt;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Digits with at most one decimal point and at least one digit: "90", "1.5", ".5", "2.".
std::optional<double> ParseSeconds(std::string_view s) {
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction)))
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct TTime {
    bool InFrames = false;
    uint64_t Frames = 0;
    double Seconds = 0;
};

// A time with its unit: "30s", "30" (seconds) or "1800f" (frames), bounded by the longest capture.
std::optional<TTime> ParseTime(std::string_view text) {
    if (text.empty()) return std::nullopt;
    TTime t;
    if (text.back() == 'f') {
        const auto frames = ParseWhole(text.substr(0, text.size() - 1));
        if (!frames || *frames > CaptureMaxFrames) return std::nullopt;
        t.InFrames = true;
        t.Frames = *frames;
        return t;
    }
    if (text.back() == 's') text.remove_suffix(1);
    const auto seconds = ParseSeconds(text);
    if (!seconds || *seconds > static_cast<double>(CaptureMaxFrames / CaptureFps)) return std::nullopt;
    t.Seconds = *seconds;
    return t;
}

std::string FormatSeconds(uint64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1e6);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "s";
}

// Replaces the extension of the file name (or adds one).
std::string WithExtension(const std::string& path, const char* extension) {
    fs::path p(path);
    p.replace_extension(extension);
    return p.string();
}

std::string ParentOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string CannotWrite(const std::string& path, const std::string& why) {
    return "cannot write '" + path + "': " + why;
}

// Checks that a file can be created at path (its folder exists and takes files); a file made only
// for the check is removed again unless `keep`.
std::string CheckWritableFile(const std::string& path, bool keep) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return CannotWrite(path, "it is a folder");
    const std::string parent = ParentOf(path);
    if (!fs::is_directory(parent, ec)) return CannotWrite(path, "no folder '" + parent + "'");
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    std::FILE* f = std::fopen(path.c_str(), keep ? "wb" : "ab");
    if (!f) return CannotWrite(path, std::strerror(errno));
    std::fclose(f);
    if (!keep && !existed) fs::remove(path, ec);
    return {};
}

} // namespace

std::optional<uint64_t> ParseCaptureLength(std::string_view text) {
    const auto t = ParseTime(text);
    if (!t) return std::nullopt;
    const uint64_t frames =
        t->InFrames ? t->Frames : static_cast<uint64_t>(std::llround(t->Seconds * CaptureFps));
    if (frames < 1 || frames > CaptureMaxFrames) return std::nullopt;
    return frames;
}

std::optional<uint64_t> ParseCaptureTime(std::string_view text) {
    const auto t = ParseTime(text);
    if (!t) return std::nullopt;
    return t->InFrames ? CaptureFrameTimeUs(t->Frames)
                       : static_cast<uint64_t>(std::llround(t->Seconds * 1e6));
}

std::optional<TKeyPress> ParseKeyPress(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto at = ParseCaptureTime(text.substr(0, colon));
    if (!at) return std::nullopt;
    const std::string_view key = text.substr(colon + 1);
    TKeyPress press{*at, 0};
    if (key.size() == 1)
        press.Char = static_cast<uint8_t>(key[0]);
    else if (key == "space")
        press.Char = ' ';
    else if (key == "esc" || key == "escape")
        press.Char = 27;
    else
        return std::nullopt;
    return press;
}

TParsedOptions ParseCaptureOptions(const std::vector<std::string>& args) {
    TParsedOptions result;
    TCaptureOptions& o = result.Options;
    auto fail = [&](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    std::string keyError;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name, value;
        bool hasValue = false;
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            const char letter = arg[1];
            if (letter == 'o')
                name = "output";
            else if (letter == 'h')
                name = "help";
            else
                return fail("unknown option '" + arg.substr(0, 2) + "' (see --help)");
            if (arg.size() > 2) {
                value = arg.substr(2);
                hasValue = true;
            }
        } else if (arg == "--") {
            if (i + 1 < args.size()) return fail("unexpected argument '" + args[i + 1] + "' (see --help)");
            break;
        } else {
            return fail("unexpected argument '" + arg + "' (see --help)");
        }

        static const char* const WithValue[] = {"output", "length", "seed", "scale", "key", "format"};
        const bool wantsValue =
            std::find(std::begin(WithValue), std::end(WithValue), name) != std::end(WithValue);
        if (!wantsValue && name != "help" && name != "calm") return fail("unknown option '--" + name + "' (see --help)");
        if (!wantsValue && hasValue) return fail("option '--" + name + "' takes no value");
        if (wantsValue && !hasValue) {
            if (i + 1 >= args.size()) return fail("option '--" + name + "' needs a value");
            value = args[++i];
        }

        if (name == "help") {
            o.Help = true;
        } else if (name == "calm") {
            o.Calm = true;
        } else if (name == "output") {
            if (value.empty()) return fail("--output needs a path");
            o.Output = value;
        } else if (name == "length") {
            o.Frames = ParseCaptureLength(value);
            if (!o.Frames)
                return fail("bad --length '" + value +
                            "': give seconds (90s, 1.5s) or frames (5400f), at least "
                            "one frame and at most 24 hours");
        } else if (name == "seed") {
            const auto seed = ParseWhole(value);
            if (!seed || *seed > UINT32_MAX)
                return fail("bad --seed '" + value + "': give a whole number 0 to 4294967295");
            o.Seed = static_cast<uint32_t>(*seed);
        } else if (name == "scale") {
            if (value == "1" || value == "1x")
                o.Scale = 1;
            else if (value == "2" || value == "2x")
                o.Scale = 2;
            else if (value == "3" || value == "3x")
                o.Scale = 3;
            else
                return fail("bad --scale '" + value + "': give 1, 2 or 3");
        } else if (name == "key") {
            const auto press = ParseKeyPress(value);
            if (!press)
                return fail("bad --key '" + value +
                            "': give TIME:CHAR, such as 30s:3, 2700f:s or 45.5s:space");
            o.Keys.push_back(*press);
        } else if (name == "format") {
            if (value == "png")
                o.Format = TCaptureFormat::Png;
            else if (value == "mp4")
                o.Format = TCaptureFormat::Mp4;
            else if (value == "mkv")
                o.Format = TCaptureFormat::Mkv;
            else
                return fail("bad --format '" + value + "': give png, mp4 or mkv");
        }
    }
    std::stable_sort(o.Keys.begin(), o.Keys.end(),
                     [](const TKeyPress& a, const TKeyPress& b) { return a.AtUs < b.AtUs; });
    if (o.Frames && !o.Keys.empty() && o.Keys.back().AtUs >= CaptureFrameTimeUs(*o.Frames))
        return fail("the key at " + FormatSeconds(o.Keys.back().AtUs) +
                    " comes after the end of the capture (" + FormatSeconds(CaptureFrameTimeUs(*o.Frames)) +
                    ")");
    return result;
}

std::string CaptureUsage() {
    return "Usage: qvvororeve1-capture [OPTION]...\n"
           "Runs the intro on a virtual clock at exactly 60 frames per second and writes every frame\n"
           "with its sound: 735 samples of 44.1 kHz 16-bit stereo audio per frame.\n"
           "\n"
           "  -o, --output=PATH   the video file (mp4, mkv), or the folder of the PNG frames;\n"
           "                      default qvvororeve1.mp4, qvvororeve1.mkv or qvvororeve1-frames\n"
           "      --length=TIME   how much to capture, in seconds (90s, 1.5s) or frames (5400f);\n"
           "                      default: the opening scenes and 60 s of the main scene (about 98 s)\n"
           "      --seed=N        the random seed of the show (default 1)\n"
           "      --scale=1|2|3   picture size 640x480 times this, with sharp pixels (default 1)\n"
           "      --key=TIME:CHAR type CHAR at TIME, repeatable: --key 30s:3 --key 45s:s picks tune 3\n"
           "                      at 30 s and switches the effects at 45 s; CHAR may also be space or esc\n"
           "      --format=FORMAT mp4 (H.264 and AAC), mkv (FFV1 and FLAC, lossless) or png (a PNG per\n"
           "                      frame and a WAV file); default: from the output's extension, else mp4\n"
           "                      when ffmpeg is on the PATH and png when it is not\n"
           "      --calm          for photosensitive viewers: the flashing colours at the start change\n"
           "                      at most three times a second and are softened\n"
           "  -h, --help          show this help and exit\n"
           "\n"
           "The audio is also kept as a WAV file beside the video (or in the frame folder). Like the\n"
           "intro, the capture runs in the current working directory: it writes the intro's font and\n"
           "tune files there while it runs and removes them when it ends, also when interrupted.\n"
           "Ctrl+C stops early and keeps what was captured so far. Exit status: 0 done, 1 failed,\n"
           "2 bad command line or output path, 130 interrupted.\n";
}

TPlanResult PlanCapture(const TCaptureOptions& options, const std::string& ffmpegPath) {
    TPlanResult result;
    TCapturePlan& plan = result.Plan;
    plan.FfmpegPath = ffmpegPath;
    if (options.Format) {
        plan.Format = *options.Format;
    } else {
        const std::string extension = fs::path(options.Output).extension().string();
        if (extension == ".mp4")
            plan.Format = TCaptureFormat::Mp4;
        else if (extension == ".mkv")
            plan.Format = TCaptureFormat::Mkv;
        else
            plan.Format = ffmpegPath.empty() ? TCaptureFormat::Png : TCaptureFormat::Mp4;
    }
    if (plan.Format == TCaptureFormat::Png) {
        plan.FrameDir = options.Output.empty() ? "qvvororeve1-frames" : options.Output;
        plan.WavPath = (fs::path(plan.FrameDir) / "audio.wav").string();
        return result;
    }
    const bool mp4 = plan.Format == TCaptureFormat::Mp4;
    plan.VideoPath = options.Output.empty() ? (mp4 ? "qvvororeve1.mp4" : "qvvororeve1.mkv") : options.Output;
    if (ffmpegPath.empty()) {
        result.Error = std::string("writing ") + (mp4 ? "MP4" : "MKV") +
                       " needs ffmpeg on the PATH; without it use --format png";
        return result;
    }
    plan.WavPath = WithExtension(plan.VideoPath, ".wav");
    if (plan.WavPath == plan.VideoPath) {
        result.Error =
            "the output '" + plan.VideoPath + "' is the name of its own audio file; name it .mp4 or .mkv";
        return result;
    }
    plan.VideoOnlyPath = plan.VideoPath + ".picture.mkv";
    return result;
}

std::string PrepareOutputs(const TCapturePlan& plan) {
    std::error_code ec;
    if (plan.Format == TCaptureFormat::Png) {
        const std::string& dir = plan.FrameDir;
        bool made = false;
        if (fs::exists(fs::symlink_status(dir, ec))) {
            if (!fs::is_directory(dir, ec)) return CannotWrite(dir, "it is a file, not a folder");
            for (const auto& e : fs::directory_iterator(dir, ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("frame-", 0) == 0 && e.path().extension() == ".png")
                    return "the folder '" + dir + "' already holds frames; empty it or choose another";
            }
        } else {
            const std::string parent = ParentOf(dir);
            if (!fs::is_directory(parent, ec)) return CannotWrite(dir, "no folder '" + parent + "'");
            if (!fs::create_directory(dir, ec)) return CannotWrite(dir, ec.message());
            made = true;
        }
        std::string error = CheckWritableFile(plan.WavPath, true);
        if (error.empty()) {
            if (std::string why = WhyFilesCannotBeCreatedIn(dir); !why.empty()) error = CannotWrite(dir, why);
        }
        if (!error.empty() && made) fs::remove_all(dir, ec);
        return error;
    }
    if (std::string error = CheckWritableFile(plan.VideoPath, false); !error.empty()) return error;
    if (std::string error = CheckWritableFile(plan.VideoOnlyPath, false); !error.empty()) return error;
    return CheckWritableFile(plan.WavPath, true);
}

std::string FrameFileName(uint64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

std::string CombineCommand(const TCapturePlan& plan) {
    std::string dir = plan.FrameDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string frames = (fs::path(dir) / "frame-%06d.png").string();
    return "ffmpeg -framerate 60 -i " + QuoteForShell(frames) + " -i " + QuoteForShell(plan.WavPath) +
           " -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac -b:a 256k " + QuoteForShell(dir + ".mp4");
}

} // namespace qv
