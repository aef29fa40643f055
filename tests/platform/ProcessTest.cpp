// Child programs as the capture tool's encoder uses them, on POSIX systems and on Windows: the
// arguments arrive exactly, the input pipe delivers every byte and then its end, the child inherits
// no other file or handle, its exit status comes back, and a child that stops reading shows as a
// failed write. Also the PATH search, the command-line quoting and the terminal check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "tests/platform/ProcessSystem.h"
#include "tools/common/Process.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fresh working directory for the test's life; the old one is restored and this one removed.
class TScratch {
  public:
    TScratch() : FOld(fs::current_path()) {
        std::random_device random;
        FPath =
            fs::temp_directory_path() / ("qv-process-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directory(FPath);
        fs::current_path(FPath);
    }
    ~TScratch() {
        fs::current_path(FOld);
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    const fs::path& Path() const { return FPath; }
    bool Empty() const { return fs::is_empty(FPath); }

  private:
    fs::path FOld, FPath;
};

// The probe is built beside the test program.
std::string Probe() {
    return test::ProgramBesideThis("process_probe");
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int RunProbe(const std::vector<std::string>& args) {
    TChildProcess child;
    EXPECT_TRUE(child.Start(args, TChildInput::Nothing)) << child.Error();
    return child.Wait();
}

// A child's own child ends when the child is killed outright: on Linux the system ends it with its
// parent, on Windows the job of the children does.
TEST(ChildProcess, AChildsChildEndsWhenTheChildIsKilled) {
    TScratch dir;
    TChildProcess parent;
    ASSERT_TRUE(parent.Start({Probe(), "parent", "child.txt"}, TChildInput::Nothing)) << parent.Error();
    std::string id;
    for (int i = 0; i < 3000 && id.empty(); ++i) {
        id = ReadAll("child.txt");
        if (id.empty()) parent.WaitFor(10);
    }
    ASSERT_FALSE(id.empty()) << "the probe started no child";
    const long child = std::stol(id);
    EXPECT_TRUE(test::ProcessRuns(child));
    parent.Kill();
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !test::ProcessRuns(child);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "the child's child " << child << " outlives it";
}

TEST(ChildProcess, ArgumentsArriveExactlyAsGiven) {
    TScratch dir;
    // What command-line splitting gets wrong: spaces, quotes, backslashes before quotes and at the
    // end (a folder path), empty arguments, and what a shell would expand.
    const std::vector<std::string> args = {"plain",
                                           "two words",
                                           "",
                                           "tab\there",
                                           "quote\"inside",
                                           "\"",
                                           "ends with a backslash\\",
                                           "C:\\Program Files\\ffmpeg\\",
                                           "a\\\\b",
                                           "a\\\"b",
                                           "a\\\\\"b\\\\",
                                           "frames\\frame-%06d.png",
                                           "it's $HOME; & | < >",
                                           "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"};
    std::vector<std::string> command{Probe(), "args", (dir.Path() / "report").string()};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(RunProbe(command), 0);
    std::string expected;
    for (const auto& a : args)
        expected.append(a).push_back('\0');
    EXPECT_EQ(ReadAll("report"), expected);
}

TEST(ChildProcess, InputPipeDeliversEveryByteThenItsEnd) {
    TScratch dir;
    std::vector<uint8_t> block(921600); // one 640x480 RGB frame
    uint64_t hash = 1469598103934665603ull;
    constexpr int Blocks = 5;
    TChildProcess child;
    ASSERT_TRUE(child.Start({Probe(), "input", (dir.Path() / "report").string()}, TChildInput::Pipe))
        << child.Error();
    for (int b = 0; b < Blocks; ++b) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(i * 7 + b + (i >> 11));
        for (const uint8_t c : block)
            hash = (hash ^ c) * 1099511628211ull;
        ASSERT_TRUE(child.WriteInput(block.data(), block.size())) << child.Error();
    }
    // The child reads until the end of its input: if it held the writing end itself, this would
    // never return.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadAll("report"), std::to_string(block.size() * Blocks) + " " + std::to_string(hash));
}

TEST(ChildProcess, NoInputIsAnEmptyInput) {
    TScratch dir;
    EXPECT_EQ(RunProbe({Probe(), "input", (dir.Path() / "report").string()}), 0);
    EXPECT_EQ(ReadAll("report"), "0 1469598103934665603");
}

TEST(ChildProcess, ExitStatusComesBack) {
    for (const int status : {0, 1, 3, 42, 255})
        EXPECT_EQ(RunProbe({Probe(), "exit", std::to_string(status)}), status);
}

TEST(ChildProcess, AChildThatStopsReadingIsAFailedWrite) {
    TChildProcess child;
    ASSERT_TRUE(child.Start({Probe(), "exit", "0"}, TChildInput::Pipe)) << child.Error();
    // Far more than any pipe holds: the writes fail once the child has gone, and this process
    // lives on (no SIGPIPE).
    const std::vector<uint8_t> block(1 << 20);
    bool failed = false;
    for (int i = 0; i < 256 && !failed; ++i)
        failed = !child.WriteInput(block.data(), block.size());
    EXPECT_TRUE(failed);
    EXPECT_NE(child.Error(), "");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(child.WriteInput(block.data(), 1)) << "the input is closed after the wait";
}

TEST(ChildProcess, AMissingProgramDoesNotStart) {
    TScratch dir;
    const std::string missing = (dir.Path() / "no-such-program").string();
    TChildProcess child;
    EXPECT_FALSE(child.Start({missing, "x"}, TChildInput::Pipe));
    EXPECT_NE(child.Error().find(missing), std::string::npos) << child.Error();
    EXPECT_FALSE(child.Started());
    EXPECT_EQ(child.Wait(), -1);
    EXPECT_TRUE(dir.Empty());
}

// An inheritable file of ours, open while the child starts: the child must not get it.
TEST(ChildProcess, InheritsNoOtherFile) {
    TScratch dir;
    const test::THeldFile held("held-by-the-parent");
    ASSERT_TRUE(held.IsOpen());
    EXPECT_EQ(RunProbe({Probe(), "handle", held.Value(), "held-by-the-parent"}), 0);
}

TEST(ChildProcess, WindowsCommandLineQuoting) {
    struct TCase {
        const char* Argument;
        const char* Quoted;
    };
    const TCase cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a\\b", "a\\b"},                   // backslashes alone are literal
        {"a\"b", "\"a\\\"b\""},             // a quote is escaped
        {"a\\\"b", "\"a\\\\\\\"b\""},       // and the backslashes before it doubled
        {"dir name\\", "\"dir name\\\\\""}, // as are those before the closing quote
        {"C:\\a b\\c\\\\", "\"C:\\a b\\c\\\\\\\\\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteWindowsArgument(c.Argument), c.Quoted) << c.Argument;
    EXPECT_EQ(QuoteWindowsArgument("plain", true), "\"plain\"");
}

TEST(ProgramSearch, FindsOnlyAnExecutableFile) {
    TScratch dir;
    const std::string here = dir.Path().string();
    const char sep = test::PathListSeparator;
    const std::string program = std::string("ffmpeg") + test::ProgramSuffix;
    fs::create_directories("a/" + program); // a folder of that name
    fs::create_directories("b");
    std::ofstream("b/ffmpeg") << "#!/bin/sh\n"; // not executable (on Windows: not an .exe)
    fs::create_directories("c");
    std::ofstream("c/" + program) << "#!/bin/sh\n";
    fs::permissions("c/" + program, fs::perms::owner_all);
    const std::string ab = here + "/a" + sep + here + "/b";
    EXPECT_EQ(FindProgramOnPath("ffmpeg", ab.c_str()), "");
    const std::string abc = ab + sep + here + "/c";
    const std::string found = FindProgramOnPath("ffmpeg", abc.c_str());
    EXPECT_EQ(fs::path(found), fs::path(here) / "c" / program);
    EXPECT_EQ(FindProgramOnPath("ffmpeg", nullptr), "");
    for (const auto& c : test::SystemSearchCases(here, abc))
        EXPECT_EQ(fs::path(FindProgramOnPath(c.Name.c_str(), c.PathList.c_str())),
                  fs::path(here) / "c" / program)
            << c.Name << " on " << c.PathList;
}

TEST(Terminal, FilesAndTheNullDeviceAreNoTerminal) {
    TScratch dir;
    for (const char* path : {"plain-file", test::NullDevice}) {
        std::FILE* f = std::fopen(path, "w");
        ASSERT_NE(f, nullptr) << path;
        EXPECT_FALSE(IsTerminal(f)) << path;
        EXPECT_FALSE(EnableTerminalEscapes(f)) << path;
        std::fclose(f);
    }
}

} // namespace
} // namespace qv
