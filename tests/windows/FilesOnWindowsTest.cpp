// The asset files on Windows: replaced through a rename, never half written, with the full Windows
// path and the system's own words in the error, and deletion as Windows allows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolkit/Files.h"
#include "platform/win32/Files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FilesOnWindowsTest : public ::testing::Test {
  public:
    void SetUp() override {
        Old = fs::current_path();
        Dir = fs::temp_directory_path() / ("qv-files-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        fs::current_path(Dir);
    }
    void TearDown() override {
        for (HANDLE h : Open)
            CloseHandle(h);
        fs::current_path(Old);
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(Dir, ec))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(Dir, ec);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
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

    fs::path Old, Dir;
    std::vector<HANDLE> Open;
};

// What was under the name before the write, and the bytes it must hold afterwards.
struct TReplaceCase {
    const char* Label;
    void (*Plant)(FilesOnWindowsTest& test, const char* name);
    friend void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.Label; }
};

class FilesReplaceTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<TReplaceCase> {};

TEST_P(FilesReplaceTest, TheNameEndsWithExactlyTheNewBytesAndNothingElseIsLeft) {
    const TReplaceCase& c = GetParam();
    c.Plant(*this, "MOD03.mod");
    const uint8_t bytes[] = {'M', 0, 'K', '\r', '\n', 0x1A};
    CreateFileWithBytes("MOD03.mod", bytes);
    EXPECT_EQ(Read("MOD03.mod"), std::string("M\0K\r\n\x1A", 6)); // binary: no text-mode translation
    EXPECT_EQ(Names(), std::vector<std::string>{"MOD03.mod"});
    // Written as a plain file: nothing keeps the program from deleting it at exit.
    EXPECT_EQ(GetFileAttributesA("MOD03.mod") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY), 0u);
    EXPECT_TRUE(DeleteFileA("MOD03.mod"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesReplaceTest,
                         ::testing::Values(TReplaceCase{"nothing", [](FilesOnWindowsTest&, const char*) {}},
                                           TReplaceCase{"a longer file left by a killed run",
                                                        [](FilesOnWindowsTest&, const char* n) {
                                                            FilesOnWindowsTest::Write(n,
                                                                                      std::string(5000, 'x'));
                                                        }},
                                           TReplaceCase{"a read-only file",
                                                        [](FilesOnWindowsTest&, const char* n) {
                                                            FilesOnWindowsTest::Write(n, "old");
                                                            SetFileAttributesA(n, FILE_ATTRIBUTE_READONLY);
                                                        }}),

                         [](const auto& info) {
                             std::string s = info.param.Label;
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

// A name that cannot be replaced: the error, the system's cause, and nothing left behind.
struct TFailCase {
    const char* Label;
    std::string Name;
    void (*Plant)();
    std::string Cause;
    friend void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.Label; }
};

class FilesFailureTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(FilesFailureTest, NamesTheFullWindowsPathAndTheCauseAndLeavesNoTemporaryFile) {
    const TFailCase& c = GetParam();
    c.Plant();
    const std::vector<std::string> before = Names();
    const std::string error = ErrorOf(c.Name);
    EXPECT_EQ(error, "Cannot create file \"" + Full(c.Name) + "\". " + c.Cause);
    EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesFailureTest,
    ::testing::Values(TFailCase{"a directory in the way", "topaz.fon",
                                [] { fs::create_directories("topaz.fon/in-the-way"); }, "Access denied"},
                      TFailCase{"a missing directory", "no-such-dir\\x.fon", [] {}, "Path not found"},
                      TFailCase{"forward slashes become backslashes", "no-such-dir/x.fon", [] {},
                                "Path not found"}),
    [](const auto& info) {
        std::string s = info.param.Label;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// A file another program holds open cannot be replaced on Windows, whatever it shares: the
// error says so, the file keeps its bytes and no temporary file is left.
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

// Before renaming over a read-only file the replacement takes the flag off, but only where that
// touches nothing else: the flag belongs to the file, not to the name, so a file that also has
// another name (a hard link) keeps it, and so do directories. (Wine renames over read-only files
// as POSIX does, so there the rename itself never needs this.)
struct TReadOnlyCase {
    const char* Label;
    void (*Plant)();
    bool Cleared;
    friend void PrintTo(const TReadOnlyCase& c, std::ostream* os) { *os << c.Label; }
};

class FilesReadOnlyTest : public FilesOnWindowsTest, public ::testing::WithParamInterface<TReadOnlyCase> {};

TEST_P(FilesReadOnlyTest, TheFlagComesOffOnlyAPlainFileWithOneName) {
    const TReadOnlyCase& c = GetParam();
    c.Plant();
    const DWORD attributes = GetFileAttributesA("MOD04.mod");
    unsigned long before = 0;
    EXPECT_EQ(ClearReadOnlyOfPlainFile("MOD04.mod", before), c.Cleared);
    if (c.Cleared) {
        EXPECT_EQ(before, attributes);
        EXPECT_EQ(GetFileAttributesA("MOD04.mod") & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_EQ(Read("MOD04.mod"), "someone else's");
    } else {
        EXPECT_EQ(GetFileAttributesA("MOD04.mod"), attributes);
    }
    if (fs::exists("kept.mod")) {
        EXPECT_NE(GetFileAttributesA("kept.mod") & FILE_ATTRIBUTE_READONLY, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesReadOnlyTest,
    ::testing::Values(TReadOnlyCase{"a read-only file",
                                    [] {
                                        FilesOnWindowsTest::Write("MOD04.mod", "someone else's");
                                        SetFileAttributesA("MOD04.mod", FILE_ATTRIBUTE_READONLY);
                                    },
                                    true},
                      TReadOnlyCase{"a read-only file with a second name",
                                    [] {
                                        FilesOnWindowsTest::Write("kept.mod", "someone else's");
                                        SetFileAttributesA("kept.mod", FILE_ATTRIBUTE_READONLY);
                                        EXPECT_TRUE(CreateHardLinkA("MOD04.mod", "kept.mod", nullptr));
                                    },
                                    false},
                      TReadOnlyCase{"a writable file",
                                    [] { FilesOnWindowsTest::Write("MOD04.mod", "someone else's"); }, false},
                      TReadOnlyCase{"a read-only directory",
                                    [] {
                                        fs::create_directory("MOD04.mod");
                                        SetFileAttributesA("MOD04.mod", FILE_ATTRIBUTE_READONLY);
                                    },
                                    false},
                      TReadOnlyCase{"nothing", [] {}, false}),
    [](const auto& info) {
        std::string s = info.param.Label;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST_F(FilesOnWindowsTest, DeletionRemovesTheFileOnceAndFailsQuietlyWhenItCannot) {
    const uint8_t bytes[] = {7};
    CreateFileWithBytes("topaz.fon", bytes);
    EXPECT_TRUE(DeleteFileA("topaz.fon"));
    EXPECT_FALSE(DeleteFileA("topaz.fon")); // already gone
    Write("MOD07.mod", "in use");
    Hold("MOD07.mod", FILE_SHARE_READ);
    EXPECT_FALSE(DeleteFileA("MOD07.mod")); // open without delete sharing: Windows refuses
    EXPECT_EQ(Read("MOD07.mod"), "in use");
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
