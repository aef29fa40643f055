// Child programs, the PATH search and terminal checks on POSIX systems.
#include "tools/common/Process.h"
#include "tools/common/posix/ChildState.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The largest pipe the system allows, up to 1 MiB (Linux; elsewhere the pipe stays as it is).
void EnlargePipe([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
    // A size above the system's limit is refused, so the request is halved from 1 MiB down to 128
    // KiB until one is accepted. If none is, the pipe keeps its size.
    for (int bytes = 1 << 20; bytes > 65536; bytes /= 2)
        if (fcntl(fd, F_SETPIPE_SZ, bytes) >= 0) return;
#endif
}

// The group every child of ours goes into, and the children in it. The group is made by the first
// child, as its leader, and lives while any of its members does: while a child of ours is there,
// even ended and not yet waited for, its number cannot be taken by anyone else, so a new child
// joins it safely; once none is, the next child makes a new one.
struct TChildRegistry {
    std::mutex Lock;
    pid_t Group = 0;
    std::set<pid_t> Members; // started, not yet waited for
    bool Inherit = false;    // children stay in our own group
};

TChildRegistry& Registry() {
    static TChildRegistry registry;
    return registry;
}

void Forget(pid_t pid) {
    TChildRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Members.erase(pid);
    if (r.Members.empty()) r.Group = 0;
}

// Marks every descriptor from 3 on to close on exec, from the child between fork and exec.
void CloseOthersOnExec() {
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    const long most = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

void KeepChildrenInOwnGroup() {
    TChildRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    r.Inherit = true;
}

void EndAllChildren() {
    TChildRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    if (r.Group > 0) kill(-r.Group, SIGKILL);
    for (const pid_t pid : r.Members)
        kill(pid, SIGKILL);
}

long ChildGroup() {
    TChildRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    return r.Group;
}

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
    // Everything the child needs is made before the fork: between fork and exec it makes only
    // system calls (another thread of ours may hold the allocator's lock).
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* errorPath = errorFile.empty() ? nullptr : errorFile.c_str();
    const int orphanSignal = WhenOrphaned == TOrphanEnd::Asked ? SIGTERM : SIGKILL;
    // Tells the exec's failure: closed on exec, so nothing comes through it when the program runs.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        s.Error = std::string("cannot make a pipe: ") + std::strerror(errno);
        if (fds[0] >= 0) close(fds[0]), close(fds[1]);
        return false;
    }

    TChildRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    const bool inherit = r.Inherit;
    const pid_t group = r.Group; // 0: the child makes a new group
    const pid_t parent = getpid();
    // No signal handler of ours runs in the child: signals wait until it has put back the defaults.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &standard, nullptr);
        if (!inherit) setpgid(0, group);
#ifdef __linux__
        // Asked for before the check, so that a parent that ends after it is seen too.
        prctl(PR_SET_PDEATHSIG, orphanSignal);
#endif
        if (getppid() != parent) _exit(127);
        int in = fds[0] >= 0 ? fds[0] : open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0) _exit(127);
        if (errorPath) {
            const int err = open(errorPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0) {
                // Told apart from the exec's failure by its sign.
                const int e = -errno;
                (void)!write(report[1], &e, sizeof e);
                _exit(127);
            }
        }
        // Files opened without close-on-exec (a FILE* of ours, a library's) stay ours.
        CloseOthersOnExec();
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        const int e = errno;
        (void)!write(report[1], &e, sizeof e);
        _exit(127);
    }
    const int forkErrno = errno;
    if (pid > 0) {
        // Also from here, so that the group exists before anyone else joins it, whichever of
        // the two runs first.
        if (!inherit) setpgid(pid, group ? group : pid);
        if (!inherit && !group) r.Group = pid;
        r.Members.insert(pid);
    }
    lock.unlock();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (fds[0] >= 0) close(fds[0]);
    int childErrno = 0;
    ssize_t n = -1;
    if (pid > 0)
        while ((n = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
        }
    close(report[0]);
    if (pid < 0 || n > 0) {
        if (fds[1] >= 0) close(fds[1]);
        if (pid > 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            Forget(pid);
        }
        s.Error = pid > 0 && childErrno < 0
                      ? "cannot write '" + errorFile + "': " + std::strerror(-childErrno)
                      : "cannot start '" + args[0] + "': " + std::strerror(pid < 0 ? forkErrno : childErrno);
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
        s.Taken += static_cast<uint64_t>(n);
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
    Forget(s.Pid);
    s.Pid = -1;
    if (rc < 0) return -1;
    s.EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
            Forget(s.Pid);
            s.Pid = -1;
            if (rc < 0) return -1;
            s.EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
    kill(FState->Pid, SIGKILL);
    Wait();
}

bool TChildProcess::Started() const {
    return FState->Pid > 0;
}

uint64_t TChildProcess::ProcessorMs() const {
    if (FState->Pid <= 0) return 0;
    const std::string path = "/proc/" + std::to_string(FState->Pid) + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // After "pid (name)": state, then ten fields, then the user and system times in clock ticks.
    const char* at = std::strrchr(text, ')');
    unsigned long long user = 0, system = 0;
    if (!at ||
        std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? (user + system) * 1000 / static_cast<unsigned long long>(ticks) : 0;
}

long TChildProcess::Id() const {
    return FState->Pid > 0 ? FState->Pid : 0;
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
    // It stays non-blocking: a write waits in poll, where its shouldStop is asked.
    EnlargePipe(FFd);
    return true;
}

bool TNamedPipe::Write(const void* data, size_t size, const std::function<bool()>& shouldStop) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(FFd, at, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (shouldStop && shouldStop()) return false;
            pollfd out{FFd, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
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
        // For the last entry colon is npos, and substr takes all that is left. "a::b" gives the
        // folders a, the current one and b.
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = "."; // an empty entry is the current folder
        const std::string candidate = dir + "/" + name;
        std::error_code ec;
        // Folders can carry the execute permission too, hence the test for a regular file.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

std::string QuoteForShell(const std::string& argument) {
    std::string q = "'";
    // A single quote can't stand inside single quotes, so the word is closed, an escaped quote
    // added and the word reopened: it's becomes 'it'\''s'.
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
