// The capture's processes, run as a user runs them: a quit signal or SIGKILL at any moment and in
// each phase of the work, and an ffmpeg that stalls, writes garbage or leaves at once. Each case
// checks the exit status, the time to exit, that no process of the capture's is left, the folder
// and the temporary folder afterwards, the bytes of the file that was there before, and the
// message; a video kept holds exactly the frames whose sound the WAV holds, as many as it says.
#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/System.h"
#include "tools/common/Process.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point t) {
    return std::chrono::duration<double>(TClock::now() - t).count();
}

std::string Ffmpeg() {
    return FindProgramOnPath("ffmpeg", std::getenv("PATH"));
}

// Polls `done` every few milliseconds for up to `seconds`; true once it says so.
bool PollUntil(double seconds, const std::function<bool()>& done) {
    const auto start = TClock::now();
    while (!done()) {
        if (SecondsSince(start) > seconds) return false;
        poll(nullptr, 0, 2);
    }
    return true;
}

// True when an entry whose name begins with `prefix` holds `inside` (or is there, for "").
bool Holds(const fs::path& folder, const std::string& prefix, const std::string& inside) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0 &&
            (inside.empty() || fs::exists(e.path() / inside, ec)))
            return true;
    return false;
}

// The frames ffprobe counts in the video stream.
uint64_t ProbedFrames(const std::string& video) {
    const std::string out = RunShell("ffprobe -v error -count_packets -select_streams v -show_entries "
                                     "stream=nb_read_packets -of csv=p=0 " +
                                     QuoteForShell(video));
    return out.empty() ? 0 : std::stoull(out);
}

// The run's own folders: its working folder (the scratch folder) and its temporary folder, with a
// file of the user's in the first; every process it starts carries the marker.
struct TRun {
    TScratchDir Dir;
    fs::path Temp = Dir.Path().string() + "-tmp";
    fs::path Bin = Dir.Path().string() + "-bin"; // for a fake ffmpeg
    std::string Marker =
        "QV_CAPTURE_TEST_RUN=" + std::to_string(getpid()) + "-" + std::to_string(std::rand());
    std::map<std::string, std::string> Before;
    TRun() {
        fs::create_directories(Temp);
        std::ofstream("keep.txt") << "the user's own notes";
        Before = Snapshot(Dir.Path());
    }
    ~TRun() {
        std::error_code ec;
        fs::remove_all(Temp, ec);
        fs::remove_all(Bin, ec);
    }
    std::vector<std::string> Env() const { return {"TMPDIR=" + Temp.string(), Marker}; }
    // Nothing of the run's is alive once it has had a moment to end it (a killed capture's guard
    // ends what it left).
    bool NoProcessLeft() const {
        return PollUntil(5, [&] { return LiveProcessesMarked(Marker).empty(); });
    }
    // The folder holds what it held and `added` (names), with the user's bytes as they were.
    void ExpectFolder(const std::set<std::string>& added) const {
        auto now = Snapshot(Dir.Path());
        std::set<std::string> names;
        for (const auto& [name, bytes] : now)
            if (!Before.count(name)) names.insert(name.substr(0, name.find('/')));
        EXPECT_EQ(names, added);
        for (const auto& [name, bytes] : Before)
            EXPECT_EQ(now[name], bytes) << name;
        EXPECT_TRUE(fs::is_empty(Temp))
            << "the temporary folder is left with " << Snapshot(Temp.string()).size() << " entries";
    }
};

// What a video or PNG run interrupted keeps: its frames (0: nothing), as the message says, with
// exactly their sound, and as many in the video as ffprobe counts.
void ExpectKept(const TRun& run, const std::string& format, const std::string& message) {
    const std::regex said("interrupted after ([0-9]+) frames");
    std::smatch m;
    if (!std::regex_search(message, m, said)) {
        EXPECT_NE(message.find("nothing was kept"), std::string::npos) << message;
        run.ExpectFolder({});
        return;
    }
    const uint64_t frames = std::stoull(m[1]);
    const std::string wav = format == "png" ? "frames/audio.wav" : "v.wav";
    const auto wave = ReadWave(wav);
    ASSERT_TRUE(wave) << message;
    EXPECT_EQ(wave->Frames(), frames * 735) << message;
    if (format == "png") {
        run.ExpectFolder({"frames"});
        EXPECT_EQ(Snapshot("frames").size(), frames + 1) << message;
        EXPECT_TRUE(fs::exists("frames/" + FrameFileName(frames - 1))) << message;
        return;
    }
    run.ExpectFolder({"v." + format, "v.wav"});
    EXPECT_EQ(ProbedFrames("v." + format), frames) << message;
}

std::vector<std::string> ArgsOf(const std::string& format) {
    if (format == "png") return {"--format", "png", "-o", "frames", "--length", "30s", "--jobs", "2"};
    return {"-o", "v." + format, "--length", "30s", "--jobs", "3"};
}

// A moment in the run: a time after the start, or the first sign of a phase of the work.
struct TMoment {
    double At = -1;            // seconds after the start; < 0: by the phase
    std::string Phase;         // for a message
    std::string Prefix, Entry; // the phase begins when an entry so named holds this
    bool InTemp = false;       // that entry is in the temporary folder
};

// How long after its start a capture may still be on its way to main, its quit signals not yet
// taken: the dynamic loader's work, and the sanitizers' runtime setting itself up.
#ifdef __SANITIZE_ADDRESS__
constexpr double StartMoments = 0.1;
#else
constexpr double StartMoments = 0.02;
#endif

TEST(CaptureProcesses, QuitSignalsAndSigkillAtAnyMomentLeaveNothingBehind) {
    const bool haveFfmpeg = !Ffmpeg().empty();
    auto after = [](double at, const char* phase) { return TMoment{at, phase, "", "", false}; };
    const TMoment t0 = after(0, "at once"), t002 = after(0.02, "0.02 s"), t005 = after(0.05, "0.05 s"),
                  t01 = after(0.1, "0.1 s"), t02 = after(0.2, "0.2 s"), t1 = after(1, "1 s");
    const TMoment workersStarted{-1, "the workers started", "qvvororeve1-capture-", "worker-00", true};
    const TMoment firstPartDone{-1, "the first part done", ".v.", "chunk-0000.frames", false};
    const TMoment laterParts{-1, "later parts done", ".v.", "chunk-0004.frames", false};
    const TMoment framesWritten{-1, "frames written", "frames", "frame-000030.png", false};
    const struct {
        const char* Format;
        int Signal;
        TMoment When;
    } cases[] = {
        {"mp4", SIGINT, t0},
        {"mkv", SIGTERM, t002},
        {"mp4", SIGKILL, t005},
        {"mkv", SIGINT, t01},
        {"mp4", SIGTERM, t02},
        {"mkv", SIGKILL, t1},
        {"mp4", SIGHUP, workersStarted},
        {"mkv", SIGKILL, workersStarted},
        {"mp4", SIGINT, firstPartDone},
        {"mkv", SIGTERM, firstPartDone},
        {"mp4", SIGKILL, firstPartDone},
        {"mkv", SIGINT, laterParts},
        {"png", SIGINT, t005},
        {"png", SIGTERM, t02},
        {"png", SIGKILL, t01},
        {"png", SIGINT, framesWritten},
        {"png", SIGKILL, framesWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + ", signal " + std::to_string(c.Signal) + ", " + c.When.Phase);
        if (std::string(c.Format) != "png" && !haveFfmpeg) continue;
        TRun run;
        const auto start = TClock::now();
        TToolProcess tool(ArgsOf(c.Format), std::nullopt, run.Env());
        ASSERT_TRUE(tool.Started());
        if (c.When.At >= 0)
            PollUntil(c.When.At, [] { return false; });
        else
            ASSERT_TRUE(PollUntil(60, [&] {
                return Holds(c.When.InTemp ? run.Temp : run.Dir.Path(), c.When.Prefix, c.When.Entry);
            })) << "never came";
        const auto signalled = TClock::now();
        tool.Signal(c.Signal);
        ASSERT_TRUE(tool.WaitFor(60)) << "the capture ignores the signal";
        // A moment for the workers to finish their parts (a grace of 3 s at most) and the join.
        EXPECT_LT(SecondsSince(signalled), c.Signal == SIGKILL ? 1 : 15);
        EXPECT_TRUE(run.NoProcessLeft()) << LiveProcessesMarked(run.Marker).size() << " left";
        if (c.Signal == SIGKILL) {
            EXPECT_EQ(tool.ExitCode(), -1);
            EXPECT_EQ(tool.Err(), "");
            // Nothing half made: a video's parts, sound and WAV go; the PNG frames so far stay, with
            // a WAV that plays up to the last whole second of them.
            if (std::string(c.Format) != "png") {
                run.ExpectFolder({});
                continue;
            }
            run.ExpectFolder(fs::exists("frames") ? std::set<std::string>{"frames"}
                                                  : std::set<std::string>{});
            continue;
        }
        // At once or in the first moments, the signal may come before the program has begun (a
        // sanitized build takes up to a tenth of a second to reach main on a loaded machine): it
        // then ends by it.
        if (c.When.At >= 0 && c.When.At <= StartMoments && tool.ExitCode() == -1) {
            run.ExpectFolder({});
            continue;
        }
        EXPECT_EQ(tool.ExitCode(), 128 + c.Signal) << tool.Err();
        const auto lines = Lines(tool.Err());
        ASSERT_EQ(lines.size(), 1u) << tool.Err();
        ExpectKept(run, c.Format, lines[0]);
        EXPECT_LT(SecondsSince(start), 120);
    }
}

// A fake ffmpeg first on the PATH: it stalls (takes nothing, never ends), writes garbage as its
// messages and fails, or leaves at once without reading.
TEST(CaptureProcesses, AnFfmpegThatStallsWritesGarbageOrLeavesIsNamedAndEnded) {
    const struct {
        const char* Name;
        const char* Script;
        std::vector<std::string> Args;
        int Signal; // sent once ffmpeg has started, 0: none
        int Status;
        const char* Says;
        double Within; // seconds from the start, or from the signal
    } cases[] = {
        {"stalls, mp4 with workers",
         "exec sleep 1000",
         {"-o", "v.mp4", "--length", "10s", "--jobs", "3", "--stall", "1s"},
         0,
         1,
         "took no data for 1 s while the capture waited to give it the ",
         30},
        {"stalls, mkv alone",
         "exec sleep 1000",
         {"-o", "v.mkv", "--length", "10s", "--jobs", "1", "--stall", "0.5s"},
         0,
         1,
         "took no data for 0.5 s while the capture waited to give it the ",
         30},
        {"stalls, SIGTERM while the capture waits",
         "exec sleep 1000",
         {"-o", "v.mp4", "--length", "10s", "--jobs", "3"},
         SIGTERM,
         143,
         "ffmpeg had stopped taking data and was ended",
         10},
        {"writes garbage and fails",
         "head -c 3000 /dev/urandom >&2; exit 1",
         {"-o", "v.mkv", "--length", "10s", "--jobs", "2"},
         0,
         1,
         "ffmpeg",
         30},
        {"leaves at once", "exit 0", {"-o", "v.mp4", "--length", "10s", "--jobs", "2"}, 0, 1, "ffmpeg", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        const fs::path& bin = run.Bin;
        fs::create_directories(bin);
        const fs::path started = bin / "started";
        std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho $$ >> '" << started.string() << "'\n"
                                      << c.Script << "\n";
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        auto start = TClock::now();
        TToolProcess tool(c.Args, bin.string() + ":/usr/bin:/bin", run.Env());
        ASSERT_TRUE(tool.Started());
        if (c.Signal) {
            // Once the capture is blocked on a full pipe (1 MiB of sound is about 6 s of it).
            ASSERT_TRUE(PollUntil(60, [&] { return fs::exists(started); }));
            ASSERT_FALSE(tool.WaitFor(0.5)) << tool.Err();
            start = TClock::now();
            tool.Signal(c.Signal);
        }
        ASSERT_TRUE(tool.WaitFor(60)) << "the capture waits for ever";
        EXPECT_LT(SecondsSince(start), c.Within);
        EXPECT_EQ(tool.ExitCode(), c.Status) << tool.Err();
        const auto lines = Lines(tool.Err());
        ASSERT_EQ(lines.size(), 1u) << tool.Err();
        EXPECT_NE(lines[0].find(c.Says), std::string::npos) << lines[0];
        EXPECT_EQ(std::count_if(lines[0].begin(), lines[0].end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }),
                  0)
            << "a control byte in: " << lines[0];
        EXPECT_TRUE(run.NoProcessLeft()) << LiveProcessesMarked(run.Marker).size() << " left";
        run.ExpectFolder({});
    }
}

// The process whose command line holds `word` (or, with `ending`, an argument ending in it), or 0.
int ProcessWithArgument(const std::string& word, bool ending = false) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const auto bytes = ReadFileBytes((entry.path() / "cmdline").string());
        const std::string text(bytes.begin(), bytes.end());
        for (size_t at = 0; at < text.size(); at = text.find('\0', at) + 1) {
            const size_t end = text.find('\0', at);
            const std::string argument =
                text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (argument == word || (ending && argument.ends_with(word)))
                return std::stoi(entry.path().filename());
            if (end == std::string::npos) break;
        }
    }
    return 0;
}

// A capture that fails before its first frame (no temporary folder to be had) leaves nothing: not
// even the WAV it made to check its name.
TEST(CaptureProcesses, AFailureBeforeTheFirstFrameLeavesNoWav) {
    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TRun run;
    TToolProcess tool({"-o", "x.mp4", "--length", "2s"}, std::nullopt,
                      {"TMPDIR=" + (run.Temp / "nowhere").string(), run.Marker});
    ASSERT_TRUE(tool.WaitFor(30));
    EXPECT_EQ(tool.ExitCode(), 1) << tool.Err();
    EXPECT_EQ(Lines(tool.Err()).size(), 1u) << tool.Err();
    EXPECT_NE(tool.Err().find("cannot use the temporary folder"), std::string::npos) << tool.Err();
    EXPECT_TRUE(run.NoProcessLeft());
    run.ExpectFolder({});
}

// The process whose parent is `parent` and whose command line is the same as its parent's (the
// capture's guard is a copy of it), or 0.
int GuardOf(int parent) {
    const auto own = ReadFileBytes("/proc/" + std::to_string(parent) + "/cmdline");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == parent) continue;
        const auto stat = ReadFileBytes((entry.path() / "stat").string());
        const std::string text(stat.begin(), stat.end());
        const size_t end = text.rfind(')');
        if (end == std::string::npos || std::atoi(text.c_str() + end + 4) != parent) continue;
        if (ReadFileBytes((entry.path() / "cmdline").string()) == own) return std::stoi(name);
    }
    return 0;
}

// The capture and its guard killed at once: every child is ended by the system with its parent,
// and each worker, so left alone, stops at its next frame and removes its folder.
TEST(CaptureProcesses, WorkersLeftAloneStopAndRemoveTheirFolders) {
    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TRun run;
    TToolProcess tool({"-o", "v.mkv", "--length", "30s", "--jobs", "3"}, std::nullopt, run.Env());
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(PollUntil(60, [&] { return Holds(run.Dir.Path(), ".v.", "chunk-0001.taken"); }));
    const int guard = GuardOf(tool.Pid());
    ASSERT_GT(guard, 0);
    kill(guard, SIGKILL);
    tool.Signal(SIGKILL);
    ASSERT_TRUE(tool.WaitFor(10));
    EXPECT_TRUE(run.NoProcessLeft()) << LiveProcessesMarked(run.Marker).size() << " left";
    std::error_code ec;
    for (const auto& shows : fs::directory_iterator(run.Temp, ec))
        for (const auto& w : fs::directory_iterator(shows.path(), ec))
            EXPECT_NE(w.path().filename().string().rfind("worker-", 0), 0u) << w.path() << " is left";
}

// The parent of process `pid`, or 0.
int ParentOf(int pid) {
    const auto stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(stat.begin(), stat.end());
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 4 < text.size() ? std::atoi(text.c_str() + end + 4) : 0;
}

// In the middle of part 1, a signal nobody here sent kills the worker that replays the show and
// copies itself for each part, the copy encoding part 1, or that copy's ffmpeg: the message names
// the worker and the signal (and the part, which a copy's worker tells), the parts left undone are
// encoded again, and the video is whole.
TEST(CaptureProcesses, APartWhoseWorkerWasKilledIsNamedAndEncodedAgain) {
    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    enum class TVictim { Worker, Copy, CopysFfmpeg };
    const struct {
        const char* Name;
        TVictim Victim;
        std::vector<const char*> Says;
    } cases[] = {
        {"the worker killed", TVictim::Worker, {" was ended by signal 9 on part "}},
        {"the copy killed", TVictim::Copy, {" failed: part 1 (frames ", "): was ended by signal 9"}},
        {"its ffmpeg killed", TVictim::CopysFfmpeg, {" failed: part 1 (frames ", "was ended by signal 9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run;
        TToolProcess tool({"-o", "v.mkv", "--length", "12s", "--jobs", "3"}, std::nullopt, run.Env());
        ASSERT_TRUE(tool.Started());
        // Part 1 begun: its ffmpeg is at work on it, its frame count not there yet.
        fs::path worker, shared;
        int ffmpeg = 0;
        ASSERT_TRUE(PollUntil(60, [&] {
            std::error_code ec;
            for (const auto& shows : fs::directory_iterator(run.Temp, ec))
                for (const auto& w : fs::directory_iterator(shows.path(), ec))
                    if (fs::exists(w.path() / "chunk-0001.log", ec)) worker = w.path();
            for (const auto& e : fs::directory_iterator(run.Dir.Path(), ec))
                if (e.path().filename().string().rfind(".v.mkv.capture-", 0) == 0) shared = e.path();
            // The folder's name is this capture's own: other captures may run meanwhile.
            if (!shared.empty())
                ffmpeg = ProcessWithArgument("/" + (shared.filename() / "chunk-0001.nut").string(), true);
            return !worker.empty() && ffmpeg > 0;
        }));
        const int copy = ParentOf(ffmpeg);
        const int replaying = ParentOf(copy);
        ASSERT_EQ(ParentOf(replaying), tool.Pid());
        kill(copy, SIGSTOP);
        ASSERT_FALSE(fs::exists(shared / "chunk-0001.frames")) << "the part was done before the stop";
        kill(c.Victim == TVictim::Worker ? replaying : c.Victim == TVictim::Copy ? copy : ffmpeg, SIGKILL);
        if (c.Victim != TVictim::Copy) kill(copy, SIGCONT);
        ASSERT_TRUE(tool.WaitFor(120));
        EXPECT_EQ(tool.ExitCode(), 0) << tool.Err();
        const auto lines = Lines(tool.Err());
        ASSERT_EQ(lines.size(), 1u) << tool.Err();
        const std::string name = worker.filename().string();
        EXPECT_NE(lines[0].find(name + c.Says[0]), std::string::npos) << lines[0];
        for (size_t k = 1; k < c.Says.size(); ++k)
            EXPECT_NE(lines[0].find(c.Says[k]), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("; encoding the part again"), std::string::npos) << lines[0];
        EXPECT_TRUE(run.NoProcessLeft());
        run.ExpectFolder({"v.mkv", "v.wav"});
        EXPECT_EQ(ProbedFrames("v.mkv"), 720u);
        const auto wave = ReadWave("v.wav");
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->Frames(), 720u * 735);
    }
}

#ifdef __linux__
// The workers are counted from the processors the capture may run on, not from all the machine
// has: a thread restricted to one, then two, of its processors counts one, then two; the whole
// mask counts as many as it holds.
TEST(CaptureProcesses, UsableProcessorsFollowTheAffinity) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> mine;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) mine.push_back(cpu);
    EXPECT_EQ(UsableProcessors(), mine.size());
    for (size_t n : {size_t{1}, size_t{2}}) {
        if (n > mine.size()) continue;
        unsigned counted = 0;
        // On a thread of its own: the affinity set is that thread's alone.
        std::thread([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t i = 0; i < n; ++i)
                CPU_SET(mine[mine.size() - 1 - i], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0) counted = UsableProcessors();
        }).join();
        EXPECT_EQ(counted, n);
    }
}
#endif

} // namespace
} // namespace qv::test
