// The real intro executable as a child process, and a watch on its working directory, so that
// tests can wait for what it does (files written, frames presented, its end) without sleeping.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

// Wait bounds: generous, since the sanitizer builds run the executable several times slower.
constexpr int IntroTimeoutMs = 60'000;

// The eleven files the intro writes, sorted.
const std::vector<std::string>& AssetFileNames();

// Watches a directory from construction on: nothing written after that is missed.
class TDirWatch {
  public:
    explicit TDirWatch(const std::filesystem::path& dir);
    ~TDirWatch();
    TDirWatch(const TDirWatch&) = delete;
    TDirWatch& operator=(const TDirWatch&) = delete;

    // Blocks until a file whose name matches has been closed after writing or moved into the
    // directory (or, with alsoExisting, already exists), at most timeoutMs. False on timeout.
    bool WaitFor(const std::function<bool(const std::string&)>& match, int timeoutMs,
                 bool alsoExisting = true);

  private:
    std::filesystem::path FDir;
    int FFd = -1;
};

// Frame n (from 1) saved by SDL's dummy video driver: "SDL_window<id>-<n, 8 digits>.bmp".
std::function<bool(const std::string&)> IsSavedFrame(int n);
bool IsSavedFrameName(const std::string& name);
// The names in a directory apart from the frames saved by the dummy video driver, sorted.
std::vector<std::string> FilesBesidesFrames(const std::filesystem::path& dir);
void RemoveSavedFrames(const std::filesystem::path& dir);

struct TIntroEnvironment {
    std::vector<std::string> Set;   // "NAME=value", over the test's own environment
    std::vector<std::string> Unset; // names removed from it
    std::vector<std::string> Args;  // the command line after the program's name
    // Limits of the child (resource, soft and hard value), as ulimit sets them.
    std::vector<std::pair<int, unsigned long>> Limits;
};

// The intro's run on SDL's dummy video and audio drivers, saving every presented frame into its
// working directory, unless the environment given says otherwise.
TIntroEnvironment DummyDrivers();

class TIntroProcess {
  public:
    TIntroProcess(const std::filesystem::path& workDir, const TIntroEnvironment& environment);
    ~TIntroProcess(); // a child still running is killed
    TIntroProcess(const TIntroProcess&) = delete;
    TIntroProcess& operator=(const TIntroProcess&) = delete;

    void Signal(int signal);
    pid_t Pid() const { return FPid; }
    // Reads the output until it holds text, at most timeoutMs. False on timeout or at its end.
    bool WaitForOutput(const std::string& text, int timeoutMs = IntroTimeoutMs);
    // Reads the output until the program has closed it and ends, at most timeoutMs, then reaps
    // it. False on timeout; the child is then killed.
    bool WaitForExit(int timeoutMs = IntroTimeoutMs);
    bool Exited() const { return FExited; }
    int ExitStatus() const { return FExitStatus; }        // -1 unless it exited by itself
    int TermSignal() const { return FTermSignal; }        // 0 unless a signal ended it
    const std::string& Output() const { return FOutput; } // standard output and error together

  private:
    // Reads what is there within timeoutMs, until stop says so or the output ends.
    void Read(int timeoutMs, const std::function<bool()>& stop);
    pid_t FPid = -1;
    int FOut = -1;
    bool FExited = false;
    int FExitStatus = -1, FTermSignal = 0;
    std::string FOutput;
};

} // namespace qv::test
