// Asset file creation: replaced atomically, links replaced rather than followed, clear errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/toolkit/Files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Old = fs::current_path();
        Dir = fs::temp_directory_path() / ("qv-files-" + std::to_string(getpid()));
        fs::create_directories(Dir);
        fs::current_path(Dir);
    }
    void TearDown() override {
        fs::current_path(Old);
        fs::remove_all(Dir);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path Old, Dir;
};

TEST_F(FilesTest, CreatesAndReplacesWithExactlyTheBytesAndLeavesNoTemporaryFile) {
    const uint8_t first[] = {1, 2, 3}, second[] = {9};
    CreateFileWithBytes("a.bin", first);
    EXPECT_EQ(Read("a.bin"), std::string("\1\2\3"));
    CreateFileWithBytes("a.bin", second);
    EXPECT_EQ(Read("a.bin"), std::string("\x09"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, APlantedLinkIsReplacedAndItsTargetKept) {
    const fs::path target = Dir / "elsewhere.txt";
    { std::ofstream(target) << "keep"; }
    fs::create_symlink(target, "topaz.fon");
    const uint8_t bytes[] = {'F', 'O', 'N'};
    CreateFileWithBytes("topaz.fon", bytes);
    EXPECT_FALSE(fs::is_symlink("topaz.fon"));
    EXPECT_EQ(Read("topaz.fon"), "FON");
    EXPECT_EQ(Read(target), "keep");
    EXPECT_TRUE(DeleteFileA("topaz.fon"));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(DeleteFileA("topaz.fon")); // already gone: fails quietly
}

TEST_F(FilesTest, FailureNamesTheFullPathAndTheCause) {
    const uint8_t bytes[] = {0};
    try {
        CreateFileWithBytes("no-such-dir/x.fon", bytes);
        FAIL() << "no error raised";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + (Dir / "no-such-dir/x.fon").string() + "\". No such file or directory");
    }
}

} // namespace
} // namespace qv
