// Child process and directory watch for the tests that run the real executable.
#include "tests/reliability/IntroProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program as a child with its output on a pipe, and waits for that output or for inotify
// events of a directory, each time against a steady-clock deadline. A TDirWatch has to exist
// before the TIntroProcess whose files it reports. Both waits of TIntroProcess go through Read,
// which gathers text in FOutput and closes FOut at the end of the output; a closed FOut tells
// WaitForExit that the child can be reaped.
extern char** environ;

namespace qv::test {

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit. A rest below one millisecond
// counts as 0.
int RemainingMs(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

} // namespace

// Tests compare this with FilesBesidesFrames as whole vectors, so a new name has to go in at its
// sorted place.
const std::vector<std::string>& AssetFileNames() {
    static const std::vector<std::string> names{"MOD01.xm",  "MOD02.mod", "MOD03.mod", "MOD04.mod",
                                                "MOD05.mod", "MOD06.mod", "MOD07.mod", "MOD08.mod",
                                                "MOD09.mod", "MOD10.mod", "topaz.fon"};
    return names;
}

TDirWatch::TDirWatch(const fs::path& dir) : FDir(dir) {
    FFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Waiting for the close, not the creation, means that a reported file has its content.
    if (FFd >= 0 && inotify_add_watch(FFd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        close(FFd);
        FFd = -1;
    }
}

TDirWatch::~TDirWatch() {
    if (FFd >= 0) close(FFd);
}

bool TDirWatch::WaitFor(const std::function<bool(const std::string&)>& match, int timeoutMs,
                        bool alsoExisting) {
    if (FFd < 0) return false;
    // The constructor has already set the watch, so a file that appears during this listing is
    // still queued as an event.
    if (alsoExisting) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(FDir, ec))
            if (match(e.path().filename().string())) return true;
    }
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    // Aligned because events are read in place.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        for (;;) {
            const ssize_t n = read(FFd, buffer, sizeof buffer);
            // The descriptor does not block: an empty queue ends the inner loop and leads to poll.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Returning drops the events left in the buffer; a later call finds those files
                // only through the listing.
                if (event->len > 0 && match(event->name)) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const int left = RemainingMs(deadline);
        if (left == 0) return false;
        pollfd p{FFd, POLLIN, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR) return false;
    }
}

bool IsSavedFrameName(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return name.rfind("SDL_window", 0) == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".bmp") == 0;
}

std::function<bool(const std::string&)> IsSavedFrame(int n) {
    char suffix[24];
    // 30 gives "-00000030.bmp".
    std::snprintf(suffix, sizeof suffix, "-%08d.bmp", n);
    const std::string tail = suffix;
    return [tail](const std::string& name) {
        return IsSavedFrameName(name) && name.size() > tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
}

std::vector<std::string> FilesBesidesFrames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (!IsSavedFrameName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveSavedFrames(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (IsSavedFrameName(e.path().filename().string())) fs::remove(e.path(), ec);
}

TIntroEnvironment DummyDrivers() {
    return {{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SDL_VIDEO_DUMMY_SAVE_FRAMES=1"}, {}, {}, {}};
}

TIntroProcess::TIntroProcess(const fs::path& workDir, const TIntroEnvironment& environment) {
    // The environment is made before the fork: the child only changes directory and executes.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        // Keyed by name but holding the whole "NAME=value", ready for envp.
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry;
    }
    for (const std::string& name : environment.Unset)
        vars.erase(name);
    // Set comes after Unset and in order, so the last entry of a name wins: SDL_AUDIODRIVER=dummy
    // followed by SDL_AUDIODRIVER=disk leaves disk.
    for (const std::string& entry : environment.Set)
        vars[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> entries;
    for (auto& [name, entry] : vars)
        entries.push_back(entry);
    // These pointers lead into the strings of entries, which must not grow or change from here on.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = QV_INTRO_EXE;
    std::vector<std::string> words{exe};
    words.insert(words.end(), environment.Args.begin(), environment.Args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string dir = workDir.string();

    int fds[2];
    // dup2 does not copy the close-on-exec flag: the program keeps the pipe as its standard output
    // and error, while both original descriptors close at execve.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    FPid = fork();
    if (FPid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        // _exit skips the exit handlers and stream buffers copied from the parent. A failed start
        // shows as status 126 for the directory, 125 for a limit and 127 for execve.
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const auto& [resource, value] : environment.Limits) {
            const rlimit limit{value, value};
            if (setrlimit(static_cast<decltype(RLIMIT_AS)>(resource), &limit) != 0) _exit(125);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held this write end, Read would never see the end of the output.
    close(fds[1]);
    FOut = fds[0];
    if (FPid < 0) {
        close(FOut);
        FOut = -1;
    }
}

TIntroProcess::~TIntroProcess() {
    if (FPid > 0 && !FExited) {
        kill(FPid, SIGKILL);
        int status = 0;
        waitpid(FPid, &status, 0);
    }
    if (FOut >= 0) close(FOut);
}

void TIntroProcess::Signal(int signal) {
    // A pid of -1 would signal every process it may reach, and a reaped pid may belong to another
    // process.
    if (FPid > 0 && !FExited) kill(FPid, signal);
}

void TIntroProcess::Read(int timeoutMs, const std::function<bool()>& stop) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (FOut >= 0 && !stop()) {
        pollfd p{FOut, POLLIN, 0};
        // With no time left poll returns at once, but output already waiting is still read.
        const int ready = poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return; // timed out
        const ssize_t n = read(FOut, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(FOut);
            FOut = -1;
            return;
        }
        FOutput.append(buffer, static_cast<size_t>(n));
    }
}

bool TIntroProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    Read(timeoutMs, [&] { return FOutput.find(text) != std::string::npos; });
    // Searched again because Read also returns on timeout and at the end of the output. The search
    // covers everything since the start, so earlier text counts.
    return FOutput.find(text) != std::string::npos;
}

bool TIntroProcess::WaitForExit(int timeoutMs) {
    if (FPid <= 0) return false;
    if (FExited) return true;
    Read(timeoutMs, [] { return false; });
    int status = 0;
    if (FOut >= 0) { // still open: the program has not ended
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        // Keeps Signal and the destructor off the reaped pid. The kill is not recorded: ExitStatus
        // stays -1 and TermSignal 0.
        FExited = true;
        return false;
    }
    waitpid(FPid, &status, 0);
    FExited = true;
    // Only one of the two applies: a program that handles SIGTERM and exits with 128 + 15 gives
    // ExitStatus 143 and TermSignal 0, one ended by SIGKILL gives -1 and 9.
    if (WIFEXITED(status)) FExitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) FTermSignal = WTERMSIG(status);
    return true;
}

} // namespace qv::test
