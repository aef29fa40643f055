// Interrupt, termination, hang-up and quit signals as a quit request: Ctrl+C in a terminal, or a kill from
// another program, ends the intro through its normal shut-down. platform/posix/ and platform/win32/
// implement them.
#pragma once

namespace qv {

// Installs the handlers (once); they only record that a quit was asked for. SDL is told where it
// starts (platform/sdl) to leave these signals alone.
void InstallQuitSignals();
// True once after a signal arrived; the message loop then posts a quit request.
bool TakeQuitSignal();
// True while a signal waits to be taken (it stays waiting): a wait that is not the message loop's,
// such as an open message box or a write the capture waits on, ends on it and leaves it for the loop.
bool QuitSignalPending();
// For tests: as if a signal had arrived.
void RaiseQuitSignalForTest();

} // namespace qv
