// The asset files on Windows: written through a rename into a free name, never half written, a
// user's file under the name left as it is, the full Windows path and the cause in the error, and
// deletion only of what this program holds, by the last copy out.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolkit/Files.h"
#include "tests/support/ScratchDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FilesOnWindowsTest : public TScratchDirTest {
  public:
    // Opens the file as another program would, sharing only what is named.
    HANDLE Hold(const char* name, DWORD share) {
        HANDLE h =
            CreateFileA(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
        Open.push_back(h);
        return h;
    }
    std::string ErrorOf(const std::string& name) {
        const uint8_t bytes[] = {1, 2, 3};
        try {
            CreateFileWithBytes(name, bytes);
        } catch (const EFCreateError& e) {
            return e.what();
        }
        return "no error raised";
    }
    // The full Windows path of a name in the test directory, as the error text shows it.
    std::string Full(const std::string& name) const { return (Dir / name).lexically_normal().string(); }

    std::vector<HANDLE> Open;

  protected:
    void MakeRemovable() override {
        for (HANDLE h : Open)
            CloseHandle(h);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(Dir, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

// What was under the name before the write: nothing, or a leftover with the very bytes. The name
// ends with exactly the bytes, and the program's exit removes it.
struct TReplaceCase {
    const char* Label;
    void (*Plant)(FilesOnWindowsTest& test, const char* name);
    friend void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.Label; }
};

const std::string AssetBytes("M\0K\r\n\x1A", 6);

class FilesReplaceTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<TReplaceCase> {};

TEST_P(FilesReplaceTest, TheNameEndsWithExactlyTheBytesAndTheExitRemovesIt) {
    const TReplaceCase& c = GetParam();
    c.Plant(*this, "MOD03.mod");
    const uint8_t bytes[] = {'M', 0, 'K', '\r', '\n', 0x1A};
    CreateFileWithBytes("MOD03.mod", bytes);
    EXPECT_EQ(Read("MOD03.mod"), AssetBytes); // binary: no text-mode translation
    EXPECT_EQ(Names(), std::vector<std::string>{"MOD03.mod"});
    // Written as a plain file: nothing keeps the program from deleting it at exit.
    EXPECT_EQ(GetFileAttributesA("MOD03.mod") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY), 0u);
    EXPECT_TRUE(DeleteFileA("MOD03.mod"));
    EXPECT_TRUE(Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesReplaceTest,
                         ::testing::Values(TReplaceCase{"nothing", [](FilesOnWindowsTest&, const char*) {}},
                                           TReplaceCase{"a leftover with the same bytes",
                                                        [](FilesOnWindowsTest&, const char* n) {
                                                            FilesOnWindowsTest::Write(n, AssetBytes);
                                                        }},
                                           TReplaceCase{"a temporary file of a killed run",
                                                        [](FilesOnWindowsTest&, const char*) {
                                                            FilesOnWindowsTest::Write(
                                                                "MOD03.mod.qvvororeve1-0123456789abcdef.tmp",
                                                                AssetBytes.substr(0, 3));
                                                        }}),
                         [](const auto& info) {
                             std::string s = info.param.Label;
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

// A name that is not free: the error, the cause, and everything left as it was.
struct TFailCase {
    const char* Label;
    std::string Name;
    void (*Plant)();
    std::string Cause;
    friend void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.Label; }
};

class FilesFailureTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(FilesFailureTest, NamesTheFullWindowsPathAndTheCauseAndLeavesEverythingAsItWas) {
    const TFailCase& c = GetParam();
    c.Plant();
    const std::vector<std::string> before = Names();
    const std::string content = fs::is_regular_file(c.Name) ? Read(c.Name) : "";
    const std::string error = ErrorOf(c.Name);
    EXPECT_EQ(error, "Cannot create file \"" + Full(c.Name) + "\". " + c.Cause);
    EXPECT_EQ(Names(), before);
    if (fs::is_regular_file(c.Name)) {
        EXPECT_EQ(Read(c.Name), content);
    }
    EXPECT_FALSE(DeleteFileA(c.Name.c_str())); // never this program's
    EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesFailureTest,
    ::testing::Values(TFailCase{"a directory in the way", "topaz.fon",
                                [] { fs::create_directories("topaz.fon/in-the-way"); },
                                "A folder of that name is in the way"},
                      TFailCase{"a file with other bytes", "MOD02.mod",
                                [] { FilesOnWindowsTest::Write("MOD02.mod", "mine"); },
                                "A file of that name with other content is in the way"},
                      TFailCase{"a read-only file with other bytes", "MOD02.mod",
                                [] {
                                    FilesOnWindowsTest::Write("MOD02.mod", "mine");
                                    SetFileAttributesA("MOD02.mod", FILE_ATTRIBUTE_READONLY);
                                },
                                "A file of that name with other content is in the way"},
                      TFailCase{"a longer file", "MOD02.mod",
                                [] { FilesOnWindowsTest::Write("MOD02.mod", std::string(5000, 'x')); },
                                "A file of that name with other content is in the way"},
                      TFailCase{"a missing directory", "no-such-dir\\x.fon", [] {}, "Path not found"},
                      TFailCase{"forward slashes become backslashes", "no-such-dir/x.fon", [] {},
                                "Path not found"}),
    [](const auto& info) {
        std::string s = info.param.Label;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// A file another program holds open is not replaced, whatever it shares: the error says so, the
// file keeps its bytes and no temporary file is left.
class FilesHeldOpenTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(FilesHeldOpenTest, KeepsItsBytesAndTheErrorNamesIt) {
    Write("MOD05.mod", "played elsewhere");
    Hold("MOD05.mod", GetParam());
    const std::string error = ErrorOf("MOD05.mod");
    EXPECT_EQ(error.rfind("Cannot create file \"" + Full("MOD05.mod") + "\". ", 0), 0u) << error;
    EXPECT_EQ(Read("MOD05.mod"), "played elsewhere");
    EXPECT_EQ(Names(), std::vector<std::string>{"MOD05.mod"});
}

INSTANTIATE_TEST_SUITE_P(Sharing, FilesHeldOpenTest,
                         ::testing::Values(FILE_SHARE_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                         [](const auto& info) {
                             return info.param == FILE_SHARE_READ ? "ReadOnly" : "Everything";
                         });

// Two copies in one folder share the files: whichever leaves last removes them, and a file changed
// since it was written is nobody's to remove.
TEST_F(FilesOnWindowsTest, TheLastHolderRemovesTheFileAndAChangedFileStays) {
    const uint8_t bytes[] = {4, 5, 6};
    CreateFileWithBytes("MOD06.mod", bytes);
    // Another copy holds the file as this program does: open, sharing all, the far byte locked shared.
    HANDLE other = Hold("MOD06.mod", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    EXPECT_FALSE(DeleteFileA("MOD06.mod")); // the other copy still uses it
    EXPECT_EQ(Read("MOD06.mod"), std::string("\4\5\6"));
    UnlockFileEx(other, 0, 1, 0, &at);
    CreateFileWithBytes("MOD06.mod", bytes); // used as it is: the same bytes
    EXPECT_TRUE(DeleteFileA("MOD06.mod"));   // the last one out

    // Changed in place by its user (an editor that writes into the file): the user's now.
    CreateFileWithBytes("MOD09.mod", bytes);
    { std::fstream(fs::path("MOD09.mod"), std::ios::in | std::ios::out | std::ios::binary) << "X"; }
    EXPECT_FALSE(DeleteFileA("MOD09.mod"));
    EXPECT_EQ(Read("MOD09.mod"), std::string("X\5\6"));
}

TEST_F(FilesOnWindowsTest, DeletionRemovesTheFileOnceAndLeavesWhatItNeverHeld) {
    const uint8_t bytes[] = {7};
    CreateFileWithBytes("topaz.fon", bytes);
    EXPECT_TRUE(DeleteFileA("topaz.fon"));
    EXPECT_FALSE(DeleteFileA("topaz.fon")); // already gone
    Write("MOD07.mod", "\7");
    EXPECT_FALSE(DeleteFileA("MOD07.mod")); // same bytes, but never used by this run
    EXPECT_EQ(Read("MOD07.mod"), "\7");
    fs::create_directory("MOD08.mod");
    EXPECT_FALSE(DeleteFileA("MOD08.mod")); // a directory is never removed
    EXPECT_TRUE(fs::is_directory("MOD08.mod"));
}

TEST_F(FilesOnWindowsTest, FullNamesAreDriveRootedWithBackslashes) {
    const std::string full = ExpandFileName("topaz.fon");
    ASSERT_GE(full.size(), 3u);
    EXPECT_TRUE(isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':' && full[2] == '\\') << full;
    EXPECT_EQ(full.find('/'), std::string::npos) << full;
    EXPECT_EQ(full, Full("topaz.fon"));
    EXPECT_EQ(ExpandFileName("sub/../MOD01.xm"), Full("MOD01.xm"));
    EXPECT_EQ(ExpandFileName(".\\MOD10.mod"), Full("MOD10.mod"));
}

} // namespace
} // namespace qv
