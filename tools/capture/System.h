// What the capture asks of the operating system: its own executable, to start its workers, the
// calendar date in UTC, the quit signals with the number of the one that came, the check that a
// worker's parent is still there, and the guard that cleans up after a capture that was killed.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace qv {

// The path of the running executable; argv0 when the system does not tell.
std::string OwnExecutable(const char* argv0);
// t as a UTC calendar time.
std::tm UtcTime(std::time_t t);
// How many processors the calling thread may run on (its affinity, as `taskset` sets it), at least
// 1; all the machine has when the system does not tell.
unsigned UsableProcessors();

// The quit signals' handlers as the intro has them, installed before anything else is done (in
// particular before the first child is started), remembering which signal came.
void InstallCaptureQuitSignals();
// The exit status after a quit: 128 + the signal's number (130 for Ctrl+C, 143 for SIGTERM, 129
// for SIGHUP); 130 when no signal is known (a console's Ctrl+C on Windows).
int QuitExitStatus();

// A copy of this process that goes on from the call with all of its memory (a worker's show as far
// as it has come): the copy's id here, 0 in the copy, -1 when none could be made. Systems that make
// no such copies (Windows) always give -1, and say so in ForksProcesses.
bool ForksProcesses();
long ForkProcess();
// True when no other thread of this process runs, so that a copy holds all of its state and no
// lock another thread had taken. False where the system does not tell.
bool OnlyThread();
// The end of a child made by ForkProcess, nothing while it runs (it is only looked at, not waited
// for): its exit status, or the signal that ended it.
struct TForkedEnd {
    int Status = 0;
    int Signal = 0; // 0: it exited
};
std::optional<TForkedEnd> ForkedChildEnd(long pid);
// Asks a child made by ForkProcess to stop (the quit signal SIGTERM).
void StopForkedChild(long pid);
// Ends the process at once with status: nothing of the copied memory is flushed or destroyed.
[[noreturn]] void ExitAtOnce(int status);

// Remembers this process's parent (call once at the start); true from then on once that parent
// has ended and this process was left alone.
void RememberParent();
bool ParentGone();

// A process that watches the capture and, should the capture end without saying it is done (killed
// by SIGKILL, a crash), ends every child of the capture and removes the paths it was given. On
// systems without one (Windows, where the children's job ends them with the capture) every call
// does nothing.
class TLeftoverGuard {
  public:
    TLeftoverGuard() = default;
    TLeftoverGuard(const TLeftoverGuard&) = delete;
    TLeftoverGuard& operator=(const TLeftoverGuard&) = delete;
    ~TLeftoverGuard(); // Done()

    // Starts the guard; false when it cannot be started (the capture then goes on without it).
    bool Start();
    // A file or folder of the capture's own, to be removed should the capture be killed.
    void Remove(const std::string& path);
    // Also the files in `folder` named prefix, 16 hexadecimal digits, suffix (temporary files) that
    // are not there yet.
    void RemoveLike(const std::string& folder, const std::string& prefix, const std::string& suffix);
    // No longer to be removed (a file the capture keeps).
    void Keep(const std::string& path);
    // The process group of the capture's children as it is now (ChildGroup()).
    void Children(long group);
    // The capture has cleaned up itself: the guard ends, and is waited for.
    void Done();

  private:
    void Say(const std::string& line);
    long FPid = 0;
    int FPipe = -1;
};

} // namespace qv
