// The one box the SDL backend shows.
#include "platform/sdl/MessageBox.h"

namespace qv {

// SDL's return code tells only whether the box could be shown; the pressed button is read into a
// local and dropped, there being just one.
bool ShowOkBox(Uint32 flags, const char* caption, const std::string& text, SDL_Window* parent) {
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData box{flags, parent, caption, text.c_str(), 1, &ok, nullptr};
    int pressed = -1;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

} // namespace qv
