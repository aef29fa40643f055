// The parts of the child-process calls that are the same everywhere; tools/common/posix/ and
// tools/common/win32/ hold the rest.
#include "tools/common/Process.h"

#include <memory>

// The system's half of the state, from tools/common/posix or tools/common/win32 as the build
// chooses.
#include "ChildState.h"

namespace qv {

bool TChildOutcome::BeginStart(bool running, const std::vector<std::string>& args) {
    Error.clear();
    Stopped = false;
    EndSignal = 0;
    Taken = 0;
    if (running || args.empty()) {
        Error = running ? "a child is already running" : "no program given";
        return false;
    }
    return true;
}

TChildProcess::TChildProcess() : FState(std::make_unique<TState>()) {}

TChildProcess::~TChildProcess() {
    Wait();
}

bool TChildProcess::Stopped() const {
    return FState->Stopped;
}

int TChildProcess::EndSignal() const {
    return FState->EndSignal;
}

uint64_t TChildProcess::BytesTaken() const {
    return FState->Taken;
}

std::string TChildProcess::Error() const {
    return FState->Error;
}

std::string QuoteWindowsArgument(const std::string& argument, bool always) {
    if (!always && !argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string q = "\"";
    size_t backslashes = 0;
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

} // namespace qv
