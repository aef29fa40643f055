// What a child process is to this system: the state behind TChildProcess, which the shared part
// (tools/common/Process.cpp) makes and reads too.
#pragma once

#include <sys/types.h>

#include "tools/common/ChildOutcome.h"
#include "tools/common/Process.h"

namespace qv {

struct TChildProcess::TState : TChildOutcome {
    pid_t Pid = -1;
    int Input = -1; // our end of the pipe
};

} // namespace qv
