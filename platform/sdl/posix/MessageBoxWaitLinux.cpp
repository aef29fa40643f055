// A message box that a quit signal closes. SDL's box blocks the thread that shows it until it is
// clicked, and on X11 it is drawn by a child process that SDL forks and waits for, retrying its
// wait whatever signal arrives: a box nobody clicks would hold a quit request off for ever. So the
// box is shown on a thread of its own while this thread watches for a quit signal; when one comes,
// the box's process is ended, which makes SDL return, and the program goes on to its shut-down.
//
// That child is a copy of the whole program, with the locks the program's other threads held at
// the fork and that nobody in the child will ever release. It must never run any of the program's
// own ending, so it ends only through _exit: SDL ends it so after the box, the Xlib handler of a
// broken connection is put in before the fork (posix/DisplayLoss.cpp), and the child is killed by
// the kernel when the thread that forked it goes, the program killed with it.
//
// This is the Linux half (it finds the box's process under /proc and ties it to its parent with
// prctl); elsewhere the box is shown on the calling thread (MessageBoxWaitNone.cpp).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/base/Signals.h"
#include "platform/sdl/BoxText.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdl/MessageBox.h"
#include "platform/sdl/SdlQuiet.h"

namespace qv {
namespace {

// The processes whose parent is this one.
std::set<pid_t> ChildProcesses() {
    std::set<pid_t> children;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string statPath = std::string("/proc/") + entry->d_name + "/stat";
        FILE* f = std::fopen(statPath.c_str(), "r");
        if (f == nullptr) continue;
        char line[512] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
        const std::string text = line;
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
            children.insert(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

// The process that shows a box right now, 0 while none is shown: a fork in that time is the box's.
std::atomic<pid_t> BoxParent{0};

// In the child of a fork. PR_SET_PDEATHSIG ends the box's process with the thread that forked
// it, which waits for it: when the program is killed, its box goes too. A parent that went before
// the request took hold is seen as a new parent.
void OnBoxForked() {
    const pid_t parent = BoxParent.load();
    if (parent == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    // What the box's process (or a program it runs to draw the box) says is not the program's.
    if (!LibraryChatterShown()) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
}

// A box needs a display server to be seen on. Without one SDL may still hand it to a helper
// program that fails there and reports it shown; the text then goes nowhere.
bool ABoxCanBeSeen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver != nullptr)
        for (const char* invisible : {"dummy", "offscreen", "evdev"})
            if (std::strcmp(driver, invisible) == 0) return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

struct TBoxState {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Shown = false;
};

// What the box's thread is given; it frees it.
struct TBoxJob {
    std::shared_ptr<TBoxState> State;
    Uint32 Flags;
    std::string Caption, Lines;
    SDL_Window* Parent;
};

constexpr size_t BoxThreadStack = 256 * 1024;

void* RunBox(void* argument) {
    std::unique_ptr<TBoxJob> job(static_cast<TBoxJob*>(argument));
    BoxParent.store(getpid());
    const bool shown = ShowOkBox(job->Flags, job->Caption.c_str(), job->Lines, job->Parent);
    BoxParent.store(0);
    // SDL keeps this thread's error text in storage of its own that only its own threads free
    // when they end; this one is not SDL's.
    SDL_TLSCleanup();
    std::lock_guard<std::mutex> hold(job->State->Lock);
    job->State->Shown = shown;
    job->State->Finished = true;
    job->State->Done.notify_all();
    return nullptr;
}

} // namespace

bool ShowMessageBoxUntilQuit(Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
    const std::string lines = WrapBoxText(text);
    if (QuitSignalPending()) return false; // the program is ending anyway
    if (!ABoxCanBeSeen()) return false;
    static std::once_flag forkHook;
    std::call_once(forkHook, [] { pthread_atfork(nullptr, nullptr, OnBoxForked); });
    WatchDisplayConnectionOfBox();
    const std::set<pid_t> before = ChildProcesses();
    auto state = std::make_shared<TBoxState>();
    auto* job = new TBoxJob{state, flags, caption, lines, parent};
    // The thread only waits for the box's process: a small stack, which a process short of address
    // space can still be given. Without a thread at all no box is shown (the text goes to standard
    // error): one shown here would hold off a quit signal until somebody clicks it.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, BoxThreadStack);
    pthread_t box{};
    const bool threaded = pthread_create(&box, &attributes, RunBox, job) == 0;
    pthread_attr_destroy(&attributes);
    if (!threaded) {
        delete job;
        return false;
    }
    std::unique_lock<std::mutex> hold(state->Lock);
    while (!state->Finished && !QuitSignalPending())
        state->Done.wait_for(hold, std::chrono::milliseconds(50));
    const bool closedBySignal = !state->Finished;
    if (closedBySignal) {
        // Closed by ending the process that draws it (with SIGKILL: a forked child keeps this
        // program's handlers, which only note a quit); whatever else this process started before
        // the box stays untouched.
        // SDL takes a box that ends so for one that failed and tries its next way of drawing one
        // (zenity after Xlib): each process it starts meanwhile is ended too, until it gives up.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!state->Finished && std::chrono::steady_clock::now() < limit) {
            hold.unlock();
            for (const pid_t child : ChildProcesses())
                if (before.count(child) == 0) kill(child, SIGKILL);
            hold.lock();
            state->Done.wait_for(hold, std::chrono::milliseconds(50), [&] { return state->Finished; });
        }
    }
    const bool finished = state->Finished;
    // A box the signal closed may not have been read: its text goes to standard error too. One
    // that would not close is taken as seen.
    const bool shown = closedBySignal ? !finished : state->Shown;
    hold.unlock();
    if (finished) {
        pthread_join(box, nullptr);
    } else {
        pthread_detach(box); // a box drawn in this process itself: it goes with the process
    }
    return shown;
}

} // namespace qv
