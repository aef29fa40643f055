// Helpers of the capture tests: a frame sink that records hashes, a strict WAV reader, a PNG reader
// (libpng, independent of the capture's own writer) and the tool run as a child process.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/capture/FrameSinks.h"

namespace qv::test {

// 64-bit FNV-1a over the bytes, eight at a time.
uint64_t HashBytes(const uint8_t* data, size_t size);

// Records every frame's hash and picture number; keeps the pixels of the frames asked for.
class TRecordingSink final : public IFrameSink {
  public:
    std::set<uint64_t> Keep;
    std::vector<uint64_t> Hashes, Pictures;
    std::map<uint64_t, std::vector<uint8_t>> Kept;
    int32_t Width = 0, Height = 0;
    bool InOrder = true; // every frame came with the next index

    bool Write(const TRgbFrame& frame) override;
    bool Close() override { return true; }
    std::string Error() const override { return {}; }
};

// A 16-bit stereo 44.1 kHz PCM wave whose sizes agree with the file: its samples, or nothing.
struct TWave {
    std::vector<int16_t> Samples; // interleaved stereo
    uint64_t Frames() const { return Samples.size() / 2; }
};
std::optional<TWave> ReadWave(const std::string& path, std::string* why = nullptr);

struct TPng {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
};
std::optional<TPng> ReadPng(const std::string& path);

std::vector<uint8_t> ReadFileBytes(const std::string& path);

struct TToolRun {
    int ExitCode = -1; // -1: did not exit normally
    std::string Out, Err;
};
// Runs the capture tool in the current directory with the arguments; PATH is replaced when given.
// Standard output and error are collected in files outside the working directory.
TToolRun RunTool(const std::vector<std::string>& args, const std::optional<std::string>& path = std::nullopt);

// The tool running as a child, for tests that act on it while it runs: signals, deadlines.
class TToolProcess {
  public:
    // Starts the tool (or, with `program`, that program) with the arguments in the current
    // directory; PATH replaced when given, and more variables added.
    TToolProcess(const std::vector<std::string>& args, const std::optional<std::string>& path = std::nullopt,
                 const std::vector<std::string>& extraEnv = {}, const std::string& program = {});
    ~TToolProcess(); // kills it when still running
    bool Started() const { return FPid > 0; }
    int Pid() const { return FPid; }
    void Signal(int signal) const;
    // Polls for the end for up to `seconds`: true when it ended. Exit code and output then set.
    bool WaitFor(double seconds);
    int ExitCode() const { return FExitCode; } // -1: killed by a signal or still running
    const std::string& Err() const { return FErr; }
    const std::string& Out() const { return FOut; }

  private:
    int FPid = -1;
    int FExitCode = -1;
    std::string FOutPath, FErrPath, FOut, FErr;
};

// Every entry under root (hidden ones too) with its kind and, for files, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root);

// The processes alive (ended ones waiting to be reaped do not count) whose environment holds
// `marker` ("NAME=VALUE"): a run's every process, its children and theirs.
std::vector<int> LiveProcessesMarked(const std::string& marker);

// True while the process runs (one that has ended and waits to be reaped does not).
bool ProcessAlive(int pid);

// Runs a shell command line, returning its standard output; exit status into *status.
std::string RunShell(const std::string& command, int* status = nullptr);

// Lines of the text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace qv::test
