// A message box that a quit signal closes. SDL's box blocks the thread that shows it until it is
// clicked, and on X11 it is drawn by a child process that SDL forks and waits for, retrying its
// wait whatever signal arrives: a box nobody clicks would hold a quit request off for ever. So the
// box is shown on a thread of its own while this thread watches for a quit signal; when one comes,
// the box's process is ended, which makes SDL return, and the program goes on to its shut-down.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/base/Signals.h"
#include "platform/sdl/DisplayLoss.h"

#if defined(__linux__)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#define QV_BOX_ON_A_THREAD 1
#endif

namespace qv {
namespace {

#ifdef QV_BOX_ON_A_THREAD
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

struct TBoxState {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Shown = false;
};
#endif

} // namespace

bool ShowMessageBoxUntilQuit(Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
#ifdef QV_BOX_ON_A_THREAD
    if (QuitSignalPending()) return false; // the program is ending anyway
    const std::set<pid_t> before = ChildProcesses();
    auto state = std::make_shared<TBoxState>();
    std::thread box([state, flags, caption = std::string(caption), text = std::string(text), parent] {
        const bool shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), parent) == 0;
        // SDL keeps this thread's error text in storage of its own that only its own threads free
        // when they end; this one is not SDL's.
        SDL_TLSCleanup();
        std::lock_guard<std::mutex> hold(state->Lock);
        state->Shown = shown;
        state->Finished = true;
        state->Done.notify_all();
    });
    std::unique_lock<std::mutex> hold(state->Lock);
    while (!state->Finished && !QuitSignalPending())
        state->Done.wait_for(hold, std::chrono::milliseconds(50));
    if (!state->Finished) {
        // Closed by ending the process that draws it (with SIGKILL: a forked child keeps this
        // program's handlers, which only note a quit); whatever else this process started before
        // the box stays untouched.
        hold.unlock();
        for (const pid_t child : ChildProcesses())
            if (before.count(child) == 0) kill(child, SIGKILL);
        hold.lock();
        state->Done.wait_for(hold, std::chrono::seconds(2), [&] { return state->Finished; });
    }
    const bool finished = state->Finished;
    const bool shown = state->Shown || !finished;
    hold.unlock();
    if (finished) {
        box.join();
    } else {
        box.detach(); // a box drawn in this process itself: it goes with the process
    }
    return shown;
#else
    return SDL_ShowSimpleMessageBox(flags, caption, text, parent) == 0;
#endif
}

} // namespace qv
