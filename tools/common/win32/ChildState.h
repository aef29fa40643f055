// What a child process is to this system: the state behind TChildProcess, which the shared part
// (tools/common/Process.cpp) makes and reads too.
#pragma once

#include <windows.h>

#include "tools/common/ChildOutcome.h"
#include "tools/common/Process.h"

namespace qv {

struct TChildProcess::TState : TChildOutcome {
    HANDLE Process = nullptr;
    DWORD Id = 0;
    HANDLE Input = nullptr; // our end of the pipe
};

} // namespace qv
