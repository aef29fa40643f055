// Asset file creation and removal: written atomically into a free name, a file that already holds
// the bytes used as it is, anything else of the user's left alone with a clear error, a dead run's
// temporary files cleaned up, removal only of what this program holds and only by the last holder;
// and the read-back that refuses whatever is not a regular file of a sane size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/base/ReadBack.h"
#include "platform/toolkit/Files.h"
#include "tests/support/ScratchDir.h"

namespace qv {
namespace {

// A Unix socket bound to the name: opening it fails ("No such device or address").
void BindSocket(const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

namespace fs = std::filesystem;

class FilesTest : public TScratchDirTest {
  public:
    // The error CreateFileWithBytes raises for the name, or "" when it raises none.
    static std::string ErrorOf(const std::string& name, std::span<const uint8_t> bytes) {
        try {
            CreateFileWithBytes(name, bytes);
        } catch (const EFCreateError& e) {
            return e.what();
        }
        return "";
    }

  protected:
    void MakeRemovable() override {
        std::error_code ec;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
    }
};

const uint8_t Asset[] = {'F', 'O', 'N', 0, '\n', 7};
const std::string AssetText(reinterpret_cast<const char*>(Asset), sizeof Asset);

// What is under the name before the write when the write goes ahead, and the names besides it that
// must be gone afterwards.
struct TUsableCase {
    const char* Label;
    void (*Plant)();
    std::vector<std::string> Kept; // names that must still be there, besides the asset
};

class FilesUsableTest : public FilesTest, public ::testing::WithParamInterface<TUsableCase> {};

TEST_P(FilesUsableTest, TheNameHoldsTheBytesAndTheExitRemovesOnlyIt) {
    GetParam().Plant();
    CreateFileWithBytes("topaz.fon", Asset);
    EXPECT_EQ(Read("topaz.fon"), AssetText);
    std::vector<std::string> expected = GetParam().Kept;
    expected.push_back("topaz.fon");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(DeleteFileA("topaz.fon"));
    EXPECT_EQ(Names(), GetParam().Kept);
    EXPECT_FALSE(DeleteFileA("topaz.fon")); // already gone: fails quietly
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesUsableTest,
    ::testing::Values(TUsableCase{"Nothing", [] {}, {}},
                      TUsableCase{
                          "ALeftoverWithTheSameBytes", [] { FilesTest::Write("topaz.fon", AssetText); }, {}},
                      TUsableCase{"AReadOnlyLeftoverWithTheSameBytes",
                                  [] {
                                      FilesTest::Write("topaz.fon", AssetText);
                                      fs::permissions("topaz.fon", fs::perms::owner_read);
                                  },
                                  {}},
                      TUsableCase{"TemporaryFilesOfAKilledRun",
                                  [] {
                                      FilesTest::Write("topaz.fon.qvvororeve1-0123456789abcdef.tmp",
                                                       AssetText.substr(0, 2));
                                      FilesTest::Write("topaz.fon.fedcba9876543210.tmp",
                                                       ""); // an older run's name
                                  },
                                  {}},
                      TUsableCase{"FilesThatOnlyLookLikeTemporaryOnes",
                                  [] {
                                      FilesTest::Write("topaz.fon.qvvororeve1-0123456789abcdef.tmp",
                                                       "not a start of the bytes");
                                      FilesTest::Write("topaz.fon.backup.tmp", "");
                                      FilesTest::Write("topaz.fon.0123456789abcdef.tmp.keep", "");
                                  },
                                  {"topaz.fon.0123456789abcdef.tmp.keep", "topaz.fon.backup.tmp",
                                   "topaz.fon.qvvororeve1-0123456789abcdef.tmp"}}),
    [](const auto& info) { return std::string(info.param.Label); });

// Something of the user's under the name: the error names the full path and what is in the way,
// and nothing at all changes, neither by the write nor by a removal.
struct TInTheWayCase {
    const char* Label;
    void (*Plant)();
    const char* Cause;
};

class FilesInTheWayTest : public FilesTest, public ::testing::WithParamInterface<TInTheWayCase> {};

TEST_P(FilesInTheWayTest, IsLeftAsItIsAndTheErrorSaysWhy) {
    const fs::path outside = Dir / "elsewhere" / "target";
    fs::create_directories(outside.parent_path());
    Write(outside, AssetText); // even a link to the very bytes is not the program's file
    GetParam().Plant();
    const std::vector<std::string> before = Names();
    const bool regular = fs::is_regular_file(fs::symlink_status("MOD03.mod"));
    const std::string content = regular ? Read("MOD03.mod") : "";
    EXPECT_EQ(ErrorOf("MOD03.mod", Asset),
              "Cannot create file \"" + (Dir / "MOD03.mod").string() + "\". " + GetParam().Cause);
    EXPECT_FALSE(DeleteFileA("MOD03.mod"));
    EXPECT_EQ(Names(), before);
    if (regular) {
        EXPECT_EQ(Read("MOD03.mod"), content);
    }
    EXPECT_EQ(Read(outside), AssetText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesInTheWayTest,
    ::testing::Values(
        TInTheWayCase{"AFileWithOtherBytes", [] { FilesTest::Write("MOD03.mod", "my own tune"); },
                      "A file of that name with other content is in the way"},
        TInTheWayCase{"AFileThatStartsWithTheBytes",
                      [] { FilesTest::Write("MOD03.mod", AssetText + "more"); },
                      "A file of that name with other content is in the way"},
        TInTheWayCase{"AnEmptyFile", [] { FilesTest::Write("MOD03.mod", ""); },
                      "A file of that name with other content is in the way"},
        TInTheWayCase{"AReadOnlyFile",
                      [] {
                          FilesTest::Write("MOD03.mod", "read-only");
                          fs::permissions("MOD03.mod", fs::perms::owner_read);
                      },
                      "A file of that name with other content is in the way"},
        TInTheWayCase{"ASymbolicLink", [] { fs::create_symlink("elsewhere/target", "MOD03.mod"); },
                      "A symbolic link of that name is in the way"},
        TInTheWayCase{"ADanglingSymbolicLink", [] { fs::create_symlink("nowhere", "MOD03.mod"); },
                      "A symbolic link of that name is in the way"},
        TInTheWayCase{"AFolder", [] { fs::create_directories("MOD03.mod/inside"); },
                      "A folder of that name is in the way"},
        TInTheWayCase{"AFifo", [] { ASSERT_EQ(mkfifo("MOD03.mod", 0644), 0); },
                      "A special file of that name (a FIFO) is in the way"},
        TInTheWayCase{"ASocket", [] { BindSocket("MOD03.mod"); },
                      "A special file of that name (a socket) is in the way"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(FilesTest, AMissingFolderNamesTheFullPathAndTheSystemsCause) {
    EXPECT_EQ(ErrorOf("no-such-dir/x.fon", Asset), "Cannot create file \"" +
                                                       (Dir / "no-such-dir/x.fon").string() +
                                                       "\". No such file or directory");
}

// Another copy of the program holds the file with a shared lock: it stays until the last one out.
TEST_F(FilesTest, TheLastHolderRemovesTheFileAndAFileChangedSinceStays) {
    CreateFileWithBytes("MOD06.mod", Asset);
    const int other = open("MOD06.mod", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_FALSE(DeleteFileA("MOD06.mod"));
    EXPECT_EQ(Read("MOD06.mod"), AssetText);
    close(other);
    CreateFileWithBytes("MOD06.mod", Asset); // the other copy's file, used as it is
    EXPECT_TRUE(DeleteFileA("MOD06.mod"));

    // Changed in place, or replaced by another file under the name: the user's now.
    CreateFileWithBytes("MOD07.mod", Asset);
    { std::fstream(fs::path("MOD07.mod"), std::ios::in | std::ios::out | std::ios::binary) << "X"; }
    EXPECT_FALSE(DeleteFileA("MOD07.mod"));
    CreateFileWithBytes("MOD08.mod", Asset);
    fs::remove("MOD08.mod");
    Write("MOD08.mod", AssetText);
    EXPECT_FALSE(DeleteFileA("MOD08.mod"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"MOD07.mod", "MOD08.mod"}));
}

// A file with the bytes that another program keeps locked for itself: waited for a moment, then
// refused rather than waited for without end.
TEST_F(FilesTest, AFileLockedByAnotherProgramIsRefusedAfterAMoment) {
    Write("MOD02.mod", AssetText);
    const int other = open("MOD02.mod", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_EQ(ErrorOf("MOD02.mod", Asset), "Cannot create file \"" + (Dir / "MOD02.mod").string() +
                                               "\". Another program keeps the file of that name locked");
    close(other);
    EXPECT_EQ(Read("MOD02.mod"), AssetText);
    EXPECT_FALSE(DeleteFileA("MOD02.mod"));
}

TEST_F(FilesTest, ANameThisRunNeverHeldIsNotRemoved) {
    Write("MOD09.mod", AssetText);
    EXPECT_FALSE(DeleteFileA("MOD09.mod"));
    EXPECT_EQ(Read("MOD09.mod"), AssetText);
}

// A temporary file that a running copy is writing right now (it holds its lock) is not a dead run's.
TEST_F(FilesTest, ATemporaryFileInUseIsNotTakenForADeadRuns) {
    const std::string temp = "MOD10.mod.qvvororeve1-00000000deadbeef.tmp";
    Write(temp, "");
    const int writer = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_SH), 0);
    CreateFileWithBytes("MOD10.mod", Asset);
    EXPECT_EQ(Names(), (std::vector<std::string>{"MOD10.mod", temp}));
    close(writer);
    EXPECT_TRUE(DeleteFileA("MOD10.mod"));
}

// The read-back: each kind of thing under the name, and what it yields.
struct TReadBackCase {
    const char* Label;
    void (*Plant)();
    bool Read;
    const char* Says; // the refusal's words, after the full path
};

class ReadBackTest : public FilesTest, public ::testing::WithParamInterface<TReadBackCase> {};

TEST_P(ReadBackTest, ReadsOnlyARegularFileOfAtMostTheLimitAndSaysEachRefusalOnce) {
    GetParam().Plant();
    std::vector<std::string> said;
    SetReadBackReporter([&](const std::string& line) { said.push_back(line); });
    const auto first = ReadBackFile("MOD05.mod", 16);
    const auto second = ReadBackFile("MOD05.mod", 16);
    SetReadBackReporter(nullptr);
    ASSERT_EQ(first.has_value(), GetParam().Read);
    EXPECT_EQ(second.has_value(), GetParam().Read);
    if (GetParam().Read) {
        EXPECT_EQ(std::string(first->begin(), first->end()), Read("MOD05.mod"));
        EXPECT_TRUE(said.empty());
    } else {
        const std::string full = (Dir / "MOD05.mod").string();
        EXPECT_EQ(said, std::vector<std::string>{"cannot read back \"" + full + "\": " + GetParam().Says});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackTest,
    ::testing::Values(
        TReadBackCase{"ARegularFile", [] { FilesTest::Write("MOD05.mod", "sixteen bytes..."); }, true, ""},
        TReadBackCase{"AnEmptyFile", [] { FilesTest::Write("MOD05.mod", ""); }, true, ""},
        TReadBackCase{"OneByteTooMany", [] { FilesTest::Write("MOD05.mod", "seventeen bytes.."); }, false,
                      "it is larger than 16 bytes"},
        TReadBackCase{"Nothing", [] {}, false, "it is missing"},
        TReadBackCase{"AFifoWithNoWriter", [] { ASSERT_EQ(mkfifo("MOD05.mod", 0644), 0); }, false,
                      "it is a FIFO, not a regular file"},
        TReadBackCase{"ASymbolicLink",
                      [] {
                          FilesTest::Write("target", "x");
                          fs::create_symlink("target", "MOD05.mod");
                      },
                      false, "it is a symbolic link"},
        TReadBackCase{"AFolder", [] { fs::create_directory("MOD05.mod"); }, false, "it is a folder"},
        TReadBackCase{"ASocket", [] { BindSocket("MOD05.mod"); }, false,
                      "it is a socket, not a regular file"}),
    [](const auto& info) { return std::string(info.param.Label); });

} // namespace
} // namespace qv
