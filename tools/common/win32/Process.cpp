// Child programs, the PATH search and terminal checks on Windows.
#include "tools/common/Process.h"
#include "tools/common/win32/ChildState.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Starts child programs with CreateProcessA, feeds them through a pipe and collects their exit
// codes. Start gathers three inheritable handles for the child and keeps only the process handle,
// its id and the pipe's writing end. Wait closes the input, reads the exit code and releases the
// process handle, and WaitFor and Kill finish through it. Failure messages take the system's text,
// stripped of its final full stop and line break so that it fits inside a sentence, or the bare
// error number when there is no text.
std::string SystemText(DWORD error) {
    char buffer[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                   sizeof buffer, nullptr);
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(error) : s;
}

// Both values that stand for no handle are accepted, since CreateFileA fails with
// INVALID_HANDLE_VALUE and other calls leave null. The handle is reset to null, so closing it a
// second time does nothing.
void CloseIfOpen(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
}

// An inheritable duplicate of one of our standard handles for the child, or the null device when
// we have none (a program without a console).
HANDLE InheritableStdHandle(DWORD which, DWORD nullAccess) {
    // The copy is made inheritable and our own handle is left as it was. The caller owns the
    // result and must close it. If even the null device can't be opened, the result is
    // INVALID_HANDLE_VALUE, which Start tests for.
    const HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA("NUL", nullAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

// Every child of ours is in one job, which ends them all (and theirs, who are in it too) when its
// last handle closes: ours, however this process ends. None while our children stay in the job we
// are in ourselves.
struct TJob {
    std::mutex Lock;
    HANDLE Handle = nullptr;
    bool Inherit = false;
};

TJob& Job() {
    static TJob job;
    return job;
}

// The job for a new child: made the first time; nothing when our children share our own.
HANDLE ChildJob() {
    TJob& j = Job();
    std::lock_guard lock(j.Lock);
    if (j.Inherit || j.Handle) return j.Handle;
    j.Handle = CreateJobObjectA(nullptr, nullptr);
    if (!j.Handle) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(j.Handle, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return j.Handle;
}

} // namespace

void KeepChildrenInOwnGroup() {
    TJob& j = Job();
    std::lock_guard lock(j.Lock);
    j.Inherit = true;
}

void EndAllChildren() {
    TJob& j = Job();
    std::lock_guard lock(j.Lock);
    if (j.Handle) TerminateJobObject(j.Handle, 1);
}

long ChildGroup() {
    return 0;
}

bool TChildProcess::Start(const std::vector<std::string>& args, TChildInput input,
                          const std::string& errorFile) {
    TState& s = *FState;
    if (!s.BeginStart(s.Process, args)) return false;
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

    HANDLE inherited[3] = {childInput, childOutput, childError};
    SIZE_T listSize = 0;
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
    // It starts suspended, and runs once it is in the job: it cannot start a child of its own
    // outside it meanwhile.
    const HANDLE job = ChildJob();
    const BOOL ok = CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
                                   nullptr, nullptr, &startup.StartupInfo, &started);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!ok) {
        SetLastError(error);
        return fail("cannot start '" + args[0] + "'");
    }
    if (job && !AssignProcessToJobObject(job, started.hProcess)) {
        const DWORD assignError = GetLastError();
        TerminateProcess(started.hProcess, 1);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        SetLastError(assignError);
        return fail("cannot start '" + args[0] + "' in the job of the children");
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    CloseIfOpen(childInput);
    CloseIfOpen(childOutput);
    CloseIfOpen(childError);
    s.Process = started.hProcess;
    s.Id = started.dwProcessId;
    s.Input = ourInput;
    return true;
}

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
        s.Taken += written;
    }
    return true;
}

void TChildProcess::CloseInput() {
    CloseIfOpen(FState->Input);
}

int TChildProcess::Wait() {
    TState& s = *FState;
    // The child may be reading until its input ends, so waiting with the pipe still open could
    // last for ever.
    CloseInput();
    if (!s.Process) return -1;
    DWORD code = 0;
    // Stays -1 when the wait or the reading of the exit code fails.
    int status = -1;
    if (WaitForSingleObject(s.Process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(s.Process, &code))
        // Codes from 0xC0000000 up are the system's for a crash (an access violation and such).
        status = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    // From here on Started is false, and Start can be used again.
    CloseIfOpen(s.Process);
    return status;
}

std::optional<int> TChildProcess::WaitFor(int timeoutMs) {
    TState& s = *FState;
    CloseInput();
    s.Stopped = false;
    if (!s.Process) return -1;
    // Elapsed time is read from the system's tick count, so time spent in ShouldStop counts
    // towards the limit too.
    const ULONGLONG start = GetTickCount64();
    while (true) {
        // A wait of 0 ms only tests whether the child has ended. Wait then returns at once with
        // the exit code and releases the handle.
        if (WaitForSingleObject(s.Process, 0) == WAIT_OBJECT_0) return Wait();
        if (ShouldStop && ShouldStop()) {
            s.Stopped = true;
            return std::nullopt;
        }
        const ULONGLONG waited = GetTickCount64() - start;
        // The sign is tested before the cast: a negative timeout, meaning no limit, would
        // otherwise turn into a huge number. The child is left running and can be waited for
        // again.
        if (timeoutMs >= 0 && waited >= static_cast<ULONGLONG>(timeoutMs)) return std::nullopt;
        // Waiting on the process instead of sleeping ends the pause as soon as the child does;
        // otherwise ShouldStop is asked again after about 20 ms.
        WaitForSingleObject(s.Process, 20);
    }
}

void TChildProcess::RequestStop() {
    // Ctrl+Break is used because Ctrl+C is disabled in a new process group. The child was started
    // as the root of its group, so its process id is also the group's id.
    if (FState->Process) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, FState->Id);
}

void TChildProcess::Kill() {
    if (!FState->Process) return;
    // TerminateProcess only starts the ending and returns, so Wait follows to see it through and
    // release the handle. The 1 becomes the child's exit code.
    TerminateProcess(FState->Process, 1);
    Wait();
}

bool TChildProcess::Started() const {
    return FState->Process != nullptr;
}

uint64_t TChildProcess::ProcessorMs() const {
    FILETIME created, ended, kernel, user;
    if (!FState->Process || !GetProcessTimes(FState->Process, &created, &ended, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10000; // 100 ns ticks
}

long TChildProcess::Id() const {
    return FState->Process ? static_cast<long>(FState->Id) : 0;
}

// Named pipes on Windows live apart from the files (\\\\.\\pipe\\), with a server and its clients;
// the capture does without them there.
TNamedPipe::~TNamedPipe() = default;
bool TNamedPipe::Make(const std::string&) {
    return false;
}
bool TNamedPipe::Open(const std::function<bool()>&) {
    return false;
}
bool TNamedPipe::Write(const void*, size_t, const std::function<bool()>&) {
    return false;
}
void TNamedPipe::Close() {}

std::string FindProgramOnPath(const std::string& name, const char* path) {
    if (!path || name.empty()) return {};
    const bool hasExtension = fs::path(name).has_extension();
    std::string_view rest(path);
    while (true) {
        const size_t semicolon = rest.find(';');
        std::string dir(rest.substr(0, semicolon));
        // Entries on a Windows PATH may stand in double quotes, which aren't part of the folder's
        // name.
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        // An empty entry is passed over here, whereas the POSIX search takes it as the current
        // folder.
        if (!dir.empty()) {
            for (const char* extension : {"", ".exe"}) {
                // Exactly one of the two passes does the lookup: "tool" is skipped as given and
                // tried as tool.exe, while "tool.exe" or "tool.1" is tried only as given.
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

bool EnableTerminalEscapes(std::FILE* stream) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
    // A console that already has the mode on is left alone. Otherwise the flag is added to the
    // current mode, so the console's other settings are kept.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

} // namespace qv
