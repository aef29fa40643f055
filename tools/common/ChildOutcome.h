// What the last call of a TChildProcess came to, alike on every system: the part of its state that
// tools/common/Process.cpp reads, and the checks before a start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TChildOutcome {
    bool Stopped = false; // the last WriteInput or WaitFor gave up because ShouldStop said so
    std::string Error;    // why the last call failed; empty when nothing failed
    int EndSignal = 0;    // the signal that ended the child last waited for
    uint64_t Taken = 0;   // bytes the child took from its input

    // Clears the last call's outcome for a new start; false, with Error set, when a child is
    // running already or args names no program.
    bool BeginStart(bool running, const std::vector<std::string>& args);
};

} // namespace qv
