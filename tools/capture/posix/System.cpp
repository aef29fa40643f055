#include "tools/capture/System.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/Signals.h"

namespace qv {

namespace fs = std::filesystem;

std::string OwnExecutable(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    return argv0;
}

std::tm UtcTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

unsigned UsableProcessors() {
#ifdef __linux__
    // Masks past 1024 processors: doubled until the system takes one.
    for (size_t cpus = 1024; cpus <= (1u << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) break;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0) return static_cast<unsigned>(std::max(1, count));
        if (errno != EINVAL) break;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

volatile std::sig_atomic_t LastQuitSignal = 0;
// The intro's own handlers, which each signal's handler here passes on to.
struct sigaction Previous[NSIG];

extern "C" void OnCaptureQuitSignal(int signal) {
    LastQuitSignal = signal;
    const struct sigaction& before = Previous[signal];
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
        before.sa_handler(signal);
}

pid_t Parent = 0;

} // namespace

void InstallCaptureQuitSignals() {
    InstallQuitSignals();
    // Every signal the intro takes as a quit, whichever they are, gets its number remembered.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction now {};
        if (signal == SIGKILL || signal == SIGSTOP || sigaction(signal, nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) continue;
        Previous[signal] = now;
        struct sigaction ours = now;
        ours.sa_handler = OnCaptureQuitSignal;
        sigaction(signal, &ours, nullptr);
    }
}

int QuitExitStatus() {
    return LastQuitSignal > 0 ? 128 + LastQuitSignal : 130;
}

bool ForksProcesses() {
    return true;
}

long ForkProcess() {
    return fork();
}

bool OnlyThread() {
#ifdef __linux__
    // A thread that has ended is gone from the list once the system has let go of it.
    std::error_code ec;
    int threads = 0;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++threads;
    return !ec && threads == 1;
#else
    return false;
#endif
}

std::optional<TForkedEnd> ForkedChildEnd(long pid) {
    int status = 0;
    pid_t got;
    do
        got = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0) return std::nullopt;
    if (got < 0) return TForkedEnd{127, 0}; // not a child (any more): nothing to wait for
    if (WIFSIGNALED(status)) return TForkedEnd{128 + WTERMSIG(status), WTERMSIG(status)};
    return TForkedEnd{WEXITSTATUS(status), 0};
}

void StopForkedChild(long pid) {
    kill(static_cast<pid_t>(pid), SIGTERM);
}

void ExitAtOnce(int status) {
    _exit(status);
}

void RememberParent() {
    Parent = getppid();
}

bool ParentGone() {
    return Parent != 0 && getppid() != Parent;
}

namespace {

// True while a process of the group lives (one that has ended but was not yet reaped does not
// count): from /proc where there is one, else by asking the system to signal the group.
bool GroupAlive(long group) {
    std::error_code ec;
    fs::directory_iterator entries("/proc", ec);
    if (ec) return kill(static_cast<pid_t>(-group), 0) == 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::FILE* f = std::fopen((entry.path() / "stat").c_str(), "r");
        if (!f) continue;
        char text[512];
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
        const char* end = std::strrchr(text, ')');
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (end && std::sscanf(end + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

// The guard's life: it reads what the capture tells it, one line at a time, until the end of its
// input. "done" first: the capture cleaned up itself. Otherwise the capture has ended (only it
// holds the other end): its children are ended, then the paths removed.
[[noreturn]] void Guard(int input) {
    // Ctrl+C and the like are for the capture; the guard acts on the capture's end alone.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE})
        std::signal(signal, SIG_IGN);
    // Each path with the file it named when the capture told of it (device and inode; 0 0: none
    // yet), so that a file of the same name made since by someone else stays.
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> paths;
    // Name patterns: folder, prefix, suffix, and the matching files there at the time (not ours).
    struct TLike {
        std::string Folder, Prefix, Suffix;
        std::set<std::string> There;
    };
    std::vector<TLike> likes;
    auto matches = [](const TLike& like, const std::string& name) {
        const size_t fixed = like.Prefix.size() + like.Suffix.size();
        if (name.size() != fixed + 16 || name.compare(0, like.Prefix.size(), like.Prefix) != 0 ||
            name.compare(name.size() - like.Suffix.size(), like.Suffix.size(), like.Suffix) != 0)
            return false;
        return name.find_first_not_of("0123456789abcdefABCDEF", like.Prefix.size()) ==
               name.size() - like.Suffix.size();
    };
    auto matching = [&](const TLike& like) {
        std::set<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(like.Folder, ec))
            if (matches(like, e.path().filename().string())) found.insert(e.path().string());
        return found;
    };
    long group = 0;
    bool done = false;
    std::string buffer;
    char block[4096];
    while (true) {
        const ssize_t n = read(input, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.append(block, static_cast<size_t>(n));
        size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line == "done")
                done = true;
            else if (line.rfind("remove ", 0) == 0) {
                unsigned long long device = 0, inode = 0;
                int used = 0;
                if (std::sscanf(line.c_str() + 7, "%llu %llu %n", &device, &inode, &used) == 2 && used > 0)
                    paths[line.substr(7 + static_cast<size_t>(used))] = {device, inode};
            } else if (line.rfind("keep ", 0) == 0)
                paths.erase(line.substr(5));
            else if (line.rfind("like ", 0) == 0) {
                TLike like;
                const size_t a = line.find('\t', 5), b = line.find('\t', a + 1);
                if (a == std::string::npos || b == std::string::npos) continue;
                like.Folder = line.substr(5, a - 5);
                like.Prefix = line.substr(a + 1, b - a - 1);
                like.Suffix = line.substr(b + 1);
                like.There = matching(like);
                likes.push_back(std::move(like));
            } else if (line.rfind("group ", 0) == 0)
                group = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    if (done) _exit(0);
    if (group > 0) {
        kill(static_cast<pid_t>(-group), SIGKILL);
        // Gone once nobody is left in the group (the system reaps the capture's children now).
        for (int i = 0; i < 300 && GroupAlive(group); ++i)
            poll(nullptr, 0, 10);
    }
    for (const TLike& like : likes)
        for (const std::string& path : matching(like))
            if (!like.There.count(path)) paths.insert({path, {0, 0}});
    for (const auto& [path, identity] : paths) {
        struct stat now {};
        if (lstat(path.c_str(), &now) != 0) continue;
        if (identity.second != 0 && (static_cast<unsigned long long>(now.st_dev) != identity.first ||
                                     static_cast<unsigned long long>(now.st_ino) != identity.second))
            continue;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    _exit(0);
}

} // namespace

bool TLeftoverGuard::Start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Nothing of the capture's stays open here but the guard's input (and the standard ones).
        if (fds[0] != 3) {
            dup2(fds[0], 3);
            close(fds[0]);
        }
        close_range(4, ~0u, 0);
        Guard(3);
    }
    close(fds[0]);
    FPid = pid;
    FPipe = fds[1];
    return true;
}

void TLeftoverGuard::Say(const std::string& line) {
    if (FPipe < 0) return;
    const std::string text = line + "\n";
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = write(FPipe, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

void TLeftoverGuard::Remove(const std::string& path) {
    std::error_code ec;
    struct stat now {};
    const bool there = lstat(path.c_str(), &now) == 0;
    Say("remove " + std::to_string(there ? static_cast<unsigned long long>(now.st_dev) : 0) + " " +
        std::to_string(there ? static_cast<unsigned long long>(now.st_ino) : 0) + " " +
        fs::absolute(path, ec).string());
}

void TLeftoverGuard::RemoveLike(const std::string& folder, const std::string& prefix,
                                const std::string& suffix) {
    std::error_code ec;
    Say("like " + fs::absolute(folder, ec).string() + "\t" + prefix + "\t" + suffix);
}

void TLeftoverGuard::Keep(const std::string& path) {
    std::error_code ec;
    Say("keep " + fs::absolute(path, ec).string());
}

void TLeftoverGuard::Children(long group) {
    if (group > 0) Say("group " + std::to_string(group));
}

void TLeftoverGuard::Done() {
    if (FPipe < 0) return;
    Say("done");
    close(FPipe);
    FPipe = -1;
    while (waitpid(static_cast<pid_t>(FPid), nullptr, 0) < 0 && errno == EINTR) {
    }
    FPid = 0;
}

TLeftoverGuard::~TLeftoverGuard() {
    Done();
}

} // namespace qv
