// A PulseAudio daemon of the test's own (a null sink, in a runtime folder of its own, no other
// client's), a recorder of that sink's monitor that knows when each recorded sample left the sink,
// and the loopback of a click that shows what the server itself adds.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace qv::test {

// The rate everything here runs at: the rate the intro asks of its output, so the server resamples
// nothing.
constexpr int SinkRate = 44100;
constexpr const char* SinkName = "qvsink";

// Nanoseconds of CLOCK_BOOTTIME, the clock the intro's timing trace counts on.
int64_t BootNs();

// The tools the server tests need, or an empty string: what is missing, for the skip message.
std::string MissingServerTools();

class TPulseServer {
  public:
    // The daemon's runtime, state and home folders go under dir; nothing is started yet.
    explicit TPulseServer(const std::filesystem::path& dir);
    ~TPulseServer(); // a running daemon is stopped
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // Starts the daemon and waits until it takes clients (at most timeoutMs). False on failure.
    bool Start(int timeoutMs = 20'000);
    // Ends the daemon (SIGTERM, or SIGKILL for a crash) and reaps it.
    void Stop(int signal = 15);
    bool Running() const { return FPid > 0; }
    // "unix:<socket>": for PULSE_SERVER, valid before the daemon runs too.
    std::string Address() const;
    // What a client needs in its environment to reach this daemon and no other (and never to start
    // one of its own).
    std::vector<std::string> ClientEnvironment() const;
    // A pactl command's standard output against this daemon ("list sink-inputs"), empty on failure.
    std::string Pactl(const std::string& arguments) const;
    const std::string& Log() const { return FLogText; }

  private:
    std::filesystem::path FDir;
    pid_t FPid = -1;
    std::string FLogText;
};

// Records the sink's monitor, mono float at SinkRate, on a thread of its own.
class TMonitorRecorder {
  public:
    explicit TMonitorRecorder(const TPulseServer& server);
    ~TMonitorRecorder();
    TMonitorRecorder(const TMonitorRecorder&) = delete;
    TMonitorRecorder& operator=(const TMonitorRecorder&) = delete;

    // Connects and starts recording; waits for the first block (at most timeoutMs).
    bool Start(int timeoutMs = 10'000);
    void Stop();
    // Blocks until the recording reaches the boot-clock time ns, at most timeoutMs; false on
    // timeout or when the recording ended (the server went away).
    bool WaitUntilCovered(int64_t ns, int timeoutMs) const;
    // The samples so far and the boot-clock time of sample 0.
    std::vector<float> Samples() const;
    int64_t StartNs() const;
    // The boot-clock time of sample i, and the sample at time ns (may lie outside the recording).
    int64_t TimeOf(double sample) const;
    double SampleAt(int64_t ns) const;
    bool Ended() const { return FEnded.load(); }

  private:
    void Run();
    int64_t StartNsLocked() const;
    std::string FAddress;
    std::thread FThread;
    std::atomic<bool> FStop{false}, FEnded{false};
    mutable std::mutex FLock;
    std::vector<float> FSamples;
    std::vector<int64_t> FStartEstimates; // the time of sample 0 by each block
    void* FStream = nullptr;
};

// A click written into a stream with the smallest buffer the server grants, on a server whose
// monitor is being recorded: milliseconds from the write of the click to its arrival at the sink's
// monitor, or a negative value when it was not heard.
double ClickLoopbackMs(const TPulseServer& server, const TMonitorRecorder& recorder);

// Milliseconds of user and system CPU time the process has used so far, -1 when it is gone.
double CpuMs(pid_t pid);

// The boot-clock time (ns) at which the process started, as the kernel records it (in clock
// ticks, the same record the intro's timing trace counts from), -1 when it is gone.
int64_t ProcessStartNs(pid_t pid);

} // namespace qv::test
