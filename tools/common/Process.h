// Child programs (started with their standard input from a pipe this process writes, or from
// nothing, and waited for), the search for a program on the PATH, and terminal checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class TChildInput {
    Nothing, // the null device: the child reads the end of its input at once
    Pipe,    // a pipe that WriteInput fills and CloseInput ends
};

// What becomes of a child when this process ends before it (killed, crashed), from the moment it
// is started on: on Linux the system sends it a signal then, and a child that finds its parent gone
// already before it runs ends at once. On Windows every child ends with us, through a job object
// that ends them all when its last handle (ours) closes.
enum class TOrphanEnd {
    Killed, // ended at once (SIGKILL)
    Asked,  // asked to stop (SIGTERM): for a child of ours that cleans up after itself
};

// One child program. All the children of this process share one process group, not ours (see
// KeepChildrenInOwnGroup), so a Ctrl+C typed in the terminal reaches only this process, which
// then ends their input and lets them finish, and EndAllChildren ends them and theirs at once.
// Its standard output and error are this process's. It inherits nothing else: no other file or
// handle of ours, in particular not the pipe's writing end, so it sees the end of its input once
// we close it. On POSIX systems the child starts with default signal handling and no blocked
// signals, and a child that stops reading shows as a failed write, never as SIGPIPE. The input
// pipe is as large as the system lets it be, up to 1 MiB, so that a child that reads in big
// blocks is kept busy.
class TChildProcess {
  public:
    TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess(); // ends the input and waits for a child still running

    // Asked at least every tenth of a second while WriteInput or WaitFor waits for the child; when
    // it says true the call gives up and Stopped() is true. (On Windows a write that the child does
    // not take is not interrupted: there it is asked between blocks of 64 KiB.)
    std::function<bool()> ShouldStop;
    // Set before Start: what the child gets when this process ends first.
    TOrphanEnd WhenOrphaned = TOrphanEnd::Killed;

    // Starts args[0], the program's path (no search), with args[1...]. False when it cannot be
    // started; Error() says why. With errorFile, the child's standard error goes to that file
    // (created or emptied) instead of ours.
    bool Start(const std::vector<std::string>& args, TChildInput input, const std::string& errorFile = {});
    // Writes every byte into the child's input pipe. False when the child has stopped reading
    // (it ended or closed its input), there is no pipe, or ShouldStop said so; Error() says why.
    bool WriteInput(const void* data, size_t size);
    // Closes the input pipe: the child reads the end of its input.
    void CloseInput();
    // Closes the input and waits for the child to end. Its exit status (0 to 255 on POSIX systems,
    // the exit code on Windows), or -1 when it was ended by a signal or a crash, or never started.
    int Wait();
    // As Wait, for at most timeoutMs (negative: no limit) and only while ShouldStop says false:
    // nothing when the child is still running then.
    std::optional<int> WaitFor(int timeoutMs);
    // Asks the child to end: SIGTERM on POSIX systems, a Ctrl+Break event on Windows.
    void RequestStop();
    // Ends the child at once (SIGKILL; TerminateProcess on Windows) and waits for it.
    void Kill();
    bool Started() const;
    // The child's process id while it runs, else 0.
    long Id() const;
    // The signal that ended the child last waited for; 0 when it exited (and on Windows).
    int EndSignal() const;
    // Bytes the child has taken from its input pipe since it started.
    uint64_t BytesTaken() const;
    // The processor time the running child has used, in milliseconds; 0 when the system does not
    // tell.
    uint64_t ProcessorMs() const;
    // True when the last WriteInput or WaitFor gave up because ShouldStop said so.
    bool Stopped() const;
    // Why the last call failed, as the system says it; empty when nothing failed.
    std::string Error() const;

  private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// A named pipe that a child opens as a file and reads to its end: what is written goes straight
// to the reader, nothing is stored. POSIX systems only; elsewhere Make is false.
class TNamedPipe {
  public:
    TNamedPipe() = default;
    TNamedPipe(const TNamedPipe&) = delete;
    TNamedPipe& operator=(const TNamedPipe&) = delete;
    ~TNamedPipe(); // closes the writing end

    // Creates the pipe at path (which must not exist).
    bool Make(const std::string& path);
    // Waits for a reader to open it, asking shouldStop every hundredth of a second meanwhile
    // (true: give up), then opens the writing end.
    bool Open(const std::function<bool()>& shouldStop);
    // Writes every byte; false when the reader has gone, or when shouldStop (asked at least every
    // tenth of a second while the reader takes nothing) says true.
    bool Write(const void* data, size_t size, const std::function<bool()>& shouldStop = {});
    // Closes the writing end: the reader sees the end of the file.
    void Close();

  private:
    std::string FPath;
    int FFd = -1;
};

// For a process that is itself the child of another in that other's group of children: its own
// children then stay in the group it is in (its parent's EndAllChildren ends them too) and
// EndAllChildren ends only its own. Call it before the first child is started.
void KeepChildrenInOwnGroup();
// Ends every child of this process and every child of theirs at once (SIGKILL to their group; on
// Windows the job is ended), without waiting for them. For the way out of a failure: a child
// object whose child was ended this way still waits for it.
void EndAllChildren();
// The process group of this process's children, 0 while it has none (and on Windows).
long ChildGroup();

// The first executable file named `name` in the folders of `path` (the PATH variable's value:
// folders separated by ':' on POSIX systems, by ';' on Windows, where a name without an extension
// is looked for as name.exe), or "" when there is none or path is null.
std::string FindProgramOnPath(const std::string& name, const char* path);

// The argument as the platform's shell reads it back as one word, always quoted: between single
// quotes on POSIX systems; between double quotes on Windows, by the rules that Windows programs
// split their command line with (backslashes before a quote doubled, the quote escaped).
std::string QuoteForShell(const std::string& argument);

// One argument of a Windows command line, by the rules Windows programs split it with; quoted only
// when it must be (empty, or holding a space, tab, newline or quote) unless `always`.
std::string QuoteWindowsArgument(const std::string& argument, bool always = false);

// True when the stream is a terminal (on Windows: a console, not the null device or a file).
bool IsTerminal(std::FILE* stream);
// Makes the terminal of the stream interpret the VT escape sequences a progress line uses
// (Windows consoles need it switched on). True when it does.
bool EnableTerminalEscapes(std::FILE* stream);

} // namespace qv
