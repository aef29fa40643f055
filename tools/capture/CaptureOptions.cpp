// Command-line parsing and output planning for the capture tool.
#include "tools/capture/CaptureOptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <getopt.h>

#include "QvVersion.h"
#include "platform/toolkit/Files.h"
#include "tools/common/Process.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// An empty string counts as no digits, so callers get a failure for a missing number as well as
// for a malformed one. Signs, spaces and points all fail here.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<uint64_t> ParseWhole(std::string_view s) {
    if (!AllDigits(s)) return std::nullopt;
    uint64_t v = 0;
    // from_chars reports a value past 64 bits as an error instead of wrapping it, so a string of
    // thirty nines is refused and not turned into some smaller number. The end check makes sure
    // the whole string was used.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Digits with at most one decimal point and at least one digit: "90", "1.5", ".5", "2.".
std::optional<double> ParseSeconds(std::string_view s) {
    // Without a point, find gives npos and substr(0, npos) is the whole text, so "90" is all whole
    // part with an empty fraction. With two points, as in "1.2.3", the fraction is "2.3", which
    // the digit check below refuses.
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    // This refuses the empty string and a lone ".", which have no digit on either side of the
    // point.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // The digits are checked before from_chars because it would also take "-1", "1e5", "inf" and
    // "nan". After this test the value can't be negative, which the callers rely on when they
    // round it to an unsigned count.
    if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction)))
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// InFrames says which of the other two fields holds the time; the other one stays 0. Keeping the
// unit lets a caller take a frame count exactly, without a trip through floating-point seconds.
struct TTime {
    bool InFrames = false;
    uint64_t Frames = 0;
    double Seconds = 0;
};

// A time with its unit: "30s", "30" (seconds) or "1800f" (frames), bounded by the longest capture.
std::optional<TTime> ParseTime(std::string_view text) {
    if (text.empty()) return std::nullopt;
    TTime t;
    // Frames must be whole: "1800f" gives 1800, while "1.5f" and a bare "f" fail in ParseWhole.
    // "0f" passes here, so a caller that needs at least one frame has to check that itself.
    if (text.back() == 'f') {
        const auto frames = ParseWhole(text.substr(0, text.size() - 1));
        if (!frames || *frames > CaptureMaxFrames) return std::nullopt;
        t.InFrames = true;
        t.Frames = *frames;
        return t;
    }
    // The "s" is optional, so "30s" and "30" take the same path. A bare "s" leaves an empty
    // string, which ParseSeconds refuses, and so does "30fs", because its "f" is not a digit.
    if (text.back() == 's') text.remove_suffix(1);
    const auto seconds = ParseSeconds(text);
    // The limit is the longest capture expressed in seconds, and it is inclusive. It also keeps
    // the products that callers later pass to llround well inside the range of a 64-bit integer.
    if (!seconds || *seconds > static_cast<double>(CaptureMaxFrames / CaptureFps)) return std::nullopt;
    t.Seconds = *seconds;
    return t;
}

// Prints microseconds to the nearest millisecond and drops what is not needed: 1500000 becomes
// "1.500" and then "1.5s", and 30000000 becomes "30.000", "30." and then "30s".
std::string FormatSeconds(uint64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1e6);
    std::string s = text;
    // The format always prints a point, so this loop stops there at the latest and can't eat the
    // zeros of the whole part: "30.000" keeps its "30".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "s";
}

// Replaces the extension of the file name (or adds one).
std::string WithExtension(const std::string& path, const char* extension) {
    // Only the last extension is replaced: "clip.take2.mp4" becomes "clip.take2.wav".
    fs::path p(path);
    p.replace_extension(extension);
    return p.string();
}

// A bare file name has an empty parent path, which is_directory would not recognise as a folder,
// so "." stands for the current directory.
std::string ParentOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string CannotWrite(const std::string& path, const std::string& why) {
    return "cannot write '" + path + "': " + why;
}

// What is at path, for a message: "a file", "a folder", "a FIFO", "a device", "a socket", "a link
// to nothing" or "something unknown". Only its status is read: nothing is opened.
std::string KindOfPath(const std::string& path) {
    std::error_code ec;
    // status follows links, so a link to a regular file is "a file" and a link to a folder is "a
    // folder". Callers first establish with symlink_status that something is at the path, which is
    // why not_found here can mean a link whose target is missing.
    const fs::file_status status = fs::status(path, ec);
    switch (status.type()) {
    case fs::file_type::regular:
        return "a file";
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::not_found:
        return "a link to nothing";
    default:
        return "something unknown";
    }
}

// A companion file (one the user did not name) may be written only where nothing is, or over a
// regular file with --force.
std::string CheckCompanion(const std::string& path, bool force) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link that points nowhere still counts as
    // something being there. A plain exists would follow it, see nothing, and let a later open
    // create a file at the link's target. An empty return means the path may be used.
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const std::string kind = KindOfPath(path);
    // The kind is tested before force is looked at, so --force never lets a folder, a device or a
    // FIFO through.
    if (kind != "a file") return CannotWrite(path, "it is " + kind);
    if (!force) return "'" + path + "' exists and would be overwritten; move it away, or give --force";
    return {};
}

// The video and its WAV are one capture's pair: neither replaces a file without --force, and the
// message names both, so that a second run of the same command says what it would replace.
std::string CheckPair(const std::string& video, const std::string& wav, bool force) {
    std::error_code ec;
    const bool videoThere = fs::exists(fs::symlink_status(video, ec));
    const bool wavThere = fs::exists(fs::symlink_status(wav, ec));
    // Force skips only the question of replacing. What kind of thing is at each path is not looked
    // at here, so the caller has to test that separately.
    if (force || (!videoThere && !wavThere)) return {};
    const std::string there = videoThere && wavThere ? "both exist; move them away"
                              : videoThere           ? "'" + video + "' exists; move it away"
                                                     : "'" + wav + "' exists; move it away";
    return "'" + video + "' and '" + wav + "' are written together and " + there +
           ", or give --force to replace both";
}

// Checks that a file can be created at path (its folder exists and takes files); a file made only
// for the check is removed again unless `keep`.
std::string CheckWritableFile(const std::string& path, bool keep) {
    std::error_code ec;
    // The kind must be known before fopen is reached: opening a FIFO for writing, for instance,
    // can block until somebody reads from it. A new name passes, since nothing is there yet.
    if (fs::exists(fs::symlink_status(path, ec)) && KindOfPath(path) != "a file")
        return CannotWrite(path, "it is " + KindOfPath(path));
    const std::string parent = ParentOf(path);
    if (!fs::is_directory(parent, ec)) return CannotWrite(path, "no folder '" + parent + "'");
    // This is recorded before the open, which creates the file. Afterwards a file made by the
    // check could not be told from one that was already there, and the cleanup below might delete
    // the user's file.
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    // With `keep`, "wb" creates the file or empties an existing one, so any question about
    // overwriting must be settled before the call. Without it, "ab" opens for appending and leaves
    // existing contents as they are.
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
    // Seconds go to the nearest frame: 1.5 s is 90 frames, and 0.01 s is 0.6 of a frame and
    // becomes 1. A frame count is used as given.
    const uint64_t frames =
        t->InFrames ? t->Frames : static_cast<uint64_t>(std::llround(t->Seconds * CaptureFps));
    // The lower bound is tested after rounding, so 0.008 s (0.48 of a frame, rounded to 0) is
    // refused just like "0f".
    if (frames < 1 || frames > CaptureMaxFrames) return std::nullopt;
    return frames;
}

std::optional<uint64_t> ParseCaptureTime(std::string_view text) {
    const auto t = ParseTime(text);
    if (!t) return std::nullopt;
    // The result is in microseconds for both units, so times given in frames and in seconds can be
    // compared and sorted together. Unlike a capture length, 0 is a valid time, and "1.5s" gives
    // 1500000.
    return t->InFrames ? CaptureFrameTimeUs(t->Frames)
                       : static_cast<uint64_t>(std::llround(t->Seconds * 1e6));
}

std::optional<TKeyPress> ParseKeyPress(std::string_view text) {
    // The text is split at the first colon, and a time can't contain one. The colon itself can
    // therefore be typed: "30s::" leaves ":" as the key.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto at = ParseCaptureTime(text.substr(0, colon));
    if (!at) return std::nullopt;
    const std::string_view key = text.substr(colon + 1);
    TKeyPress press{*at, 0};
    // One character from space to tilde is taken literally with its case kept, so "s" and "S" are
    // different keys. A character outside ASCII fails: in UTF-8 it is longer than one byte, and a
    // single high byte is out of range whether char is signed or not. Longer text must be one of
    // the lower-case names below.
    if (key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E)
        press.Char = static_cast<uint8_t>(key[0]);
    else if (key == "space")
        press.Char = ' ';
    else if (key == "esc" || key == "escape")
        press.Char = 27;
    else
        return std::nullopt;
    return press;
}

std::optional<TFit> ParseFit(std::string_view text) {
    TFit fit;
    if (text == "1080p")
        fit = {1920, 1080, 0};
    else if (text == "1440p")
        fit = {2560, 1440, 0};
    else if (text == "4k" || text == "2160p")
        fit = {3840, 2160, 0};
    else
        return std::nullopt;
    // Integer division gives the whole scales that fit each way, and the smaller one fits both.
    // For 1080p that is min(1920 / 640 = 3, 1080 / 480 = 2) = 2, a 1280 by 960 picture; 1440p
    // gives min(4, 3) = 3 and 4k gives min(6, 4) = 4.
    fit.Scale = std::min(fit.Width / 640, fit.Height / 480);
    return fit;
}

namespace {

// The options' ids for getopt_long: their letters, and numbers past any letter for the long-only.
enum TOptionId : int {
    OptOutput = 'o',
    OptHelp = 'h',
    OptJobs = 'j',
    OptVersion = 'V',
    // Long-only ids start above any value a char can have, so they can't collide with a letter
    // returned for a short option. UnknownOption also depends on this boundary to tell the two
    // apart.
    OptLength = 256,
    OptSeed,
    OptScale,
    OptFit,
    OptKey,
    OptFormat,
    OptForce,
    OptCalm,
    OptWorkerChunks,
    OptWorkerDir,
    OptWorkerOutput,
    OptWorkerThreads,
    OptWorkerPart,
    OptStall,
    OptLoudness,
    OptFade,
};

// What the options found so far make: the options, and what the checks at the end need besides.
struct TParseState {
    // A reference, so the Apply functions write straight into the caller's options. The state must
    // not outlive them.
    TCaptureOptions& Options;
    // Scale has a default, so its value alone can't show whether --scale was given. CheckTogether
    // needs to know that to refuse --scale together with --fit, even when the scale given equals
    // the default.
    bool ScaleGiven = false;
};

// Takes an option's value into the state; one line when the value is bad, else empty.
using TApplyOption = std::string (*)(TParseState& state, const std::string& value);

// One row ties together what getopt_long must know (name, value or none, id) and the function that
// stores the value. Parsing and the error messages both read these rows, so a new option needs an
// id, a row and an Apply function.
struct TOptionRow {
    const char* Name;
    int HasArg;
    TOptionId Id;
    bool Hidden; // for the worker processes the capture starts itself: never offered
    TApplyOption Apply;
};

template <class T> struct TChoice {
    std::string_view Text;
    T Value;
};

// Matches the whole text exactly, with case, and gives empty when no choice fits. The array's size
// is deduced, so a choice can be added to a table without touching any count.
template <class T, size_t N> std::optional<T> Choose(const TChoice<T> (&choices)[N], std::string_view text) {
    for (const TChoice<T>& c : choices)
        if (c.Text == text) return c.Value;
    return std::nullopt;
}

constexpr TChoice<int32_t> Scales[] = {{"1", 1}, {"1x", 1}, {"2", 2}, {"2x", 2}, {"3", 3}, {"3x", 3}};
constexpr TChoice<TCaptureFormat> Formats[] = {
    {"png", TCaptureFormat::Png}, {"mp4", TCaptureFormat::Mp4}, {"mkv", TCaptureFormat::Mkv}};

TWorkerSegment& WorkerOf(TParseState& s) {
    // The first worker option creates the segment and later ones fill in the same one, in whatever
    // order they come. Its mere presence marks the run as a worker's, and CheckTogether then
    // insists on the parts that must not be missing.
    if (!s.Options.Worker) s.Options.Worker.emplace();
    return *s.Options.Worker;
}

// An option without a value: it sets its switch.
template <bool TCaptureOptions::*Flag> std::string ApplyFlag(TParseState& s, const std::string&) {
    // The switch is a template argument, so each flag gets a plain function of its own that fits
    // the table's function pointer type. The value is ignored.
    s.Options.*Flag = true;
    return {};
}

// A worker's folder, taken as it is.
template <std::string TWorkerSegment::*Folder>
std::string ApplyWorkerFolder(TParseState& s, const std::string& value) {
    WorkerOf(s).*Folder = value;
    return {};
}

std::string ApplyOutput(TParseState& s, const std::string& value) {
    if (value.empty()) return "--output needs a path";
    s.Options.Output = value;
    return {};
}

std::string ApplyLength(TParseState& s, const std::string& value) {
    // The result is stored before it is tested, so a bad value also clears an earlier good one.
    // That does no harm, because the error ends the parsing.
    s.Options.Frames = ParseCaptureLength(value);
    if (s.Options.Frames) return {};
    return "bad --length '" + value +
           "': give seconds (90s, 1.5s) or frames (5400f), at least one frame and at most 24 hours";
}

std::string ApplySeed(TParseState& s, const std::string& value) {
    const auto seed = ParseWhole(value);
    // The seed is read as 64 bits and then compared, so 4294967296 is refused. Casting first would
    // wrap it to 0 and run a different show without a word.
    if (!seed || *seed > UINT32_MAX) return "bad --seed '" + value + "': give a whole number 0 to 4294967295";
    s.Options.Seed = static_cast<uint32_t>(*seed);
    return {};
}

std::string ApplyScale(TParseState& s, const std::string& value) {
    const auto scale = Choose(Scales, value);
    if (!scale) return "bad --scale '" + value + "': give 1, 2 or 3";
    s.Options.Scale = *scale;
    s.ScaleGiven = true;
    return {};
}

std::string ApplyFit(TParseState& s, const std::string& value) {
    s.Options.Fit = ParseFit(value);
    return s.Options.Fit ? std::string() : "bad --fit '" + value + "': give 1080p, 1440p or 4k";
}

std::string ApplyKey(TParseState& s, const std::string& value) {
    const auto press = ParseKeyPress(value);
    if (!press)
        return "bad --key '" + value +
               "': give TIME:CHAR, such as 30s:3, 2700f:s or 45.5s:space, CHAR one printable character, "
               "space or esc";
    // Keys are collected in command-line order, and the option may be repeated. They are in time
    // order only after CheckTogether has sorted them.
    s.Options.Keys.push_back(*press);
    return {};
}

std::string ApplyFormat(TParseState& s, const std::string& value) {
    s.Options.Format = Choose(Formats, value);
    return s.Options.Format ? std::string() : "bad --format '" + value + "': give png, mp4 or mkv";
}

std::string ApplyJobs(TParseState& s, const std::string& value) {
    const auto jobs = ParseWhole(value);
    if (!jobs || *jobs < 1 || *jobs > CaptureMaxJobs)
        return "bad --jobs '" + value + "': give a whole number 1 to " + std::to_string(CaptureMaxJobs);
    s.Options.Jobs = static_cast<unsigned>(*jobs);
    return {};
}

std::string ApplyWorkerChunks(TParseState& s, const std::string& value) {
    // The value is FRAMES:WORKERS, so "5400:4" sets 5400 frames and 4 workers. Without a colon the
    // second number stays empty and the value is refused. Both are checked before WorkerOf is
    // called, so a bad value creates no segment.
    const size_t colon = value.find(':');
    const auto frames = ParseWhole(value.substr(0, colon));
    const auto workers = colon == std::string::npos ? std::nullopt : ParseWhole(value.substr(colon + 1));
    if (!frames || !workers || *frames < 1 || *frames > CaptureMaxFrames || *workers < 1 ||
        *workers > CaptureMaxJobs)
        return "bad --worker-chunks '" + value + "'";
    WorkerOf(s).Frames = *frames;
    WorkerOf(s).Workers = static_cast<unsigned>(*workers);
    return {};
}

std::string ApplyWorkerThreads(TParseState& s, const std::string& value) {
    const auto threads = ParseWhole(value);
    // Zero is accepted here, unlike for --jobs, and is passed on as it is.
    if (!threads || *threads > 1024) return "bad --worker-threads '" + value + "'";
    WorkerOf(s).Threads = static_cast<unsigned>(*threads);
    return {};
}

std::string ApplyWorkerPart(TParseState& s, const std::string& value) {
    const auto part = ParseWhole(value);
    // Parts count from 0, so the limit itself is already out of range.
    if (!part || *part >= CaptureMaxFrames) return "bad --worker-part '" + value + "'";
    WorkerOf(s).Only = *part;
    return {};
}

std::string ApplyStall(TParseState& s, const std::string& value) {
    const auto t = ParseTime(value);
    // ParseTime also takes frames, which are refused here: the limit is for a process that has
    // stopped working, not for a stretch of the show. "2.5s" is stored as 2500 ms.
    if (!t || t->InFrames || t->Seconds < 0.1 || t->Seconds > 3600)
        return "bad --stall '" + value + "': give seconds (10s, 2.5s), at least 0.1 s and at most an hour";
    s.Options.StallMs = static_cast<uint64_t>(std::llround(t->Seconds * 1000));
    return {};
}

std::string ApplyLoudness(TParseState& s, const std::string& value) {
    double lufs = 0;
    const char* end = value.data() + value.size();
    const auto [at, ec] = std::from_chars(value.data(), end, lufs);
    // The range tests are written as negated comparisons because from_chars accepts "nan", and any
    // comparison with NaN is false. Written as lufs < MinCaptureLoudness, the test would let NaN
    // through. A leading minus is read, but a leading plus is not.
    if (value.empty() || ec != std::errc{} || at != end || !(lufs >= MinCaptureLoudness) ||
        !(lufs <= MaxCaptureLoudness))
        return "bad --loudness '" + value + "': give LUFS from -60 to -5, such as -14";
    s.Options.Loudness = lufs;
    return {};
}

std::string ApplyFade(TParseState& s, const std::string& value) {
    const auto t = ParseTime(value);
    if (!t) return "bad --fade '" + value + "': give seconds (2s, 0.5s, 0) or frames (120f)";
    // Zero is kept as a value and not treated as missing: it means no fade, whereas an empty
    // FadeFrames leaves the choice to FadeFramesFor. "2s" and "120f" both store 120.
    s.Options.FadeFrames =
        t->InFrames ? t->Frames : static_cast<uint64_t>(std::llround(t->Seconds * CaptureFps));
    return {};
}

// Every option, in the order an ambiguous abbreviation lists them.
const TOptionRow OptionRows[] = {
    {"output", required_argument, OptOutput, false, ApplyOutput},
    {"length", required_argument, OptLength, false, ApplyLength},
    {"seed", required_argument, OptSeed, false, ApplySeed},
    {"scale", required_argument, OptScale, false, ApplyScale},
    {"fit", required_argument, OptFit, false, ApplyFit},
    {"key", required_argument, OptKey, false, ApplyKey},
    {"format", required_argument, OptFormat, false, ApplyFormat},
    {"jobs", required_argument, OptJobs, false, ApplyJobs},
    {"force", no_argument, OptForce, false, ApplyFlag<&TCaptureOptions::Force>},
    {"calm", no_argument, OptCalm, false, ApplyFlag<&TCaptureOptions::Calm>},
    {"stall", required_argument, OptStall, false, ApplyStall},
    {"loudness", required_argument, OptLoudness, false, ApplyLoudness},
    {"fade", required_argument, OptFade, false, ApplyFade},
    {"help", no_argument, OptHelp, false, ApplyFlag<&TCaptureOptions::Help>},
    {"version", no_argument, OptVersion, false, ApplyFlag<&TCaptureOptions::Version>},
    {"worker-chunks", required_argument, OptWorkerChunks, true, ApplyWorkerChunks},
    {"worker-dir", required_argument, OptWorkerDir, true, ApplyWorkerFolder<&TWorkerSegment::Dir>},
    {"worker-output", required_argument, OptWorkerOutput, true, ApplyWorkerFolder<&TWorkerSegment::Output>},
    {"worker-threads", required_argument, OptWorkerThreads, true, ApplyWorkerThreads},
    {"worker-part", required_argument, OptWorkerPart, true, ApplyWorkerPart},
};

// The table as getopt_long takes it.
const std::vector<option>& LongOptions() {
    // Built once, on first use, and kept for the life of the program, so the pointer handed to
    // getopt_long stays valid. The names are the literals of OptionRows and are not copied.
    static const std::vector<option> options = [] {
        std::vector<option> list;
        // The null flag pointer makes getopt_long return the row's id instead of storing it
        // somewhere. Hidden rows are included, since the workers' command lines are parsed by the
        // same code.
        for (const TOptionRow& row : OptionRows)
            list.push_back({row.Name, row.HasArg, nullptr, row.Id});
        // getopt_long takes no count and stops at a row of zeros, so this row must stay last.
        list.push_back({nullptr, 0, nullptr, 0});
        return list;
    }();
    return options;
}

// Gives null for an id without a row. That includes the ':' and '?' that getopt_long returns for
// errors, so the caller has to handle those before it uses the row.
const TOptionRow* RowOf(int id) {
    for (const TOptionRow& row : OptionRows)
        if (row.Id == id) return &row;
    return nullptr;
}

// What getopt_long found wrong with the long option `arg`, in our words.
std::string LongOptionProblem(const std::string& arg) {
    const size_t eq = arg.find('=');
    // Cuts off the two dashes and any "=value": for "--len=90s" the "=" is at 5, so three
    // characters from position 2 give "len".
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::vector<const TOptionRow*> matches;
    for (const TOptionRow& row : OptionRows) {
        // An exact name wins over longer names that begin with it, as in getopt_long itself, so
        // the matches found so far are dropped and the search ends.
        if (name == row.Name) {
            matches = {&row};
            break;
        }
        // Collects the rows that the text abbreviates. "--s" begins seed, scale and stall, so the
        // message lists "--seed, --scale, --stall" in table order.
        if (std::string_view(row.Name).substr(0, name.size()) == name) matches.push_back(&row);
    }
    if (matches.empty()) return "unknown option '--" + name + "' (see --help)";
    if (matches.size() > 1) {
        std::string list;
        for (const TOptionRow* row : matches)
            if (!row->Hidden) list += std::string(list.empty() ? "" : ", ") + "--" + row->Name;
        return "option '--" + name + "' is ambiguous: " + list;
    }
    // A single match was recognised, so the fault lies in its value. An option that takes none got
    // here through something like "--force=1".
    if (matches[0]->HasArg == no_argument)
        return std::string("option '--") + matches[0]->Name + "' takes no value";
    return std::string("option '--") + matches[0]->Name + "' needs a value";
}

// What getopt_long's '?' means: an unknown or ambiguous long option leaves optopt 0, one given a
// value it does not take leaves its id; an unknown letter leaves the letter.
std::string UnknownOption(char* const* argv, int argc) {
    // An id of 256 or more can only be a long option's. Help and version have letters as ids but
    // take no value, so "--help=x" leaves 'h' in optopt and they must be named here. As short
    // options -h and -V are known and never reach this point.
    const bool isLong = optopt == 0 || optopt >= 256 || optopt == OptHelp || optopt == OptVersion;
    // optind is already past a long option when it is reported, so the word in question is the one
    // before it. The bounds keep the index inside argv whatever optind holds.
    const std::string arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (isLong && arg.rfind("--", 0) == 0) return LongOptionProblem(arg);
    return std::string("unknown option '-") + static_cast<char>(optopt) + "' (see --help)";
}

// The checks of the options together, once all are read; the keys put in time order.
std::string CheckTogether(TParseState& s) {
    TCaptureOptions& o = s.Options;
    // Worker options are checked together because they may come in any order. A worker count of 0
    // can only mean that --worker-chunks was not given, since its own check refuses 0.
    if (o.Worker && (o.Worker->Workers == 0 || o.Worker->Dir.empty() || o.Worker->Output.empty()))
        return "a worker needs --worker-chunks, --worker-dir and --worker-output";
    if (o.Fit) {
        if (s.ScaleGiven) return "give --scale or --fit, not both";
        // From here on Scale is the one to use whether the user gave --scale or --fit; the frame's
        // size stays in Fit.
        o.Scale = o.Fit->Scale;
    }
    // The sort is stable, so keys given for the same moment are typed in the order of the command
    // line.
    std::stable_sort(o.Keys.begin(), o.Keys.end(),
                     [](const TKeyPress& a, const TKeyPress& b) { return a.AtUs < b.AtUs; });
    if (!o.Keys.empty()) {
        // The end is the time of the first frame after the capture. With --length=90s that is
        // frame 5400 at 90 s, so a key at exactly 90 s is refused. Without a length the end is an
        // estimate, which is why the message then says "about".
        const uint64_t endUs = CaptureFrameTimeUs(o.Frames ? *o.Frames : DefaultFramesEstimate);
        // The keys are sorted by now, so checking the last one covers them all.
        if (o.Keys.back().AtUs >= endUs)
            return "the key at " + FormatSeconds(o.Keys.back().AtUs) +
                   " comes after the end of the capture (" + (o.Frames ? "" : "about ") +
                   FormatSeconds(endUs) + ")";
    }
    return {};
}

} // namespace

TParsedOptions ParseCaptureOptions(const std::vector<std::string>& args) {
    TParsedOptions result;
    // The state refers to result.Options, so options read before an error remain in the result.
    // Callers must look at Error before they use them.
    TParseState state{result.Options};
    // getopt_long permutes its argv: it gets copies.
    std::vector<std::string> words{"qvvororeve1-capture"};
    // The first word stands where a program's name would be, because getopt_long starts reading at
    // index 1.
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    // argv ends in a null pointer, as it does for main, and argc does not count it. The pointers
    // lead into `words`, so no word may be added or changed after this.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    optind = 0; // a full reset, for glibc's getopt_long and for mingw-w64's
    // Keeps getopt_long from printing its own messages; the errors are worded here and returned.
    // Its state is global, so two threads must not parse at the same time.
    opterr = 0;
    int id;
    // The leading colon in the letters makes a missing value come back as ':' and not as '?', so
    // the two can be worded differently. --help and --version don't end the loop, so a mistake
    // later on the line is still reported.
    while ((id = getopt_long(argc, argv.data(), ":o:hj:V", LongOptions().data(), nullptr)) != -1) {
        const TOptionRow* row = RowOf(id);
        if (id == ':') {
            // For a missing value optopt holds the option's id, which for a short option is its
            // letter. The message therefore names the long form: a bare "-o" reports '--output'.
            const TOptionRow* missing = RowOf(optopt);
            result.Error = std::string("option '--") + (missing ? missing->Name : "?") + "' needs a value";
        } else if (id == '?')
            result.Error = UnknownOption(argv.data(), argc);
        else if (!row)
            result.Error = "unknown option (see --help)";
        else
            result.Error = row->Apply(state, optarg ? optarg : "");
        // The first problem ends the parsing, so an error message is never replaced by a later
        // one.
        if (!result.Error.empty()) return result;
    }
    // getopt_long moves words that are not options to the end of argv, so any left over begin at
    // optind, and so do those after "--". The tool takes none.
    if (optind < argc)
        result.Error = std::string("unexpected argument '") + argv[optind] + "' (see --help)";
    else
        result.Error = CheckTogether(state);
    return result;
}

uint64_t FadeFramesFor(const TCaptureOptions& options, TCaptureFormat format) {
    // Tests whether a fade was given, not how long it is, so an explicit --fade=0 turns off the
    // default fade of a video.
    if (options.FadeFrames) return *options.FadeFrames;
    return format == TCaptureFormat::Png ? 0 : DefaultVideoFadeFrames;
}

std::string CaptureUsage() {
    // This text is written by hand and not built from OptionRows, so a new option, a changed
    // default or a changed limit must be entered here too. The worker options are left out on
    // purpose, as they are marked hidden in the table.
    return "Usage: qvvororeve1-capture [OPTION]...\n"
           "Runs the intro on a virtual clock at exactly 60 frames per second and writes every frame\n"
           "with its sound: 735 samples of 44.1 kHz 16-bit stereo audio per frame.\n"
           "\n"
           "  -o, --output=PATH   the video file (mp4, mkv), or the folder of the PNG frames;\n"
           "                      default qvvororeve1.mp4, qvvororeve1.mkv or qvvororeve1-frames\n"
           "      --length=TIME   how much to capture, in seconds (90s, 1.5s; a number without a unit\n"
           "                      is seconds too) or frames (5400f); default: the opening scenes and\n"
           "                      60 s of the main scene (about 98 s)\n"
           "      --seed=N        the random seed of the show (default 1)\n"
           "      --scale=1|2|3   picture size 640x480 times this, with sharp pixels (default 1)\n"
           "      --fit=SIZE      a 16:9 frame for video sites, 1080p, 1440p or 4k: the picture at the\n"
           "                      largest whole scale that fits, centred on black (1280x960 in 1920x1080)\n"
           "      --key=TIME:CHAR type CHAR at TIME, repeatable: --key 30s:3 --key 45s:s picks tune 3\n"
           "                      at 30 s and switches the effects at 45 s; CHAR is one printable\n"
           "                      character, or space or esc\n"
           "      --format=FORMAT mp4 (H.264 and AAC), mkv (FFV1 and FLAC, lossless) or png (a PNG per\n"
           "                      frame and a WAV file); default: from the output's extension, else mp4\n"
           "                      when ffmpeg is on the PATH and png when it is not\n"
           "  -j, --jobs=N        workers: processes that each encode a part of a video, or threads that\n"
           "                      write PNG frames (default: one per processor it may run on, a\n"
           "                      single encoder on two or fewer; PNG writers at most four)\n"
           "      --force         replace the video and its WAV file (or the WAV in the frame folder)\n"
           "                      when they exist; without it an existing one stops the capture\n"
           "      --loudness=LUFS bring the whole sound to this integrated loudness (-14 for most\n"
           "                      video sites), its true peak held at most at -1 dBTP by a limiter;\n"
           "                      the WAV file and the video get the same sound (default: as it is)\n"
           "      --fade=TIME     fade the last TIME of picture to black and of sound to silence\n"
           "                      together (2s, 120f; 0 for none); default 2 s for a video, 0 for PNGs\n"
           "      --calm          for photosensitive viewers: the flashing colours at the start change\n"
           "                      at most three times a second and are softened\n"
           "      --stall=TIME    give up on an ffmpeg that takes no data (or, after the end of its\n"
           "                      input, does no work) for this many seconds (default 10s): the capture\n"
           "                      names it, ends it and every other process of its own, and fails\n"
           "  -h, --help          show this help and exit\n"
           "  -V, --version       show the version and exit\n"
           "\n"
           "Long options may be shortened to any unambiguous beginning (--len 90s); -- ends the options.\n"
           "The audio is also kept as a WAV file beside the video (or in the frame folder); neither an\n"
           "existing video nor its WAV is overwritten without --force. The video is written under a\n"
           "temporary name and takes its place only when it is complete. Like the intro, the capture\n"
           "runs in the current working directory: it writes the intro's font and tune files there\n"
           "while it runs and removes them when it ends, also when interrupted. The workers of a video\n"
           "run their shows in folders of their own in the system's temporary folder, removed at the\n"
           "end. Ctrl+C stops early and keeps what was captured so far. The capture's workers and ffmpeg "
           "processes never outlive it, however\n"
           "it ends.\n"
           "Exit status: 0 done, 1 failed, 2 bad command line or output path; after a quit signal\n"
           "128 plus its number: 130 for Ctrl+C (SIGINT), 143 for SIGTERM, 129 for SIGHUP.\n";
}

std::string CaptureVersion() {
    std::string text = std::string("qvvororeve1-capture ") + QV_VERSION;
    if (std::string_view(QV_COMMIT) != "unknown") text += std::string(" (commit ") + QV_COMMIT + ")";
    // The licence line is joined with its neighbours while compiling, so QV_LICENCE_LINE has to be
    // a string literal.
    return text + "\n" QV_LICENCE_LINE "\n";
}

// Decides the format and the names from the options alone and does not look at the disk;
// PrepareOutputs does that afterwards. An empty ffmpegPath means there is no ffmpeg.
TPlanResult PlanCapture(const TCaptureOptions& options, const std::string& ffmpegPath) {
    TPlanResult result;
    TCapturePlan& plan = result.Plan;
    plan.FfmpegPath = ffmpegPath;
    plan.Force = options.Force;
    // An explicit format wins over the extension: --format=mkv with an output of clip.mp4 writes
    // MKV data under that name.
    if (options.Format) {
        plan.Format = *options.Format;
    } else {
        // The comparison minds case, so ".MP4" counts as an unknown extension, just like no
        // extension or an empty output. The choice then depends on whether ffmpeg is there.
        const std::string extension = fs::path(options.Output).extension().string();
        if (extension == ".mp4")
            plan.Format = TCaptureFormat::Mp4;
        else if (extension == ".mkv")
            plan.Format = TCaptureFormat::Mkv;
        else
            plan.Format = ffmpegPath.empty() ? TCaptureFormat::Png : TCaptureFormat::Mp4;
    }
    // For PNG the output names a folder, whatever extension it has, and the sound goes inside it.
    // This returns before the ffmpeg check because PNG frames need none.
    if (plan.Format == TCaptureFormat::Png) {
        plan.FrameDir = options.Output.empty() ? "qvvororeve1-frames" : options.Output;
        plan.WavPath = (fs::path(plan.FrameDir) / "audio.wav").string();
        return result;
    }
    const bool mp4 = plan.Format == TCaptureFormat::Mp4;
    plan.VideoPath = options.Output.empty() ? (mp4 ? "qvvororeve1.mp4" : "qvvororeve1.mkv") : options.Output;
    // This is reached only when a video was asked for by format or extension. With neither, a
    // missing ffmpeg has already turned the plan to PNG above.
    if (ffmpegPath.empty()) {
        result.Error = std::string("writing ") + (mp4 ? "MP4" : "MKV") +
                       " needs ffmpeg on the PATH; without it use --format png";
        return result;
    }
    plan.WavPath = WithExtension(plan.VideoPath, ".wav");
    // With --format=mp4 and an output of clip.wav, replacing the extension changes nothing, and
    // picture and sound would be written to the same file.
    if (plan.WavPath == plan.VideoPath) {
        result.Error =
            "the output '" + plan.VideoPath + "' is the name of its own audio file; name it .mp4 or .mkv";
        return result;
    }
    return result;
}

// Checks the planned paths and also changes the disk: on success the frame folder exists and an
// empty WAV file is in place. It returns an empty string on success and one message otherwise, and
// for a video it fills in FinalPath.
std::string PrepareOutputs(TCapturePlan& plan) {
    std::error_code ec;
    if (plan.Format == TCaptureFormat::Png) {
        const std::string& dir = plan.FrameDir;
        bool made = false;
        // KindOfPath follows links, so a link to a folder is accepted as the frame folder, while a
        // link to nothing is reported and not created.
        if (fs::exists(fs::symlink_status(dir, ec))) {
            const std::string kind = KindOfPath(dir);
            if (kind != "a folder") return CannotWrite(dir, "it is " + kind + ", not a folder");
            // Old frames would mix with the new ones, and a longer earlier run would leave its
            // tail behind them. --force does not lift this; it covers only the WAV file.
            for (const auto& e : fs::directory_iterator(dir, ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("frame-", 0) == 0 && e.path().extension() == ".png")
                    return "the folder '" + dir + "' already holds frames; empty it or choose another";
            }
        } else {
            const std::string parent = ParentOf(dir);
            if (!fs::is_directory(parent, ec)) return CannotWrite(dir, "no folder '" + parent + "'");
            // Only the last folder of the path is made; its parent must exist already. A mistyped
            // path then gives an error and not a new tree of folders.
            if (!fs::create_directory(dir, ec)) return CannotWrite(dir, ec.message());
            made = true;
        }
        // This has to come before CheckWritableFile, which with `keep` empties an existing WAV.
        // The later checks run only while no error has been found.
        std::string error = CheckCompanion(plan.WavPath, plan.Force);
        if (error.empty()) error = CheckWritableFile(plan.WavPath, true);
        if (error.empty()) {
            if (std::string why = WhyFilesCannotBeCreatedIn(dir); !why.empty()) error = CannotWrite(dir, why);
        }
        // Only a folder made by this call is removed, along with the WAV file that may have been
        // created in it. A folder that was there before stays with its contents.
        if (!error.empty() && made) fs::remove_all(dir, ec);
        return error;
    }
    // The video: a regular file (or a link to one) or a new name; nothing else is opened.
    plan.FinalPath = plan.VideoPath;
    if (fs::exists(fs::symlink_status(plan.VideoPath, ec))) {
        const std::string kind = KindOfPath(plan.VideoPath);
        if (kind != "a file") return CannotWrite(plan.VideoPath, "it is " + kind + ", not a file");
        if (fs::is_symlink(fs::symlink_status(plan.VideoPath, ec))) {
            // Follows the link to the real file. Moving a finished video onto the link's own name
            // would replace the link and leave the file behind it unchanged.
            plan.FinalPath = fs::canonical(plan.VideoPath, ec).string();
            if (ec) return CannotWrite(plan.VideoPath, ec.message());
        }
    }
    // The folder that matters is the one of the resolved file, which may differ from the folder
    // holding the link. The messages still name the path the user gave.
    const std::string parent = ParentOf(plan.FinalPath);
    if (!fs::is_directory(parent, ec)) return CannotWrite(plan.VideoPath, "no folder '" + parent + "'");
    if (std::string why = WhyFilesCannotBeCreatedIn(parent); !why.empty())
        return CannotWrite(plan.VideoPath, why);
    // Passing true limits this check to what kind of thing is at the WAV's path. Whether an
    // existing file may be replaced is left to CheckPair, whose message names both files.
    if (std::string error = CheckCompanion(plan.WavPath, true); !error.empty()) return error;
    if (std::string error = CheckPair(plan.VideoPath, plan.WavPath, plan.Force); !error.empty()) return error;
    // This comes last because it empties an existing WAV: a failure in an earlier check leaves the
    // old file untouched.
    return CheckWritableFile(plan.WavPath, true);
}

std::string FrameFileName(uint64_t frame) {
    char name[40];
    // The number is padded to six digits so that names sort in frame order: frame 42 is
    // "frame-000042.png". From 1000000 on it just grows wider, and even a 20-digit number fits the
    // buffer. PrepareOutputs looks for this prefix and extension and CombineCommand uses the same
    // pattern, so the three must change together.
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

std::string CombineCommand(const TCapturePlan& plan) {
    std::string dir = plan.FrameDir;
    // Without this, "frames/" would name the video "frames/.mp4", a hidden file inside the folder,
    // and not "frames.mp4" beside it. The size test keeps a lone "/" as it is.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string frames = (fs::path(dir) / "frame-%06d.png").string();
    // The command is only built as text here, not run. The paths are quoted for a shell, so spaces
    // in them survive, and the rate is stated because image files carry none and ffmpeg would
    // otherwise assume its own default.
    return "ffmpeg -framerate 60 -i " + QuoteForShell(frames) + " -i " + QuoteForShell(plan.WavPath) +
           " -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac -b:a 256k " + QuoteForShell(dir + ".mp4");
}

} // namespace qv
