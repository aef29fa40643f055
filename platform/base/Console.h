// The console of the program's starter (the system's half: platform/posix, platform/win32).
#pragma once

namespace qv {

// On Windows the intro is a windowed program, which has no console of its own: this sends standard
// output and error that go nowhere to the console of the command prompt it was started from, so a
// --help typed there is seen. Output that already goes somewhere (a file, a pipe) stays there.
// Elsewhere it does nothing.
void UseTheStartersConsole();

} // namespace qv
