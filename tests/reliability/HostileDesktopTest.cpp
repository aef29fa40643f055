// The real executable on a hostile desktop: the display server killed under it (also while the
// error box is up, as is the program itself), a FIFO planted in place of a module, the user's own files under
// the eleven names, two copies in one folder, and every signal at each stage of the show. Each case checks
// the exit status, how soon the program ends, the directory afterwards, the bytes of every file that was
// there before, and what it said.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reliability/IntroProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/VirtualDisplay.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// How soon the program must end once told to (or once its display is gone): generous, for the
// sanitizer builds and a busy machine; a hang or spin exceeds it by minutes.
constexpr int EndWithinMs = 15'000;

// Everything a directory holds apart from the dummy driver's frames: for each name its kind and,
// for a file, its bytes, for a link, its target.
using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(const fs::path& dir) {
    TSnapshot snapshot;
    for (const std::string& name : FilesBesidesFrames(dir)) {
        const fs::path p = dir / name;
        const fs::file_status st = fs::symlink_status(p);
        std::string what;
        if (fs::is_symlink(st))
            what = "link to " + fs::read_symlink(p).string();
        else if (fs::is_directory(st))
            what = "folder";
        else if (fs::is_fifo(st))
            what = "fifo";
        else if (fs::is_socket(st))
            what = "socket";
        else
            what = "file " + ReadFileText(p) +
                   (access(p.c_str(), W_OK) == 0 || geteuid() == 0 ? "" : " (read-only)");
        snapshot[name] = what;
    }
    return snapshot;
}

std::string MediaBytes(const std::string& name) {
    return ReadFileText(fs::path(QV_MEDIA_DIR) / name);
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// How many of the eleven files the process holds open (it holds each from start-up to its exit).
int HeldAssetFiles(pid_t pid, const fs::path& dir) {
    int held = 0;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == fs::canonical(dir) &&
            std::count(AssetFileNames().begin(), AssetFileNames().end(), target.filename().string()))
            ++held;
    }
    return held;
}

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (TClock::now() > deadline) return false;
        usleep(20'000);
    }
    return true;
}

// Ends the intro with the signal (or not at all, with 0) and measures how long its end takes.
struct TEnd {
    bool Ended = false;
    long long Ms = 0;
};

TEnd EndAndTime(TIntroProcess& intro, int signal) {
    const auto start = TClock::now();
    if (signal != 0) intro.Signal(signal);
    TEnd end;
    end.Ended = intro.WaitForExit(IntroTimeoutMs);
    end.Ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    return end;
}

std::string CannotCreate(const fs::path& dir, const std::string& name, const std::string& cause) {
    return "qvvororeve1: Cannot create file \"" + (dir / name).string() + "\". " + cause + ".";
}

// ---- the user's files under the eleven names ----

// A Unix socket bound to the name (it stays when the descriptor closes).
void ListenOn(const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot bind a socket to " << name;
    if (fd >= 0) close(fd);
}

struct TUserFileCase {
    const char* Label;
    const char* Name;
    void (*Plant)(const char* name);
    const char* Cause; // nullptr: the program starts normally and uses the file
};

void PrintTo(const TUserFileCase& c, std::ostream* os) {
    *os << c.Label;
}

const TUserFileCase UserFileCases[] = {
    {"OtherBytes", "topaz.fon", [](const char* n) { WriteFile(n, "my own font"); },
     "A file of that name with other content is in the way"},
    {"OtherBytesOfTheSameSize", "MOD03.mod",
     [](const char* n) {
         std::string bytes = MediaBytes(n);
         bytes[bytes.size() / 2] ^= 1;
         WriteFile(n, bytes);
     },
     "A file of that name with other content is in the way"},
    {"ReadOnly", "MOD09.mod",
     [](const char* n) {
         WriteFile(n, "kept read-only");
         chmod(n, 0444);
     },
     "A file of that name with other content is in the way"},
    {"SymbolicLink", "MOD05.mod",
     [](const char* n) {
         WriteFile("outside.mod", MediaBytes(n)); // even to the very bytes
         if (symlink("outside.mod", n) != 0) ADD_FAILURE() << "cannot make the link " << n;
     },
     "A symbolic link of that name is in the way"},
    {"Folder", "MOD07.mod", [](const char* n) { fs::create_directories(fs::path(n) / "inside"); },
     "A folder of that name is in the way"},
    {"Fifo", "MOD06.mod", [](const char* n) { mkfifo(n, 0644); },
     "A special file of that name (a FIFO) is in the way"},
    {"Socket", "MOD08.mod", [](const char* n) { ListenOn(n); },
     "A special file of that name (a socket) is in the way"},
    {"TheSameBytes", "MOD04.mod", [](const char* n) { WriteFile(n, MediaBytes(n)); }, nullptr},
    {"ADeadRunsTemporaryFiles", "MOD02.mod",
     [](const char* n) {
         WriteFile(std::string(n) + ".qvvororeve1-0123456789abcdef.tmp", MediaBytes(n).substr(0, 1000));
         WriteFile(std::string(n) + ".fedcba9876543210.tmp", MediaBytes(n).substr(0, 10));
     },
     nullptr},
};

class UserFiles : public ::testing::TestWithParam<TUserFileCase> {};

TEST_P(UserFiles, AreNeverOverwrittenOrDeleted) {
    const TUserFileCase& c = GetParam();
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    c.Plant(c.Name);
    const TSnapshot before = Snapshot(dir.Path());
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), DummyDrivers());
    if (c.Cause) {
        const std::string said = CannotCreate(dir.Path(), c.Name, c.Cause);
        ASSERT_TRUE(intro.WaitForOutput(said)) << intro.Output();
        EXPECT_EQ(Snapshot(dir.Path()).at(c.Name), before.at(c.Name));
    } else {
        ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
        EXPECT_EQ(ReadFileText(c.Name), MediaBytes(c.Name));
    }
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output(); // after the error too
    TSnapshot expected = before;
    if (!c.Cause) { // the leftovers were the program's own: used, then removed with the rest
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.rfind(c.Name, 0) == 0 ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(Snapshot(dir.Path()), expected);
    if (c.Cause) {
        EXPECT_EQ(intro.Output().find("Cannot create file"), intro.Output().rfind("Cannot create file"))
            << "said once\n"
            << intro.Output();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserFiles, ::testing::ValuesIn(UserFileCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- two copies in one folder ----

struct TTwoCopiesCase {
    const char* Label;
    bool FirstLeavesFirst;
};

void PrintTo(const TTwoCopiesCase& c, std::ostream* os) {
    *os << c.Label;
}

class TwoCopies : public ::testing::TestWithParam<TTwoCopiesCase> {};

TEST_P(TwoCopies, ShareTheFilesAndTheLastOneOutRemovesThem) {
    TScratchDir dir;
    TIntroProcess first(dir.Path(), DummyDrivers());
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(first.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << first.Output();
    // The second saves no frames: they would have the first one's names.
    TIntroEnvironment quiet = DummyDrivers();
    quiet.Set.back() = "SDL_VIDEO_DUMMY_SAVE_FRAMES=0";
    TIntroProcess second(dir.Path(), quiet);
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(second.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << second.Output();

    TIntroProcess& leaving = GetParam().FirstLeavesFirst ? first : second;
    TIntroProcess& staying = GetParam().FirstLeavesFirst ? second : first;
    TEnd end = EndAndTime(leaving, SIGTERM);
    ASSERT_TRUE(end.Ended) << leaving.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(leaving.ExitStatus(), 128 + SIGTERM) << leaving.Output();
    // The one still running keeps every file, byte for byte.
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), AssetFileNames());
    for (const std::string& name : AssetFileNames())
        EXPECT_EQ(ReadFileText(name), MediaBytes(name)) << name;
    EXPECT_EQ(HeldAssetFiles(staying.Pid(), dir.Path()), 11);

    end = EndAndTime(staying, SIGTERM);
    ASSERT_TRUE(end.Ended) << staying.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(staying.ExitStatus(), 128 + SIGTERM) << staying.Output();
    EXPECT_TRUE(FilesBesidesFrames(dir.Path()).empty());
    EXPECT_EQ(first.Output().find("cannot read back"), std::string::npos) << first.Output();
    EXPECT_EQ(second.Output().find("cannot read back"), std::string::npos) << second.Output();
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoCopies,
                         ::testing::Values(TTwoCopiesCase{"FirstStartedLeavesFirst", true},
                                           TTwoCopiesCase{"FirstStartedLeavesLast", false}),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- signals ----

enum class TStage { StartUp, EffectWait, MainScene };

struct TSignalCase {
    int Signal;
    const char* Name;
    TStage Stage;
};

void PrintTo(const TSignalCase& c, std::ostream* os) {
    *os << c.Name;
}

// The quit signals at every stage; the other signals whose default is to end the process (the user
// signals, a timer's, a real-time one) where the show starts and where it waits.
std::vector<TSignalCase> SignalCases() {
    std::vector<TSignalCase> cases;
    for (auto [signal, name] : std::initializer_list<std::pair<int, const char*>>{
             {SIGINT, "Interrupt"}, {SIGTERM, "Termination"}, {SIGHUP, "HangUp"}, {SIGQUIT, "Quit"}})
        for (TStage stage : {TStage::StartUp, TStage::EffectWait, TStage::MainScene})
            cases.push_back({signal, name, stage});
    for (auto [signal, name] : std::initializer_list<std::pair<int, const char*>>{
             {SIGUSR1, "UserOne"}, {SIGUSR2, "UserTwo"}, {SIGALRM, "Alarm"}, {SIGRTMIN + 2, "RealTime"}})
        for (TStage stage : {TStage::StartUp, TStage::EffectWait})
            cases.push_back({signal, name, stage});
    return cases;
}

std::string StageName(TStage s) {
    return s == TStage::StartUp      ? "AtStartUp"
           : s == TStage::EffectWait ? "DuringTheEffectWait"
                                     : "InTheMainScene";
}

// The highest frame number the dummy driver has saved.
int LastSavedFrame(const fs::path& dir) {
    int last = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (IsSavedFrameName(name) && name.size() > 12)
            last = std::max(last, std::atoi(name.c_str() + name.size() - 12));
    }
    return last;
}

class QuitSignals : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(QuitSignals, EndTheProgramNormallyAtEveryStage) {
    const TSignalCase& c = GetParam();
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    const TSnapshot before = Snapshot(dir.Path());
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), DummyDrivers());
    long long limitMs = EndWithinMs;
    switch (c.Stage) {
    case TStage::StartUp:
        // While the files are being written.
        ASSERT_TRUE(
            watch.WaitFor([](const std::string& n) { return n == "topaz.fon"; }, IntroTimeoutMs, false))
            << intro.Output();
        break;
    case TStage::EffectWait: {
        // The show stops presenting for the six seconds of the spoken effect after the picture
        // reveal: the frames stand still (and the process runs) for over a second.
        ASSERT_TRUE(watch.WaitFor(IsSavedFrame(10), IntroTimeoutMs)) << intro.Output();
        int last = -1;
        auto since = TClock::now();
        ASSERT_TRUE(PollUntil(
            [&] {
                const int now = LastSavedFrame(dir.Path());
                if (now != last) {
                    last = now;
                    since = TClock::now();
                }
                return TClock::now() - since > std::chrono::milliseconds(1200);
            },
            IntroTimeoutMs));
        limitMs = 4'000; // well before the effect would have ended by itself
        break;
    }
    case TStage::MainScene:
        ASSERT_TRUE(watch.WaitFor(IsSavedFrame(1500), IntroTimeoutMs)) << intro.Output();
        break;
    }
    const TEnd end = EndAndTime(intro, c.Signal);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, limitMs);
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 128 + c.Signal) << intro.Output();
    EXPECT_EQ(Snapshot(dir.Path()), before);
    EXPECT_EQ(intro.Output(), "") << "a quit says nothing";
}

INSTANTIATE_TEST_SUITE_P(Stages, QuitSignals, ::testing::ValuesIn(SignalCases()), [](const auto& info) {
    return std::string(info.param.Name) + StageName(info.param.Stage);
});

// A closed pipe and the file size limit are errors of the call that meets them, never the end of
// the program: the signals themselves change nothing.
TEST(IgnoredSignals, PipeAndFileSizeSignalsLeaveTheShowRunning) {
    TScratchDir dir;
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), DummyDrivers());
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
    intro.Signal(SIGPIPE);
    intro.Signal(SIGXFSZ);
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(LastSavedFrame(dir.Path()) + 30), IntroTimeoutMs))
        << intro.Output();
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_TRUE(FilesBesidesFrames(dir.Path()).empty());
}

// Over the file size limit (ulimit -f) a write fails: start-up stops with the error and the system's
// cause for the first file too large, instead of the program dying of SIGXFSZ with a temporary
// file left; the files written before it go at the exit.
TEST(FileSizeLimit, AWriteOverTheLimitStopsTheStartWithTheError) {
    TScratchDir dir;
    const TSnapshot before = Snapshot(dir.Path());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100'000; // the font fits, the first tune does not
    // Only the limit is inherited: SIGXFSZ keeps its default action, death, unless the program
    // itself ignores it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TIntroProcess intro(dir.Path(), DummyDrivers());
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(intro.WaitForOutput(CannotCreate(dir.Path(), "MOD01.xm", "File too large")))
        << intro.Output();
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// ---- the cases that need a real display ----

TIntroEnvironment OnDisplay(const TXvfb& x) {
    return {
        {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + x.Display}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}, {}, {}};
}

bool HaveXTools() {
    return std::system("command -v Xvfb xdotool xwininfo >/dev/null 2>&1") == 0;
}

// The display server killed mid-run: the program notices at its next call to it, removes its files
// as at a normal end and exits with status 1 at once, without touching the dead connection again.
TEST(DisplayLoss, AKilledDisplayServerEndsTheProgramWithItsFilesRemoved) {
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    const TSnapshot before = Snapshot(dir.Path());
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    TIntroProcess intro(dir.Path(), OnDisplay(x));
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(intro.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << intro.Output();
    ASSERT_TRUE(PollUntil([&] { return x.HasWindow("QVVororEve1"); }, IntroTimeoutMs));
    x.Kill(SIGKILL);
    const TEnd end = EndAndTime(intro, 0);
    ASSERT_TRUE(end.Ended) << "still running after the display went\n" << intro.Output();
    EXPECT_LT(end.Ms, 5'000);
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 1) << intro.Output();
    EXPECT_NE(intro.Output().find("qvvororeve1: the connection to the display was lost; ending."),
              std::string::npos)
        << intro.Output();
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// A FIFO planted under a module's name while the program runs, then that tune asked for: refused
// without blocking (the tune is silent), said once, and the program still ends at once.
TEST(PlantedFifo, IsRefusedAtTheTuneChangeAndSaidOnce) {
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    TScratchDir dir;
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    TIntroProcess intro(dir.Path(), OnDisplay(x));
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(intro.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << intro.Output();
    ASSERT_TRUE(PollUntil([&] { return x.HasWindow("QVVororEve1"); }, IntroTimeoutMs));
    fs::remove("MOD05.mod");
    ASSERT_EQ(mkfifo("MOD05.mod", 0644), 0);
    const std::string said = "qvvororeve1: cannot read back \"" + (dir.Path() / "MOD05.mod").string() +
                             "\": it is a FIFO, not a regular file";
    // The key reaches the window once the window system has given it the focus: pressed again until
    // the program answers.
    ASSERT_TRUE(PollUntil(
        [&] {
            x.Run("xdotool search --name '^QVVororEve1$' windowfocus key 5");
            return intro.WaitForOutput(said, 1000);
        },
        IntroTimeoutMs))
        << intro.Output();
    x.Run("xdotool key 5");
    intro.WaitForOutput("never said", 500); // the output of the second press, if any
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_EQ(intro.Output().find(said), intro.Output().rfind(said)) << "said more than once\n"
                                                                     << intro.Output();
    // The FIFO is not the program's: it stays; everything else is gone.
    EXPECT_EQ(Snapshot(dir.Path()), (TSnapshot{{"MOD05.mod", "fifo"}}));
}

// An error box that nobody clicks: a quit signal closes it and the normal shut-down follows.
TEST(ErrorBox, AQuitSignalClosesItAndTheProgramEnds) {
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    TScratchDir dir;
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    TIntroEnvironment environment = OnDisplay(x);
    environment.Unset.clear();
    environment.Set.push_back("SDL_VIDEODRIVER=no-such-driver"); // the display cannot be set up: a box
    TIntroProcess intro(dir.Path(), environment);
    ASSERT_TRUE(PollUntil([&] { return x.HasWindow("QVVororEve1"); }, IntroTimeoutMs)) << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), AssetFileNames());
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << "the box held the signal off\n" << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.TermSignal(), 0);
    // The box closed, the window cannot be made either: the end of a desktop without a window
    // system, with the status of the signal that closed the box.
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_NE(intro.Output().find("DirectDraw cannot be initialized."), std::string::npos) << intro.Output();
    EXPECT_TRUE(FilesBesidesFrames(dir.Path()).empty());
    EXPECT_FALSE(x.HasWindow("QVVororEve1")) << "the box outlived the program";
}

// ---- the window destroyed, its client killed, its closing asked for ----

struct TWindowEndCase {
    const char* Label;
    const char* WindowManager; // "" for none
    std::vector<std::string> Args, Env;
    const char* Action; // run with the window's id after it
    int Status;
    const char* Said; // the one line, or "" for none
};

void PrintTo(const TWindowEndCase& c, std::ostream* os) {
    *os << c.Label;
}

constexpr const char* Destroyed = "qvvororeve1: the window was destroyed by another program; ending.\n";
constexpr const char* Disconnected = "qvvororeve1: the connection to the display was lost; ending.\n";

const TWindowEndCase WindowEndCases[] = {
    {"DestroyedFullScreen", "", {}, {}, "xdotool windowclose", 1, Destroyed},
    {"DestroyedInAWindow", "", {"--window"}, {}, "xdotool windowclose", 1, Destroyed},
    {"DestroyedOnTheTexturePath", "", {}, {"QV_PRESENT=texture"}, "xdotool windowclose", 1, Destroyed},
    {"DestroyedUnderTwm", "twm", {}, {}, "xdotool windowclose", 1, Destroyed},
    {"DestroyedUnderTwmInAWindow", "twm", {"--window"}, {}, "xdotool windowclose", 1, Destroyed},
    {"ClientKilled", "", {}, {}, "xdotool windowkill", 1, Disconnected},
    {"ClientKilledUnderTwm", "twm", {"--window"}, {}, "xdotool windowkill", 1, Disconnected},
    {"ClientKilledOnTheTexturePath", "", {}, {"QV_PRESENT=texture"}, "xdotool windowkill", 1, Disconnected},
    {"ClosedByTheWindowManager", "openbox", {}, {}, "wmctrl -i -c", 0, ""},
    {"ClosedByTheWindowManagerInAWindow", "openbox", {"--window"}, {}, "wmctrl -i -c", 0, ""},
};

class WindowEnds : public ::testing::TestWithParam<TWindowEndCase> {};

// Whatever another program does to the window, the intro ends within seconds with its files
// removed and the user's kept, and says so in one line: a destroyed window or a killed connection
// as a lost display (status 1), a window manager's close request as a normal quit (status 0).
TEST_P(WindowEnds, EndTheIntroCleanlyWithOneLine) {
    const TWindowEndCase& c = GetParam();
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    const std::string wm = c.WindowManager;
    if (!wm.empty() && std::system(("command -v " + wm + " wmctrl >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "needs " << wm << " and wmctrl";
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    const TSnapshot before = Snapshot(dir.Path());
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    if (wm == "twm") x.Start({"twm", "-f", QV_TWMRC});
    if (wm == "openbox") {
        x.Start({"openbox", "--sm-disable"});
        ASSERT_TRUE(PollUntil([&] { return x.Run("wmctrl -m"); }, IntroTimeoutMs)) << "openbox did not start";
    }
    TIntroEnvironment environment = OnDisplay(x);
    environment.Args = c.Args;
    environment.Set.insert(environment.Set.end(), c.Env.begin(), c.Env.end());
    TIntroProcess intro(dir.Path(), environment);
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(intro.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << intro.Output();
    std::string window;
    ASSERT_TRUE(PollUntil(
        [&] {
            window = x.Output(
                "sh -c 'xwininfo -root -tree | awk \"/\\\"QVVororEve1\\\"/ {print \\$1}\" | tail -n 1'");
            while (!window.empty() && window.back() == '\n')
                window.pop_back();
            if (window.empty() || !x.Run("sh -c 'xwininfo -id " + window + " | grep -q IsViewable'"))
                return false;
            // Under a window manager, once it has framed the window; twm knows no full-screen
            // windows, so there full screen covers the screen past it, never framed.
            const bool windowed = std::find(c.Args.begin(), c.Args.end(), "--window") != c.Args.end();
            if (wm.empty() || (wm == "twm" && !windowed)) return true;
            const std::string tree = x.Output("xwininfo -id " + window + " -tree");
            const size_t parent = tree.find("Parent window id:");
            return parent != std::string::npos &&
                   tree.substr(parent, tree.find('\n', parent) - parent).find("(the root window)") ==
                       std::string::npos;
        },
        IntroTimeoutMs))
        << intro.Output();
    ASSERT_TRUE(x.Run(std::string(c.Action) + " " + window)) << c.Action;
    const TEnd end = EndAndTime(intro, 0);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, 5'000);
    EXPECT_EQ(intro.TermSignal(), 0) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), c.Status) << intro.Output();
    EXPECT_EQ(intro.Output(), c.Said);
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowEnds, ::testing::ValuesIn(WindowEndCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// The window never gets smaller than the picture: it asks the window manager for 640x480 at least,
// and a request for less (here to 300x200, under a window manager that keeps to the hints) leaves
// it at 640x480.
TEST(WindowSize, IsAtLeastThePicturesSize) {
    if (!HaveXTools() || std::system("command -v openbox wmctrl xprop >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo, xprop, openbox and wmctrl";
    TScratchDir dir;
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    x.Start({"openbox", "--sm-disable"});
    ASSERT_TRUE(PollUntil([&] { return x.Run("wmctrl -m"); }, IntroTimeoutMs)) << "openbox did not start";
    TIntroEnvironment environment = OnDisplay(x);
    environment.Args = {"--window"};
    TIntroProcess intro(dir.Path(), environment);
    std::string window;
    ASSERT_TRUE(PollUntil(
        [&] {
            window = x.Output("sh -c 'xdotool search --onlyvisible --name \"^QVVororEve1$\" | tail -n 1'");
            while (!window.empty() && window.back() == '\n')
                window.pop_back();
            return !window.empty();
        },
        IntroTimeoutMs))
        << intro.Output();
    EXPECT_NE(x.Output("xprop -id " + window + " WM_NORMAL_HINTS").find("minimum size: 640 by 480"),
              std::string::npos)
        << x.Output("xprop -id " + window + " WM_NORMAL_HINTS");
    ASSERT_TRUE(x.Run("xdotool windowsize " + window + " 300 200"));
    // The window manager answers requests in turn: once a move asked for after it has been made,
    // the resize has had its answer too.
    ASSERT_TRUE(x.Run("xdotool windowmove --sync " + window + " 37 41"));
    const std::string geometry = x.Output("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
}

// ---- out of resources: address space and open files ----

// The address sanitizer maps terabytes of shadow memory: a limit on the address space stops such a
// build before it starts. Nor can the sanitizers' runtime work without file descriptors of its
// own: it checks memory through a pipe, and with none left it reports a sound object as broken.
#ifdef __SANITIZE_ADDRESS__
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif

struct TLimitCase {
    const char* Label;
    int Resource;
    unsigned long Value;
    const char* Cause; // the words of the line that names it, or nullptr where the show may run
};

void PrintTo(const TLimitCase& c, std::ostream* os) {
    *os << c.Label;
}

const TLimitCase LimitCases[] = {
    {"AddressSpace40MiB", RLIMIT_AS, 40ul << 20, "Out of memory"},
    {"AddressSpace60MiB", RLIMIT_AS, 60ul << 20, "Out of memory"},
    {"AddressSpace100MiB", RLIMIT_AS, 100ul << 20, nullptr},
    {"OpenFiles8", RLIMIT_NOFILE, 8, "Too many open files"},
    {"OpenFiles12", RLIMIT_NOFILE, 12, "Too many open files"},
    {"OpenFiles16", RLIMIT_NOFILE, 16, "Too many open files"},
};

class ResourceLimits : public ::testing::TestWithParam<TLimitCase> {};

// Too little address space or too few descriptors for the show: the start-up's error path (the
// box, or its text on standard error) or the show itself, never an abort or a crash. Either way a
// termination ends it at once with its files gone and the user's kept, and every line it says is
// its own; where it could not start, a line names the real cause.
TEST_P(ResourceLimits, EndInTheErrorPathOrTheShowAndCleanUp) {
    const TLimitCase& c = GetParam();
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    if (AddressSanitized && c.Resource == RLIMIT_AS)
        GTEST_SKIP() << "no address space limit for a sanitized build";
    if (AddressSanitized && c.Resource == RLIMIT_NOFILE)
        GTEST_SKIP() << "no open-file limit for a sanitized build: its runtime needs descriptors";
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    const TSnapshot before = Snapshot(dir.Path());
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    TIntroEnvironment environment = OnDisplay(x);
    environment.Limits = {{c.Resource, c.Value}};
    TIntroProcess intro(dir.Path(), environment);
    // Started as far as it goes: a window up (the program's, or its box), or ended by itself.
    const auto ended = [&] {
        const std::string stat = ReadFileText("/proc/" + std::to_string(intro.Pid()) + "/stat");
        const size_t close = stat.rfind(')');
        return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
    };
    const auto shows = [&] {
        return x.Run(
            "sh -c 'for w in $(xwininfo -root -tree | awk \"/\\\"QVVororEve1\\\"/ {print \\$1}\"); do "
            "xwininfo -id $w | grep -q IsViewable && exit 0; done; exit 1'");
    };
    ASSERT_TRUE(PollUntil([&] { return ended() || shows(); }, IntroTimeoutMs));
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.TermSignal(), 0) << "died of a signal\n" << intro.Output();
    const int status = intro.ExitStatus();
    EXPECT_TRUE(status == 1 || status == 128 + SIGTERM) << status << "\n" << intro.Output();
    EXPECT_EQ(Snapshot(dir.Path()), before) << intro.Output();
    std::istringstream lines(intro.Output());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("qvvororeve1: ", 0), 0u) << "not the program's: " << line;
    if (c.Cause) {
        EXPECT_NE(intro.Output().find(c.Cause), std::string::npos) << intro.Output();
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, ResourceLimits, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// The same limits met later, in the middle of the show (set on the running process): a tune that
// cannot be read back is silent and said, an allocation that fails ends the show in one line; a
// termination still ends it cleanly.
struct TLaterLimitCase {
    const char* Label;
    int Resource;
    long long BelowNow; // for the address space: this much below what it uses now; else the limit
    const char* Cause;
};

void PrintTo(const TLaterLimitCase& c, std::ostream* os) {
    *os << c.Label;
}

const TLaterLimitCase LaterLimitCases[] = {
    {"OpenFiles", RLIMIT_NOFILE, 3, "Too many open files"},
    {"AddressSpace", RLIMIT_AS, 4ll << 20, nullptr},
};

class LaterResourceLimits : public ::testing::TestWithParam<TLaterLimitCase> {};

TEST_P(LaterResourceLimits, LeaveTheEndClean) {
    const TLaterLimitCase& c = GetParam();
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    if (AddressSanitized && c.Resource == RLIMIT_AS)
        GTEST_SKIP() << "no address space limit for a sanitized build";
    if (AddressSanitized && c.Resource == RLIMIT_NOFILE)
        GTEST_SKIP() << "no open-file limit for a sanitized build: its runtime needs descriptors";
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    const TSnapshot before = Snapshot(dir.Path());
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    TIntroProcess intro(dir.Path(), OnDisplay(x));
    ASSERT_TRUE(PollUntil([&] { return HeldAssetFiles(intro.Pid(), dir.Path()) == 11; }, IntroTimeoutMs))
        << intro.Output();
    ASSERT_TRUE(PollUntil([&] { return x.HasWindow("QVVororEve1"); }, IntroTimeoutMs));
    rlimit limit{};
    if (c.Resource == RLIMIT_AS) {
        const std::string status = ReadFileText("/proc/" + std::to_string(intro.Pid()) + "/status");
        const size_t at = status.find("VmSize:");
        ASSERT_NE(at, std::string::npos);
        limit.rlim_cur = limit.rlim_max = std::stoull(status.substr(at + 7)) * 1024 - c.BelowNow;
    } else {
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(c.BelowNow);
    }
    ASSERT_EQ(prlimit(intro.Pid(), static_cast<decltype(RLIMIT_AS)>(c.Resource), &limit, nullptr), 0);
    // Tunes asked for until one is refused (or, where nothing need be said, four of them).
    for (const char* key : {"5", "6", "7", "8"}) {
        x.Run(std::string("xdotool search --name '^QVVororEve1$' windowfocus key ") + key);
        if (intro.WaitForOutput(c.Cause ? c.Cause : "never said", 1'000) && c.Cause) break;
    }
    if (c.Cause) {
        EXPECT_NE(intro.Output().find(c.Cause), std::string::npos) << intro.Output();
    }
    const TEnd end = EndAndTime(intro, SIGTERM);
    ASSERT_TRUE(end.Ended) << intro.Output();
    EXPECT_LT(end.Ms, EndWithinMs);
    EXPECT_EQ(intro.TermSignal(), 0) << intro.Output();
    EXPECT_TRUE(intro.ExitStatus() == 1 || intro.ExitStatus() == 128 + SIGTERM) << intro.Output();
    EXPECT_EQ(Snapshot(dir.Path()), before) << intro.Output();
    std::istringstream lines(intro.Output());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("qvvororeve1: ", 0), 0u) << "not the program's: " << line;
}

INSTANTIATE_TEST_SUITE_P(Limits, LaterResourceLimits, ::testing::ValuesIn(LaterLimitCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- the error box killed under the program, and the program under the box ----

// The processes that run the intro's executable in the folder (the program and anything forked
// from it, wherever it was reparented): every one of this user's, ended ones (zombies) aside.
std::vector<pid_t> IntroProcessesIn(const fs::path& dir) {
    std::vector<pid_t> found;
    std::error_code ec;
    const fs::path exe = fs::canonical(QV_INTRO_EXE, ec), cwd = fs::canonical(dir, ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFileText(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
        std::error_code e1, e2;
        if (fs::read_symlink(entry.path() / "exe", e1) == exe &&
            fs::read_symlink(entry.path() / "cwd", e2) == cwd)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// The files in the folder that any process holds open.
std::vector<std::string> FilesHeldOpenIn(const fs::path& dir) {
    std::vector<std::string> held;
    std::error_code ec;
    const fs::path where = fs::canonical(dir, ec);
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        std::error_code e;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", e)) {
            std::error_code e2;
            const fs::path target = fs::read_symlink(fd.path(), e2);
            if (!e2 && target.parent_path() == where)
                held.push_back(process.path().filename().string() + ": " + target.filename().string());
        }
    }
    return held;
}

struct TBoxKillCase {
    const char* Label;
    const char* KeyBefore; // xdotool's command on the box before the kill, or nullptr
    bool AfterTheBox;      // the kill once the box is gone and the window shows
    bool KillTheProgram;   // SIGKILL to the program rather than to the display server
};

void PrintTo(const TBoxKillCase& c, std::ostream* os) {
    *os << c.Label;
}

const TBoxKillCase BoxKillCases[] = {
    {"DisplayBeforeAKey", nullptr, false, false},
    {"DisplayWithAKeyHeld", "keydown Return", false, false},
    {"DisplayAfterAKey", nullptr, true, false},
    {"ProgramUnderTheBox", nullptr, false, true},
};

class BoxKills : public ::testing::TestWithParam<TBoxKillCase> {};

// A module file of someone else's stops the start after three files were written, which the
// program holds open: the box is up. Whatever is killed then, within 2 s nothing of the program is
// left, no process (a box's process included) and no file held open; a program that outlived its
// display has removed its own files and ended with status 1.
TEST_P(BoxKills, LeaveNoProcessAndNoOpenFileWithinTwoSeconds) {
    if (!HaveXTools()) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    const TBoxKillCase& c = GetParam();
    TScratchDir dir;
    WriteFile("MOD03.mod", "someone else's tune");
    const TSnapshot before = Snapshot(dir.Path());
    TXvfb x;
    ASSERT_FALSE(x.Display.empty());
    const auto windowShows = [&](const char* size) {
        return x.Run(
            std::string("sh -c 'for w in $(xwininfo -root -tree | awk \"/\\\"QVVororEve1\\\"/ && /") + size +
            "/ {print \\$1}\"); do xwininfo -id $w | grep -q IsViewable && exit 0; done; exit 1'");
    };
    TIntroProcess intro(dir.Path(), OnDisplay(x));
    ASSERT_TRUE(PollUntil([&] { return windowShows(""); }, IntroTimeoutMs)) << intro.Output();
    ASSERT_EQ(HeldAssetFiles(intro.Pid(), dir.Path()), 3) << intro.Output();
    ASSERT_GE(IntroProcessesIn(dir.Path()).size(), 2u) << "no process of its own draws the box";
    if (c.KeyBefore != nullptr) {
        ASSERT_TRUE(x.Run(std::string("xdotool ") + c.KeyBefore));
    }
    if (c.AfterTheBox) {
        ASSERT_TRUE(PollUntil(
            [&] {
                if (windowShows(" 640x480[+]")) return true;
                x.Run("xdotool key Return");
                return false;
            },
            IntroTimeoutMs))
            << intro.Output();
    }
    const auto start = TClock::now();
    if (c.KillTheProgram)
        intro.Signal(SIGKILL);
    else
        x.Kill(SIGKILL);
    const bool gone = PollUntil([&] { return IntroProcessesIn(dir.Path()).empty(); }, 2'000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    EXPECT_TRUE(gone) << "after " << ms << " ms, " << IntroProcessesIn(dir.Path()).size()
                      << " processes are left\n"
                      << intro.Output();
    EXPECT_EQ(FilesHeldOpenIn(dir.Path()), std::vector<std::string>{});
    ASSERT_TRUE(intro.WaitForExit(EndWithinMs)) << intro.Output();
    if (c.KillTheProgram) {
        EXPECT_EQ(intro.TermSignal(), SIGKILL);
    } else {
        EXPECT_EQ(intro.ExitStatus(), 1) << intro.Output();
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
    // Only the program's own lines: none of Xlib's about the broken connection.
    std::istringstream lines(intro.Output());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("qvvororeve1: ", 0), 0u) << "not the program's: " << line;
}

INSTANTIATE_TEST_SUITE_P(Moments, BoxKills, ::testing::ValuesIn(BoxKillCases),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
} // namespace qv::test
