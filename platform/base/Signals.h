// Signals that end a program by default as a quit request: Ctrl+C in a terminal, or a kill from
// another program, ends the intro through its normal shut-down, and it then exits with 128 plus
// the signal's number, as a shell reports a program ended by that signal. platform/posix/ and
// platform/win32/ implement them.
#pragma once

namespace qv {

// Installs the handlers (once); they only record that a quit was asked for, and by which signal.
// SDL is told where it starts (platform/sdl) to leave these signals alone.
void InstallQuitSignals();
// True once after a signal arrived; the message loop then posts a quit request.
bool TakeQuitSignal();
// True while a signal waits to be taken (it stays waiting): a wait that is not the message loop's,
// such as an open message box or a write the capture waits on, ends on it and leaves it for the loop.
bool QuitSignalPending();
// The number of the signal that asked for the quit (the last one, waiting or taken), 0 when none
// came. The exit status after such a quit is 128 plus this number.
int QuitSignalNumber();
// For tests: as if a signal had arrived (by default the termination signal's number, 15).
void RaiseQuitSignalForTest(int signal = 15);

} // namespace qv
