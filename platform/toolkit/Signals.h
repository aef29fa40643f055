// Interrupt and termination signals as a quit request: Ctrl+C in a terminal, or a kill from
// another program, ends the intro through its normal shut-down. platform/posix/ and platform/win32/
// implement them.
#pragma once

namespace qv {

// Installs the handlers (once); they only record that a quit was asked for. SDL is told where it
// starts (platform/sdl) to leave these signals alone.
void InstallQuitSignals();
// True once after a signal arrived; the message loop then posts a quit request.
bool TakeQuitSignal();
// True while a signal is waiting to be taken, leaving it there (for code that waits on something
// else inside the loop's step and must give up when a quit was asked for).
bool QuitSignalPending();
// For tests: as if a signal had arrived.
void RaiseQuitSignalForTest();

} // namespace qv
