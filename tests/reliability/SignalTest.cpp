// Interrupt and termination signals end the intro through its normal shut-down: the font is
// uninstalled, the eleven files are deleted and the exit status is 128 plus the signal's number. A killed run
// leaves its files behind; the next start uses them (they hold its very bytes) and removes them at its exit.
// (Every signal at every stage of the show, end to end: HostileDesktopTest.cpp.)
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "app/MainForm.h"
#include "platform/font/RasterFont.h"
#include "tests/reliability/IntroProcess.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> With(std::vector<std::string> names, const std::string& extra) {
    names.push_back(extra);
    std::sort(names.begin(), names.end());
    return names;
}

struct TSignalCase {
    const char* Name;
    int Signal;
};

const TSignalCase QuitSignals[] = {{"Interrupt", SIGINT}, {"Termination", SIGTERM}};

std::string SignalName(const ::testing::TestParamInfo<TSignalCase>& info) {
    return info.param.Name;
}

// The handlers as the program installs them, in this process: a real signal, not a test hook.
// Test output names the case instead of dumping its bytes.
void PrintTo(const TSignalCase& c, std::ostream* os) {
    *os << c.Name;
}

class QuitSignalInProcess : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(QuitSignalInProcess, UninstallsTheFontThenDeletesTheFilesAndExitsWith128PlusTheSignal) {
    TScratchDir dir;
    TCallLog log;
    THeadlessRun run; // the embedded media: a real font gets installed
    run.Start();
    run.RunPresents(30);
    ASSERT_NE(TFontTable::Instance().FindInstalled("Topaz"), nullptr);
    ASSERT_EQ(dir.Files(), AssetFileNames());

    ASSERT_EQ(std::raise(GetParam().Signal), 0);
    for (int pass = 0; pass < 10 && !run.Program().Terminated(); ++pass)
        run.Program().Step();
    EXPECT_TRUE(run.Program().Terminated());
    const size_t before = log.Calls.size();
    EXPECT_EQ(run.Finish(), 128 + GetParam().Signal);

    EXPECT_EQ(TFontTable::Instance().FindInstalled("Topaz"), nullptr);
    EXPECT_TRUE(dir.Files().empty());
    const std::vector<std::string> shutDown(log.Calls.begin() + static_cast<long>(before), log.Calls.end());
    auto at = [&](const std::string& call) {
        return std::find(shutDown.begin(), shutDown.end(), call) - shutDown.begin();
    };
    EXPECT_LT(at("RemoveFontResource topaz.fon"), at("DeleteFile topaz.fon"));
    EXPECT_LT(at("DeleteFile topaz.fon"), at("DeleteFile MOD10.mod"));
    EXPECT_LT(at("DeleteFile MOD10.mod"), static_cast<long>(shutDown.size()));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalInProcess, ::testing::ValuesIn(QuitSignals), SignalName);

// The real executable, on SDL's dummy drivers, signalled while its show runs.
class QuitSignalToTheExecutable : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(QuitSignalToTheExecutable, EndsItNormallyAndLeavesTheDirectoryAsItWas) {
    TScratchDir dir;
    WriteFile("MOD01.mod", "someone else's file of another name");
    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), DummyDrivers());
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << "no 30th frame\n" << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), With(AssetFileNames(), "MOD01.mod"));

    intro.Signal(GetParam().Signal);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.TermSignal(), 0);
    EXPECT_EQ(intro.ExitStatus(), 128 + GetParam().Signal) << intro.Output();
    EXPECT_EQ(FilesBesidesFrames(dir.Path()), std::vector<std::string>{"MOD01.mod"});
    EXPECT_EQ(ReadFileText("MOD01.mod"), "someone else's file of another name");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalToTheExecutable, ::testing::ValuesIn(QuitSignals), SignalName);

TEST(KilledIntro, LeavesItsFilesWhichTheNextStartUsesAndRemovesAtItsExit) {
    TScratchDir dir;
    {
        TDirWatch watch(dir.Path());
        TIntroProcess intro(dir.Path(), DummyDrivers());
        ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
        intro.Signal(SIGKILL);
        ASSERT_TRUE(intro.WaitForExit());
        EXPECT_EQ(intro.TermSignal(), SIGKILL);
    }
    ASSERT_EQ(FilesBesidesFrames(dir.Path()), AssetFileNames()) << "a killed run cannot clean up";

    RemoveSavedFrames(dir.Path());

    TDirWatch watch(dir.Path());
    TIntroProcess intro(dir.Path(), DummyDrivers());
    ASSERT_TRUE(watch.WaitFor(IsSavedFrame(30), IntroTimeoutMs)) << intro.Output();
    for (const std::string& name : AssetFileNames())
        EXPECT_EQ(ReadFileText(name), ReadFileText(fs::path(QV_MEDIA_DIR) / name)) << name;
    EXPECT_EQ(intro.Output().find("Cannot create file"), std::string::npos) << intro.Output();
    intro.Signal(SIGTERM);
    ASSERT_TRUE(intro.WaitForExit()) << intro.Output();
    EXPECT_EQ(intro.ExitStatus(), 128 + SIGTERM) << intro.Output();
    EXPECT_TRUE(FilesBesidesFrames(dir.Path()).empty());
}

} // namespace
} // namespace qv::test
