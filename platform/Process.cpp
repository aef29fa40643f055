// POSIX and Windows implementations of the child programs, the PATH search and terminal checks.
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// Runs one child program at a time per object, with its standard input fed from a pipe or taken
// from the null device. Start prepares what the child may inherit, launches it and records the
// process and our pipe end in the state. WriteInput then feeds the pipe and asks ShouldStop along
// the way. Both waits close the input first, so that the child sees its end, then collect the exit
// status and leave the object free for another Start. Each platform has its own state and methods;
// the constructor, destructor and plain getters at the end serve both.
extern char** environ;
#endif

namespace qv {

namespace fs = std::filesystem;

// Wraps one argument so that the usual Windows command line parsing gives it back unchanged. With
// always false, an argument without blanks or quotes passes as it is, but an empty one still
// becomes "" because it would otherwise vanish from the line.
std::string QuoteWindowsArgument(const std::string& argument, bool always) {
    if (!always && !argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string q = "\"";
    size_t backslashes = 0;
    // Backslashes are only counted until the next character shows what they mean. For a\"b the
    // count is 1 at the quote, so 2 * 1 + 1 = 3 backslashes go before it; for a\b the single one
    // is kept.
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there each one is doubled, and the
        // quote gets one of its own.
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\'); // before the closing quote
    return q + '"';
}

#ifdef _WIN32

namespace {

// The system's message for an error code, without the line break and full stop it usually ends
// with, so it fits after a colon. If the system has no text the buffer stays empty and the number
// is given instead.
std::string SystemText(DWORD error) {
    char buffer[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                   sizeof buffer, nullptr);
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(error) : s;
}

// Clears the caller's handle as well, so a second call on it does nothing. Both null and
// INVALID_HANDLE_VALUE count as not open, since the calls used here report failure in either way.
void CloseIfOpen(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
}

// An inheritable duplicate of one of our standard handles for the child, or the null device when
// we have none (a program without a console).
HANDLE InheritableStdHandle(DWORD which, DWORD nullAccess) {
    const HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA("NUL", nullAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

} // namespace

// A null Process means no child, and a null Input means there is nothing to write to. Start sets
// them, Wait clears both.
struct TChildProcess::TState {
    HANDLE Process = nullptr;
    DWORD Id = 0;
    HANDLE Input = nullptr; // our end of the pipe
    bool Stopped = false;
    std::string Error;
};

bool TChildProcess::Start(const std::vector<std::string>& args, TChildInput input,
                          const std::string& errorFile) {
    TState& s = *FState;
    s.Error.clear();
    s.Stopped = false;
    if (s.Process || args.empty()) {
        s.Error = s.Process ? "a child is already running" : "no program given";
        return false;
    }
    // Every handle the child gets is named in a list: it inherits those and nothing else, even
    // when another thread makes an inheritable handle meanwhile.
    HANDLE childInput = nullptr, ourInput = nullptr;
    HANDLE childOutput = InheritableStdHandle(STD_OUTPUT_HANDLE, GENERIC_WRITE);
    HANDLE childError = nullptr;
    if (errorFile.empty()) {
        childError = InheritableStdHandle(STD_ERROR_HANDLE, GENERIC_WRITE);
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        childError = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // The error text is taken before the handles are closed, as closing them could replace the
    // last error. Handles not opened yet are still null and are skipped, so this works from each
    // step of Start.
    auto fail = [&](const std::string& what) {
        s.Error = what + ": " + SystemText(GetLastError());
        CloseIfOpen(childInput);
        CloseIfOpen(ourInput);
        CloseIfOpen(childOutput);
        CloseIfOpen(childError);
        return false;
    };
    if (childOutput == INVALID_HANDLE_VALUE || childError == INVALID_HANDLE_VALUE)
        return fail("cannot pass the output on");
    if (input == TChildInput::Pipe) {
        // Neither end is inheritable when made; the child's end becomes so alone.
        if (!CreatePipe(&childInput, &ourInput, nullptr, 1 << 20)) return fail("cannot make a pipe");
        if (!SetHandleInformation(childInput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            return fail("cannot make a pipe");
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        childInput = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
        if (childInput == INVALID_HANDLE_VALUE) return fail("cannot open the null device");
    }

    // The attribute list keeps a pointer to this array rather than a copy, so the array has to
    // live until the list is deleted.
    HANDLE inherited[3] = {childInput, childOutput, childError};
    SIZE_T listSize = 0;
    // The first call has no buffer and is expected to fail; it only reports how many bytes the
    // list needs. The second call sets the list up in a buffer of that size.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listBytes(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return fail("cannot start a program");
    const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr);
    if (!listed) {
        DeleteProcThreadAttributeList(list);
        return fail("cannot start a program");
    }

    // Windows passes a program one string rather than an array, so each argument is quoted and
    // joined with a space. CreateProcessA also wants this string writable, hence data() on a
    // std::string of our own.
    std::string commandLine;
    for (const auto& a : args) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += QuoteWindowsArgument(a);
    }
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childError;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION started{};
    // A process group of its own: Windows then disables Ctrl+C in the child, so the console's
    // Ctrl+C reaches only us.
    const BOOL ok = CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                   &startup.StartupInfo, &started);
    // Saved at once, because deleting the list may change the last error; it is put back before
    // fail reads it.
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!ok) {
        SetLastError(error);
        return fail("cannot start '" + args[0] + "'");
    }
    CloseHandle(started.hThread);
    // The child has its own copies now. If we kept the reading end open, the pipe would still have
    // a reader after the child had gone, and our writes would block instead of failing.
    CloseIfOpen(childInput);
    CloseIfOpen(childOutput);
    CloseIfOpen(childError);
    s.Process = started.hProcess;
    s.Id = started.dwProcessId;
    s.Input = ourInput;
    return true;
}

// WriteFile blocks while the pipe is full, so the data goes out in pieces of at most 64 KiB and
// ShouldStop is asked before each. 200000 bytes take at least four writes: three of 65536 and one
// of 3392. After a failure part of the data may already have reached the child.
bool TChildProcess::WriteInput(const void* data, size_t size) {
    TState& s = *FState;
    if (!s.Input) {
        s.Error = "the program's input is closed";
        return false;
    }
    s.Stopped = false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        if (ShouldStop && ShouldStop()) {
            s.Stopped = true;
            s.Error = "stopped while writing";
            return false;
        }
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 16));
        DWORD written = 0;
        if (!WriteFile(s.Input, p, chunk, &written, nullptr) || written == 0) {
            s.Error = SystemText(GetLastError());
            return false;
        }
        p += written;
        size -= written;
    }
    return true;
}

void TChildProcess::CloseInput() {
    CloseIfOpen(FState->Input);
}

// Waits without a limit and without asking ShouldStop. The input is closed first, since a child
// that reads to the end of its input would otherwise never finish. Returns -1 when there is no
// child, when waiting fails or when the child crashed.
int TChildProcess::Wait() {
    TState& s = *FState;
    CloseInput();
    if (!s.Process) return -1;
    DWORD code = 0;
    int status = -1;
    if (WaitForSingleObject(s.Process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(s.Process, &code))
        // Codes from 0xC0000000 up are the system's for a crash (an access violation and such).
        status = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    CloseIfOpen(s.Process);
    return status;
}

// An empty result means the child still runs and stays ours, so the caller can wait again or call
// Kill. A negative timeout sets no limit, and 0 looks just once. Once the process has ended, Wait
// reads its code and closes the handle.
std::optional<int> TChildProcess::WaitFor(int timeoutMs) {
    TState& s = *FState;
    CloseInput();
    s.Stopped = false;
    if (!s.Process) return -1;
    const ULONGLONG start = GetTickCount64();
    while (true) {
        if (WaitForSingleObject(s.Process, 0) == WAIT_OBJECT_0) return Wait();
        if (ShouldStop && ShouldStop()) {
            s.Stopped = true;
            return std::nullopt;
        }
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeoutMs >= 0 && waited >= static_cast<ULONGLONG>(timeoutMs)) return std::nullopt;
        // Sleeps on the process itself, so the child's end cuts the pause short, while ShouldStop
        // is still asked about every 20 ms.
        WaitForSingleObject(s.Process, 20);
    }
}

// The event goes to a process group, whose number is the child's id because Start made it the
// leader of a new one. Ctrl+Break is used since Ctrl+C is disabled in such a group. The child may
// take its time, so a wait has to follow.
void TChildProcess::RequestStop() {
    if (FState->Process) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, FState->Id);
}

void TChildProcess::Kill() {
    if (!FState->Process) return;
    TerminateProcess(FState->Process, 1);
    // Ends the wait for the process and closes its handle, after which Started is false and Start
    // can be used again.
    Wait();
}

bool TChildProcess::Started() const {
    return FState->Process != nullptr;
}

std::string FindProgramOnPath(const std::string& name, const char* path) {
    if (!path || name.empty()) return {};
    const bool hasExtension = fs::path(name).has_extension();
    std::string_view rest(path);
    while (true) {
        const size_t semicolon = rest.find(';');
        std::string dir(rest.substr(0, semicolon));
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        if (!dir.empty()) {
            for (const char* extension : {"", ".exe"}) {
                // Exactly one of the two spellings is tried per folder: "tool" is looked up as
                // tool.exe only, and "tool.exe" only as given.
                if (hasExtension == (*extension != 0)) continue; // the name as given, or name.exe
                const std::string candidate = (fs::path(dir) / (name + extension)).string();
                std::error_code ec;
                if (fs::is_regular_file(candidate, ec)) return candidate;
            }
        }
        if (semicolon == std::string_view::npos) return {};
        rest.remove_prefix(semicolon + 1);
    }
}

std::string QuoteForShell(const std::string& argument) {
    return QuoteWindowsArgument(argument, true);
}

bool IsTerminal(std::FILE* stream) {
    // _isatty also says yes for the null device; a console is what takes a console mode.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Succeeds when the console already interprets escape sequences or can be switched to do so. A
// stream sent to a file or pipe has no console mode and gives false.
bool EnableTerminalEscapes(std::FILE* stream) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

#else

// Pid is above 0 just while a child is waiting to be collected, and Input is -1 when there is no
// pipe. The other methods rely on these two values to know what they may signal, write to or
// close.
struct TChildProcess::TState {
    pid_t Pid = -1;
    int Input = -1; // our end of the pipe
    bool Stopped = false;
    std::string Error;
};

namespace {

// The largest pipe the system allows, up to 1 MiB (Linux; elsewhere the pipe stays as it is).
void EnlargePipe([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
    // Tries 1 MiB, then 512, 256 and 128 KiB, and stops at the first size granted. 64 KiB is the
    // usual Linux default, so going lower would gain nothing.
    for (int bytes = 1 << 20; bytes > 65536; bytes /= 2)
        if (fcntl(fd, F_SETPIPE_SZ, bytes) >= 0) return;
#endif
}

} // namespace

bool TChildProcess::Start(const std::vector<std::string>& args, TChildInput input,
                          const std::string& errorFile) {
    TState& s = *FState;
    s.Error.clear();
    s.Stopped = false;
    if (s.Pid > 0 || args.empty()) {
        s.Error = s.Pid > 0 ? "a child is already running" : "no program given";
        return false;
    }
    int fds[2] = {-1, -1};
    if (input == TChildInput::Pipe) {
        // A reader that went away must show as a failed write, not end this process before it
        // cleans up.
        std::signal(SIGPIPE, SIG_IGN);
        // Both ends close on exec: the child gets the reading end only as its standard input.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            s.Error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        EnlargePipe(fds[1]);
        // Our end does not block: a write waits in poll, where ShouldStop is asked.
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    }
    // The pointers refer to the strings in args, which outlive the spawn call. The null at the end
    // marks where the array stops.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // These actions run in the child in the order they are added. The pipe's reading end must
    // become descriptor 0 before everything from 3 up is closed, and the copy made by dup2 does
    // not close on exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == TChildInput::Pipe)
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Files opened without close-on-exec (a FILE* of the capture, a library's) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Ignored signals stay ignored across exec, and we ignore SIGPIPE ourselves, so the child gets
    // the default action back for these three. The empty mask keeps it from starting with signals
    // blocked by our thread; otherwise RequestStop's SIGTERM might not get through.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // Group 0 means a new group numbered like the child. The terminal's Ctrl+C then reaches only
    // us, and Kill can address the child together with the programs it started in that group.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // The first argument is used as a path and PATH is not searched. The result is the error
    // number itself, so the message below comes from rc and not from errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the reading end closed, the child's end leaves the pipe without a reader
    // and a later write fails with EPIPE.
    if (fds[0] >= 0) close(fds[0]);
    if (rc != 0) {
        if (fds[1] >= 0) close(fds[1]);
        s.Error = "cannot start '" + args[0] + "': " + std::strerror(rc);
        return false;
    }
    s.Pid = pid;
    s.Input = fds[1];
    return true;
}

// Takes partial writes and goes on from where each one ended. ShouldStop is asked only when the
// pipe is full or a signal interrupts the write, so a child that reads fast enough is fed without
// a check.
bool TChildProcess::WriteInput(const void* data, size_t size) {
    TState& s = *FState;
    if (s.Input < 0) {
        s.Error = "the program's input is closed";
        return false;
    }
    s.Stopped = false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(s.Input, p, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (ShouldStop && ShouldStop()) {
                s.Stopped = true;
                s.Error = "stopped while writing";
                return false;
            }
            pollfd out{s.Input, POLLOUT, 0};
            // Waits for room in the pipe, but at most 100 ms, so that ShouldStop is asked again
            // even if the child reads nothing. If the reader goes away, poll returns early and the
            // next write reports it.
            poll(&out, 1, 100);
            continue;
        }
        if (n <= 0) {
            s.Error = std::strerror(n < 0 ? errno : EPIPE);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void TChildProcess::CloseInput() {
    if (FState->Input >= 0) close(FState->Input);
    // Forgetting the number matters: the system reuses descriptors, and a second close could hit
    // an unrelated file.
    FState->Input = -1;
}

int TChildProcess::Wait() {
    TState& s = *FState;
    CloseInput();
    if (s.Pid <= 0) return -1;
    int status = 0;
    pid_t rc;
    // A signal handled in this process can interrupt the wait, which says nothing about the child,
    // so it is repeated.
    while ((rc = waitpid(s.Pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Once collected, the system may give this number to another process, so it must not be
    // signalled or waited for again.
    s.Pid = -1;
    if (rc < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> TChildProcess::WaitFor(int timeoutMs) {
    TState& s = *FState;
    CloseInput();
    s.Stopped = false;
    if (s.Pid <= 0) return -1;
    int waited = 0;
    while (true) {
        int status = 0;
        // WNOHANG returns 0 while the child is still running. A failure other than an interruption
        // means there is no child left to collect, and it is reported as -1.
        const pid_t rc = waitpid(s.Pid, &status, WNOHANG);
        if (rc == s.Pid || (rc < 0 && errno != EINTR)) {
            s.Pid = -1;
            if (rc < 0) return -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ShouldStop && ShouldStop()) {
            s.Stopped = true;
            return std::nullopt;
        }
        if (timeoutMs >= 0 && waited >= timeoutMs) return std::nullopt;
        poll(nullptr, 0, 10);
        // Time is counted in pauses of 10 ms rather than read from a clock. A timeout of 25 is
        // checked at 0, 10, 20 and 30 and gives up at 30.
        waited += 10;
    }
}

// Only the child itself is asked, not its group, and it may clean up before it ends. It remains to
// be collected by a wait.
void TChildProcess::RequestStop() {
    if (FState->Pid > 0) kill(FState->Pid, SIGTERM);
}

void TChildProcess::Kill() {
    // This check is vital: with Pid at -1 the second kill below would send SIGKILL to every
    // process we are allowed to signal.
    if (FState->Pid <= 0) return;
    kill(-FState->Pid, SIGKILL); // the child leads its own process group
    kill(FState->Pid, SIGKILL);
    Wait();
}

bool TChildProcess::Started() const {
    return FState->Pid > 0;
}

std::string FindProgramOnPath(const std::string& name, const char* path) {
    if (!path || name.empty()) return {};
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = "."; // an empty entry is the current folder
        const std::string candidate = dir + "/" + name;
        std::error_code ec;
        // Folders can carry the execute permission too, so being a regular file is checked as
        // well. The error code overload makes an unreadable entry count as no match instead of
        // throwing.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// Nothing is special to the shell inside single quotes except the closing quote. Each one in the
// text therefore ends the quoting, adds an escaped quote and starts again: it's becomes 'it'\''s'.
std::string QuoteForShell(const std::string& argument) {
    std::string q = "'";
    for (const char c : argument)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

// Terminals here interpret escapes without being switched, so it is enough that the stream is one.
bool EnableTerminalEscapes(std::FILE* stream) {
    return IsTerminal(stream);
}

#endif

TChildProcess::TChildProcess() : FState(std::make_unique<TState>()) {}

// Blocks until a child still running has ended, however long that takes. A caller who cannot wait
// has to call Kill first; with no child left this returns at once.
TChildProcess::~TChildProcess() {
    Wait();
}

// Tells an empty result of WaitFor caused by ShouldStop from one caused by the timeout. Start and
// WaitFor reset it.
bool TChildProcess::Stopped() const {
    return FState->Stopped;
}

// The text of the latest failure in Start or WriteInput. Only Start clears it, so it can be read
// after the child has been waited for.
std::string TChildProcess::Error() const {
    return FState->Error;
}

} // namespace qv
