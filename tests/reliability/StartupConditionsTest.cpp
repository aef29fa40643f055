// The real executable started in conditions a desktop meets: a working directory it cannot write
// to, a directory in the way of its font file, no display server, no audio device. Each ends as
// the program defines, with nothing lost and nothing left. (The user's files under each of the
// names, end to end: HostileDesktopTest.cpp.)
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/reliability/IntroProcess.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A directory nobody may write to, not even root: the immutable attribute where the file system
// and the privileges allow it, otherwise the permission bits (which stop everyone but root).
class TReadOnlyDir {
  public:
    explicit TReadOnlyDir(const fs::path& dir) : FDir(dir) {
        if (SetImmutable(true)) {
            Cause = "Operation not permitted";
        } else if (geteuid() != 0) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
            Cause = "Permission denied";
        }
    }
    ~TReadOnlyDir() {
        SetImmutable(false);
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add);
    }
    std::string Cause; // the system's words for the refusal; empty if no way was found

  private:
    bool SetImmutable(bool on) {
        const int fd = open(FDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }
    fs::path FDir;
};

std::string CannotCreate(const fs::path& dir, const std::string& cause) {
    return "qvvororeve1: Cannot create file \"" + (dir / "topaz.fon").string() + "\". " + cause + ".";
}

// The first file write fails: the error is reported (on standard error: the dummy driver shows no
// boxes), the window waits idle, nothing is written, and a quit signal ends it as usual (128 plus its
// number).
TEST(StartupConditions, AReadOnlyWorkingDirectoryReportsTheFontFileAndWritesNothing) {
    TScratchDir dir;
    TReadOnlyDir readOnly(dir.Path());
    if (readOnly.Cause.empty()) GTEST_SKIP() << "no way to make a directory read-only for root here";
    TIntroProcess intro(dir.Path(), DummyDrivers());
    ASSERT_TRUE(intro.WaitForOutput(CannotCreate(dir.Path(), readOnly.Cause))) << intro.Output();
    intro.Signal(SIGTERM);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(StartupConditions, ADirectoryNamedLikeTheFontFileStaysAndNothingElseIsWritten) {
    TScratchDir dir;
    fs::create_directories("topaz.fon/in-the-way");
    TIntroProcess intro(dir.Path(), DummyDrivers());
    ASSERT_TRUE(intro.WaitForOutput(CannotCreate(dir.Path(), "A folder of that name is in the way")))
        << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), std::vector<std::string>{"topaz.fon"});
    intro.Signal(SIGTERM);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), std::vector<std::string>{"topaz.fon"});
    EXPECT_TRUE(fs::is_directory("topaz.fon/in-the-way"));
}

// No display server at all: SDL would fall back to a driver that shows nothing to anybody. The
// program reports that no window can be made, removes its files and ends with status 1.
TEST(StartupConditions, WithoutADisplayServerItEndsByItselfWithStatusOneAndNothingLeft) {
    TScratchDir dir;
    TIntroEnvironment environment{{"SDL_AUDIODRIVER=dummy"},
                                  {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
                                  {},
                                  {}};
    TIntroProcess intro(dir.Path(), environment);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 1) << intro.Output();
    EXPECT_NE(intro.Output().find("no window can be created"), std::string::npos) << intro.Output();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// No audio driver that works: the show runs silently and ends normally.
TEST(StartupConditions, WithoutAnAudioDeviceTheShowRunsSilentlyAndEndsNormally) {
    TScratchDir dir;
    TIntroEnvironment environment = DummyDrivers();
    environment.Set.push_back("SDL_AUDIODRIVER=no-such-driver");
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), environment);
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), AssetFileNames());
    intro.Signal(SIGINT);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGINT) << intro.Output();
    EXPECT_TRUE(FilesBesidesFrames(dir.Path()).empty());
}

// The environment's settings: a value the program does not know is one warning line (and the
// setting is left as without it); a driver of SDL's that writes a file writes none into the folder.
struct TEnvironmentCase {
    const char* Label;
    const char* Setting;
    const char* Said; // the whole output
};

void PrintTo(const TEnvironmentCase& c, std::ostream* os) {
    *os << c.Label;
}

const TEnvironmentCase EnvironmentCases[] = {
    {"UnknownPresentation", "QV_PRESENT=bogus",
     "qvvororeve1: warning: QV_PRESENT=bogus is neither surface nor texture; the way is chosen as "
     "without it\n"},
    {"KnownPresentation", "QV_PRESENT=Surface", ""},
    {"UnknownTimingTrace", "QV_TRACE_TIMING=abc",
     "qvvororeve1: warning: QV_TRACE_TIMING=abc is not 1, presents or 0; no timing is traced\n"},
    {"TimingTraceOff", "QV_TRACE_TIMING=0", ""},
    {"DiskAudio", "SDL_AUDIODRIVER=disk", ""},
};

class EnvironmentSettings : public ::testing::TestWithParam<TEnvironmentCase> {};

TEST_P(EnvironmentSettings, SayOneWarningAtMostAndWriteNothingIntoTheFolder) {
    TScratchDir dir;
    TIntroEnvironment environment = DummyDrivers();
    environment.Set.push_back(GetParam().Setting);
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), environment);
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
    intro.Signal(SIGTERM);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_EQ(intro.Output(), GetParam().Said);
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Settings, EnvironmentSettings, ::testing::ValuesIn(EnvironmentCases),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
} // namespace qv::test
