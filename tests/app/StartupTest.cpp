// Start-up and shut-down of the whole program: order of the platform calls, the failure paths and
// the asset files in the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/MainForm.h"
#include "platform/base/Signals.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/DXDraws.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Runs the whole program headless in a scratch directory and checks it through the log of platform
// calls, the state of the form and the files left on disk. Each test prepares the directory or the
// resource catalogue first, starts the run, ends it by a key, a signal or a failure, and then
// looks at the exit status and the directory. The order of start-up matters throughout: images are
// loaded, then files are written, the font is installed and the display is initialised, and
// shut-down has to clean up from whatever point was reached.
const std::vector<std::string> AssetFiles{"MOD01.xm",  "MOD02.mod", "MOD03.mod", "MOD04.mod",
                                          "MOD05.mod", "MOD06.mod", "MOD07.mod", "MOD08.mod",
                                          "MOD09.mod", "MOD10.mod", "topaz.fon"};

// Reads raw bytes up to the end of the stream, which the empty second iterator stands for. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { TResourceCatalogue::SetCurrent(&Fixture.Catalogue()); }
    // Runs before the members are destroyed, so the current catalogue never points into a Fixture
    // that is gone.
    void TearDown() override { TResourceCatalogue::SetCurrent(nullptr); }
    // The tests use bare file names next to Dir.Path(), so they rely on this directory being the
    // working directory while it exists.
    TScratchDir Dir;
    TFixtureCatalogue Fixture;
    TCallLog Log;
};

TEST_F(StartupTest, WritesFilesThenInstallsFontThenInitialisesDisplayAndUndoesItInOrder) {
    THeadlessRun run;
    run.Start();
    // Compares whole lists, so an extra file fails as well, and AssetFiles has to keep the order
    // in which Files() returns the names.
    EXPECT_EQ(Dir.Files(), AssetFiles);
    for (const auto& name : AssetFiles) {
        // The resource name is the first five characters of the file name, MOD01 for MOD01.xm; the
        // font is the exception.
        const std::string resource = name == "topaz.fon" ? "TOPAZ" : name.substr(0, 5);
        EXPECT_EQ(ReadFile(name), Fixture.Bytes(resource)) << name;
    }

    const int lastWrite = Log.IndexOf("CreateFile MOD10.mod");
    const int addFont = Log.IndexOf("AddFontResource topaz.fon");
    const int firstBroadcast = Log.IndexOf("SendMessage WM_FONTCHANGE");
    const int display = Log.IndexOf("DXDraw.Initialize");
    // IndexOf gives -1 for a call that was not logged, and -1 would satisfy the less-than checks
    // below, so presence is established first.
    ASSERT_GE(lastWrite, 0);
    EXPECT_LT(Log.IndexOf("CreateFile topaz.fon"), Log.IndexOf("CreateFile MOD01.xm"));
    EXPECT_LT(lastWrite, addFont);
    EXPECT_LT(addFont, firstBroadcast);
    EXPECT_LT(firstBroadcast, display);
    EXPECT_TRUE(run.Program().Form()->DXDraw->Initialized());
    EXPECT_TRUE(run.Video().Visible);

    run.Key(27);
    // Marks where shut-down begins. The font broadcast is logged at start-up too, so the order of
    // the closing calls is looked up only in the part of the log after this point.
    const size_t before = Log.Calls.size();
    EXPECT_EQ(run.Finish(), 0);
    std::vector<std::string> tail(Log.Calls.begin() + static_cast<long>(before), Log.Calls.end());
    auto at = [&](std::string_view call) {
        auto it = std::find(tail.begin(), tail.end(), call);
        return it == tail.end() ? -1 : static_cast<int>(it - tail.begin());
    };
    const int remove = at("RemoveFontResource topaz.fon");
    const int broadcast = at("SendMessage WM_FONTCHANGE");
    // With the first call known to be there, the chain of less-than checks down to the deletion of
    // MOD01.xm also proves those calls present, as a missing one would be -1.
    ASSERT_GE(remove, 0);
    EXPECT_LT(remove, broadcast);
    EXPECT_LT(broadcast, at("DeleteFile topaz.fon"));
    EXPECT_LT(at("DeleteFile topaz.fon"), at("DeleteFile MOD01.xm"));
    EXPECT_LT(at("DeleteFile MOD10.mod"), at("BASSMOD_MusicStop"));
    EXPECT_LT(at("BASSMOD_MusicStop"), at("BASSMOD_MusicFree"));
    EXPECT_LT(at("BASSMOD_MusicFree"), at("BASSMOD_Free"));
    EXPECT_LT(at("BASSMOD_Free"), at("DXDraw.Finalize"));
    EXPECT_TRUE(Dir.Files().empty());
}

// One way for start-up to fail, with the traces it must leave. Prepare and ExpectedText are plain
// function pointers, so the lambdas given for them cannot capture anything and receive the fixture
// and directory as arguments.
struct TFailureCase {
    const char* Label;
    void (*Prepare)(TFixtureCatalogue&, const fs::path& dir);
    int32_t DesktopWidth;
    size_t SlotsLoaded;
    bool FilesWritten;
    std::string (*ExpectedText)(const fs::path& dir);
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Label;
}

// Takes the parameter through WithParamInterface because StartupTest already brings the
// ::testing::Test base, which TestWithParam would add a second time.
class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(StartupFailureTest, ShowsTheErrorBoxKeepsTheWindowIdleAndShutsDownOnEscape) {
    const TFailureCase& c = GetParam();
    c.Prepare(Fixture, Dir.Path());
    // SetUp installed the catalogue before Prepare could drop a resource from the fixture, so it
    // is installed again.
    TResourceCatalogue::SetCurrent(&Fixture.Catalogue());
    THeadlessRun run(1, c.DesktopWidth, 480);
    run.Start();

    const int box = Log.IndexOf("MessageBox " + c.ExpectedText(Dir.Path()));
    EXPECT_GE(box, 0) << c.Label;
    // At this point the error has been shown but nothing has been shut down: the window stays
    // until a key is pressed.
    EXPECT_EQ(Log.IndexOf("DXDraw.Finalize"), -1);
    TMainForm* form = run.Program().Form();
    EXPECT_EQ(form->DXImageList->Items.Count(), c.SlotsLoaded);
    EXPECT_FALSE(form->DXDraw->Initialized());
    EXPECT_FALSE(form->DXTimer->Enabled());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_TRUE(run.Video().Visible);
    EXPECT_TRUE(run.Video().Blank);
    EXPECT_EQ(!Dir.Files().empty(), c.FilesWritten);

    // Idle until a key ends it: time passes, nothing is presented, nothing quits.
    run.RunPresents(1, 2000);
    EXPECT_FALSE(run.Program().Terminated());
    EXPECT_EQ(run.Video().PresentCount, 0u);
    run.Key(' ');
    EXPECT_EQ(run.Finish(), 1); // the show could not start
    // The sound library is released even though the show never ran.
    EXPECT_GE(Log.IndexOf("BASSMOD_Free"), 0);
    // Gives the owner write access back after the case that took it away. It comes after Finish,
    // so the shut-down itself still meets the locked directory.
    fs::permissions(Dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(Dir.Files().empty());
}

// The expected values show how far each start-up got. Without the last image there are 8 slots and
// no files; with an unwritable directory all 9 slots are loaded but no file is written; on a
// desktop 320 wide both are done and only the 640x480 mode fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailureTest,
    ::testing::Values(
        TFailureCase{"missing last image", [](TFixtureCatalogue& f, const fs::path&) { f.Drop("SC_GRUFFO"); },
                     640, 8, false,
                     [](const fs::path&) { return std::string("Resource SC_GRUFFO not found."); }},
        TFailureCase{"unwritable directory",
                     [](TFixtureCatalogue&, const fs::path& dir) {
                         // Root writes through permission bits; a directory under the name stops anyone.
                         if (geteuid() == 0)
                             fs::create_directories(dir / "topaz.fon" / "in-the-way");
                         else
                             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                     },
                     640, 9, false,
                     [](const fs::path& dir) {
                         // Has to make the same choice as Prepare above, since the obstacle, and
                         // with it the system's reason, differs for root.
                         const char* cause =
                             geteuid() == 0 ? "A folder of that name is in the way" : "Permission denied";
                         return "Cannot create file \"" + (dir / "topaz.fon").string() + "\". " + cause + ".";
                     }},
        TFailureCase{
            "display mode", [](TFixtureCatalogue&, const fs::path&) {}, 320, 9, true,
            [](const fs::path&) { return std::string("Display mode cannot be changed (640x480 16bit)"); }}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "display mode"
        // becomes display_mode.
        std::string s = info.param.Label;
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

// A leftover of a killed run holds the very bytes: it is used and removed at exit. A file of
// another name is never touched.
TEST_F(StartupTest, UsesLeftoversWithTheSameBytesAndNeverTouchesOtherNames) {
    {
        const auto bytes = Fixture.Bytes("MOD03");
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the run starts.
        std::ofstream("MOD03.mod", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    { std::ofstream("MOD01.mod") << "someone else's"; }
    THeadlessRun run;
    run.Start();
    EXPECT_TRUE(run.Program().Form()->DXDraw->Initialized());
    EXPECT_EQ(ReadFile("MOD03.mod"), Fixture.Bytes("MOD03"));
    run.Key(27);
    run.Finish();
    // MOD01.mod differs from the asset MOD01.xm only in its extension, so the removal has to go by
    // the full name.
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"MOD01.mod"});
    EXPECT_EQ(ReadFileText("MOD01.mod"), "someone else's");
}

// A link planted under a name is the user's: start-up stops there with the error, the link and
// its target stay, and the files written before it go at exit.
TEST_F(StartupTest, APlantedLinkStopsTheStartUpAndStays) {
    // Lies outside the scratch directory, so the test removes it itself at the end. The process
    // number keeps test programs running at the same time apart.
    const fs::path outside = fs::temp_directory_path() / ("qv-outside-" + std::to_string(getpid()));
    { std::ofstream(outside) << "precious"; }
    fs::create_symlink(outside, "MOD04.mod");
    THeadlessRun run;
    run.Start();
    EXPECT_GE(Log.IndexOf("MessageBox Cannot create file \"" + (Dir.Path() / "MOD04.mod").string() +
                          "\". A symbolic link of that name is in the way."),
              0);
    EXPECT_FALSE(run.Program().Form()->DXDraw->Initialized());
    run.Key(27);
    run.Finish();
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"MOD04.mod"});
    // is_symlink looks at the link itself, while the read after it follows the link; together they
    // show that neither was replaced.
    EXPECT_TRUE(fs::is_symlink("MOD04.mod"));
    EXPECT_EQ(ReadFileText(outside), "precious");
    fs::remove(outside);
}

TEST_F(StartupTest, AnInterruptSignalEndsThroughTheNormalShutDown) {
    THeadlessRun run;
    run.Start();
    run.RunPresents(10);
    // Signal 2 is SIGINT, the one sent by Ctrl+C.
    RaiseQuitSignalForTest(2);
    // The limit of 100 steps turns an ignored signal into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 100 && !run.Program().Terminated(); ++i)
        run.Program().Step();
    EXPECT_TRUE(run.Program().Terminated());
    EXPECT_EQ(run.Finish(), 128 + 2); // as a shell reports the interrupt, after the shut-down
    EXPECT_GE(Log.IndexOf("RemoveFontResource topaz.fon"), 0);
    EXPECT_TRUE(Dir.Files().empty());
}

TEST_F(StartupTest, WithoutAnyWindowSystemItEndsThroughTheNormalShutDownWithAFailureStatus) {
    THeadlessRun run;
    // Has to be set before Start, which is where the display is set up.
    run.Video().WindowSystemAvailable = false;
    run.Start();
    EXPECT_GE(Log.IndexOf("MessageBox DirectDraw cannot be initialized."), 0);
    // No key is sent here, unlike in the other failure cases: without a window system the program
    // has to end by itself.
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_TRUE(Dir.Files().empty());
}

} // namespace
} // namespace qv::test
