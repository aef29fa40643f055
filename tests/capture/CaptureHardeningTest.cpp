// The capture tool against a hostile desktop, run as a user runs it: outputs that are FIFOs,
// devices or folders, companion files that are the user's, an ffmpeg that stops reading (with
// Ctrl+C or SIGTERM then), a tiny full file system for every format, and key scripts outside the
// capture. Each case checks the exit status, the time to exit, the directory afterwards, the bytes
// of every file that was there before, and the message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tools/capture/CaptureOptions.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

std::string Ffmpeg() {
    return FindProgramOnPath("ffmpeg", std::getenv("PATH"));
}

double SecondsSince(TClock::time_point t) {
    return std::chrono::duration<double>(TClock::now() - t).count();
}

// Refused before any work: status 2, one line saying why, quickly (a FIFO is never opened), and
// the directory as it was, bytes and all.
TEST(CaptureHardening, OutputsThatAreNotFilesAndTheUsersCompanionFilesAreRefused) {
    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TScratchDir dir;
    ASSERT_EQ(mkfifo("pipe.mp4", 0644), 0);
    ASSERT_EQ(mkfifo("talk.wav", 0644), 0);
    fs::create_directory("folder.mp4");
    std::ofstream("show.wav") << "the user's own recording";
    std::ofstream("other.mp4") << "the user's older video";
    fs::create_directory("frames");
    std::ofstream("frames/audio.wav") << "the user's sound";
    fs::create_symlink("nowhere", "dangling.wav");
    const auto before = Snapshot(dir.Path());
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"-o", "pipe.mp4"}, "it is a FIFO, not a file"},
        {{"-o", "talk.mp4"}, "cannot write 'talk.wav': it is a FIFO"},
        {{"-o", "folder.mp4"}, "it is a folder, not a file"},
        {{"-o", "/dev/null"}, "'/dev/null': it is a device"},
        {{"-o", "/dev/full", "--format", "mkv"}, "'/dev/full': it is a device"},
        {{"--format", "png", "-o", "/dev/null"}, "it is a device, not a folder"},
        {{"--format", "png", "-o", "pipe.mp4"}, "it is a FIFO, not a folder"},
        {{"-o", "show.mp4"},
         "'show.mp4' and 'show.wav' are written together and 'show.wav' exists; move it "
         "away, or give --force to replace both"},
        {{"-o", "other.mp4"}, "'other.mp4' and 'other.wav' are written together and 'other.mp4' exists"},
        {{"-o", "show.mkv", "--length", "1s"}, "'show.wav' exists"},
        {{"--format", "png", "-o", "frames"}, "'frames/audio.wav' exists"},
        {{"-o", "dangling.mp4"}, "cannot write 'dangling.wav': it is a link to nothing"},
        {{"-o", "talk.mp4", "--force"}, "it is a FIFO"}, // --force overwrites files only
        {{"--key", "200s:1"}, "the key at 200s comes after the end of the capture (about 98.283s)"},
        {{"--key", "1s:\x01"}, "bad --key"},
        {{"--key", "1s:\t"}, "bad --key"},
        {{"--key", "1s:\x7f"}, "bad --key"},
        {{"--key", "1s:\xc3\xa9"}, "bad --key"},
    };
    for (const auto& c : cases) {
        const auto start = TClock::now();
        TToolProcess tool(c.Args);
        ASSERT_TRUE(tool.Started());
        ASSERT_TRUE(tool.WaitFor(30)) << ::testing::PrintToString(c.Args) << " hangs";
        EXPECT_LT(SecondsSince(start), 5) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(tool.ExitCode(), 2) << ::testing::PrintToString(c.Args) << ": " << tool.Err();
        const auto lines = Lines(tool.Err());
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(c.Args) << ": " << tool.Err();
        EXPECT_NE(lines[0].find(c.Says), std::string::npos)
            << ::testing::PrintToString(c.Args) << ": " << lines[0];
        EXPECT_EQ(Snapshot(dir.Path()), before) << ::testing::PrintToString(c.Args);
    }
    EXPECT_FALSE(fs::exists("/dev/null.wav"));
    EXPECT_FALSE(fs::exists("/dev/full.wav"));
    EXPECT_FALSE(fs::exists("/dev/full.picture.mkv"));
}

// --force lets a named output and its companion go; a link to a file stays a link, its file gets
// the video.
TEST(CaptureHardening, NamedOutputsAndForcedCompanionsAreOverwritten) {
    TScratchDir dir;
    fs::create_directory("frames");
    std::ofstream("frames/audio.wav") << "old";
    const TToolRun png = RunTool({"--format", "png", "-o", "frames", "--length", "10f", "--force"});
    EXPECT_EQ(png.ExitCode, 0) << png.Err;
    const auto wave = ReadWave("frames/audio.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Frames(), 10u * 735);

    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    std::ofstream("real.mkv") << "old video";
    fs::create_symlink("real.mkv", "link.mkv");
    const TToolRun video = RunTool({"-o", "link.mkv", "--length", "10f", "--force"});
    EXPECT_EQ(video.ExitCode, 0) << video.Err;
    EXPECT_TRUE(fs::is_symlink("link.mkv"));
    EXPECT_NE(ReadFileText("real.mkv"), "old video");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"link.mkv", "link.wav", "real.mkv"}));
}

// The bytes queued in the pipe that is process pid's standard input, and the pipe's size.
bool InputPipeIsFull(int pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/0";
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int queued = 0;
    const int size = fcntl(fd, F_GETPIPE_SZ);
    const bool full = ioctl(fd, FIONREAD, &queued) == 0 && size > 0 && queued >= size - 4096;
    close(fd);
    return full;
}

std::vector<int> Pids(const std::string& path) {
    std::vector<int> pids;
    std::ifstream in(path);
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

// An ffmpeg that stops reading: the capture blocks on a full pipe until Ctrl+C or SIGTERM, then
// gives up within a second, ends every ffmpeg and leaves nothing half made.
TEST(CaptureHardening, StalledFfmpegIsEndedOnAQuitSignal) {
    TScratchDir dir;
    fs::create_directory("bin");
    const std::string pidFile = (dir.Path() / "ffmpeg-pids").string();
    {
        std::ofstream script("bin/ffmpeg");
        script << "#!/bin/sh\necho $$ >> '" << pidFile << "'\nexec sleep 1000\n";
    }
    fs::permissions("bin/ffmpeg", fs::perms::owner_all);
    fs::create_directory("out");
    std::ofstream("out/keep.txt") << "the user's";
    const struct {
        const char* Name;
        int Signal;
        std::vector<std::string> Args;
    } cases[] = {
        {"mp4, one worker, SIGTERM", SIGTERM, {"-o", "out/show.mp4", "--jobs", "1", "--length", "30s"}},
        {"mkv, three workers, Ctrl+C", SIGINT, {"-o", "out/show.mkv", "--jobs", "3", "--length", "30s"}},
        {"mp4 at 4k, SIGTERM",
         SIGTERM,
         {"-o", "out/big.mp4", "--jobs", "2", "--fit", "4k", "--length", "30s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(pidFile);
        const auto before = Snapshot(dir.Path() / "out");
        TToolProcess tool(c.Args, (dir.Path() / "bin").string() + ":/usr/bin:/bin");
        ASSERT_TRUE(tool.Started());
        // Blocked: some ffmpeg's input pipe is full.
        const auto start = TClock::now();
        bool blocked = false;
        while (!blocked && SecondsSince(start) < 120) {
            for (const int pid : Pids(pidFile))
                blocked = blocked || InputPipeIsFull(pid);
            if (!blocked) poll(nullptr, 0, 20);
        }
        ASSERT_TRUE(blocked) << "no ffmpeg input filled up";
        const auto signalled = TClock::now();
        tool.Signal(c.Signal);
        ASSERT_TRUE(tool.WaitFor(60)) << "the capture ignores the signal";
        // A second for the write to give up, a moment for the workers to do the same and for the
        // clean-up; generous for a loaded machine (it used to be never).
        EXPECT_LT(SecondsSince(signalled), 20);
        EXPECT_EQ(tool.ExitCode(), 128 + c.Signal) << tool.Err();
        const auto lines = Lines(tool.Err());
        ASSERT_EQ(lines.size(), 1u) << tool.Err();
        EXPECT_NE(lines[0].find("ffmpeg had stopped taking data and was ended"), std::string::npos)
            << lines[0];
        EXPECT_EQ(Snapshot(dir.Path() / "out"), before) << "nothing half made is left";
        for (const int pid : Pids(pidFile))
            EXPECT_FALSE(ProcessAlive(pid)) << "ffmpeg " << pid << " still runs";
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"ffmpeg-pids"}) << "the show's files are removed";
}

// Runs the tool with `args` in a private mount namespace where `mountPoint` is a 2 MiB tmpfs, then
// copies what is left there to `copyTo`. False when the namespace or the mount is not permitted.
bool RunOnTinyFileSystem(const std::vector<std::string>& args, const fs::path& mountPoint,
                         const fs::path& copyTo, int& exitCode, std::string& out, std::string& err) {
    int status = 0;
    RunShell("unshare -rm sh -c 'mount -t tmpfs -o size=2m none /mnt' 2>/dev/null", &status);
    if (status != 0) return false;
    // The script gets the mount point, the copy's folder, the file for standard error, then the
    // command line.
    const fs::path script = copyTo.parent_path() / "run.sh";
    std::ofstream(script) << "mount -t tmpfs -o size=2m qv-full \"$1\" || exit 99\n"
                             "full=$1; copy=$2; err=$3; shift 3\n"
                             "\"$@\" 2>\"$err\"; code=$?\n"
                             "cp -a \"$full\"/. \"$copy\"; exit $code\n";
    std::string command = "unshare -rm sh " + QuoteForShell(script.string());
    for (const auto& a :
         std::vector<std::string>{mountPoint.string(), copyTo.string(),
                                  (copyTo.parent_path() / "err.txt").string(), QV_CAPTURE_TOOL})
        command += " " + QuoteForShell(a);
    for (const auto& a : args)
        command += " " + QuoteForShell(a);
    out = RunShell(command, &exitCode);
    err = ReadFileText(copyTo.parent_path() / "err.txt");
    return exitCode != 99;
}

// A full disk in every format: one line that says so, no empty or partial frame, a WAV of exactly
// the frames kept (or none with the video that could not be made), and no combine hint.
TEST(CaptureHardening, FullDiskStopsWithOneLineAndMatchingFiles) {
    TScratchDir dir;
    const bool haveFfmpeg = !Ffmpeg().empty();
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        bool Video;
    } cases[] = {
        {"png", {"--format", "png", "-o", "full/frames", "--length", "60s"}, false},
        {"png, one writer",
         {"--format", "png", "-o", "full/frames", "--length", "60s", "--jobs", "1"},
         false},
        {"mp4", {"-o", "full/show.mp4", "--length", "60s", "--jobs", "2"}, true},
        {"mkv", {"-o", "full/show.mkv", "--length", "60s", "--jobs", "2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Video && !haveFfmpeg) continue;
        const fs::path work = dir.Path() / c.Name;
        fs::create_directories(work / "full");
        fs::create_directories(work / "left");
        fs::current_path(work);
        int code = -1;
        std::string out, err;
        const auto start = TClock::now();
        std::vector<std::string> args = c.Args;
        if (!RunOnTinyFileSystem(args, work / "full", work / "left", code, out, err))
            GTEST_SKIP() << "mounting a tmpfs in a private namespace is not permitted here";
        EXPECT_LT(SecondsSince(start), 120);
        EXPECT_EQ(code, 1) << err;
        const auto lines = Lines(err);
        ASSERT_EQ(lines.size(), 1u) << err;
        EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
        EXPECT_EQ(out, "") << "no combine hint";
        const auto left = Snapshot(work / "left");
        if (c.Video) {
            EXPECT_TRUE(left.empty()) << "no partial video, segments or sound: " << left.size()
                                      << " entries, first " << (left.empty() ? "" : left.begin()->first);
            continue;
        }
        uint64_t frames = 0;
        while (left.count("frames/" + FrameFileName(frames)))
            ++frames;
        EXPECT_GT(frames, 0u);
        EXPECT_EQ(left.size(), frames + 2)
            << "the folder, the frames 0 to " << frames - 1 << " and the sound";
        for (uint64_t f = 0; f < frames; ++f)
            ASSERT_TRUE(ReadPng((work / "left/frames" / FrameFileName(f)).string()))
                << "frame " << f << " is broken";
        std::string why;
        const auto wave = ReadWave((work / "left/frames/audio.wav").string(), &why);
        ASSERT_TRUE(wave) << why;
        EXPECT_EQ(wave->Frames(), frames * 735);
        EXPECT_NE(lines[0].find("kept " + std::to_string(frames) + " frames"), std::string::npos) << lines[0];
    }
    fs::current_path(dir.Path());
}

} // namespace
} // namespace qv::test
