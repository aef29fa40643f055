// The error box where no process draws it for SDL that could outlive a quit signal's wait (Windows,
// the browser, the systems without the Linux half): shown on the calling thread.
#include "platform/sdl/BoxText.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdl/MessageBox.h"

namespace qv {

bool ShowMessageBoxUntilQuit(Uint32 flags, const char* caption, const char* text, SDL_Window* parent) {
    return ShowOkBox(flags, caption, WrapBoxText(text), parent);
}

} // namespace qv
