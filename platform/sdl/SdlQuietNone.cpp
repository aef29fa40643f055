// Where standard error is not redirected (Windows, where a windowed program's goes nowhere anyway,
// and the browser): the libraries' writes are left as they are.
#include "platform/sdl/SdlQuiet.h"

namespace qv {

void PrepareQuietStderr() {}

TQuietStderr::TQuietStderr() = default;

TQuietStderr::~TQuietStderr() = default;

void QuietLoadedSoundLibrary() {}

} // namespace qv
