// Child programs, the PATH search and terminal checks on POSIX systems.
#include "tools/common/Process.h"
#include "tools/common/posix/ChildState.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace qv {

namespace fs = std::filesystem;

namespace {

// The largest pipe the system allows, up to 1 MiB (Linux; elsewhere the pipe stays as it is).
void EnlargePipe([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
    for (int bytes = 1 << 20; bytes > 65536; bytes /= 2)
        if (fcntl(fd, F_SETPIPE_SZ, bytes) >= 0) return;
#endif
}

} // namespace

bool TChildProcess::Start(const std::vector<std::string>& args, TChildInput input,
                          const std::string& errorFile) {
    TState& s = *FState;
    if (!s.BeginStart(s.Pid > 0, args)) return false;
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
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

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
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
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
    FState->Input = -1;
}

int TChildProcess::Wait() {
    TState& s = *FState;
    CloseInput();
    if (s.Pid <= 0) return -1;
    int status = 0;
    pid_t rc;
    while ((rc = waitpid(s.Pid, &status, 0)) < 0 && errno == EINTR) {
    }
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
        waited += 10;
    }
}

void TChildProcess::RequestStop() {
    if (FState->Pid > 0) kill(FState->Pid, SIGTERM);
}

void TChildProcess::Kill() {
    if (FState->Pid <= 0) return;
    kill(-FState->Pid, SIGKILL); // the child leads its own process group
    kill(FState->Pid, SIGKILL);
    Wait();
}

bool TChildProcess::Started() const {
    return FState->Pid > 0;
}

TNamedPipe::~TNamedPipe() {
    Close();
}

bool TNamedPipe::Make(const std::string& path) {
    FPath = path;
    return mkfifo(path.c_str(), 0600) == 0;
}

bool TNamedPipe::Open(const std::function<bool()>& shouldStop) {
    // Without a reader a non-blocking open for writing fails with ENXIO instead of waiting.
    while (FFd < 0) {
        FFd = open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (FFd >= 0) break;
        if (errno != ENXIO && errno != EINTR) return false;
        if (shouldStop && shouldStop()) return false;
        poll(nullptr, 0, 10);
    }
    EnlargePipe(FFd);
    const int flags = fcntl(FFd, F_GETFL);
    return flags >= 0 && fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool TNamedPipe::Write(const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(FFd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void TNamedPipe::Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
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
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

std::string QuoteForShell(const std::string& argument) {
    std::string q = "'";
    for (const char c : argument)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

bool EnableTerminalEscapes(std::FILE* stream) {
    return IsTerminal(stream);
}

} // namespace qv
