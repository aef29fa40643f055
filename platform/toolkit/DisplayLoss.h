// The connection to the display server can break while the program runs (the server killed or
// crashed). The window system then cannot go on, and every further call to it would fail or hang:
// the program ends through the handler set here, which must not touch the window system and does
// not return. platform/sdl watches the connection.
#pragma once

namespace qv {

using TDisplayLostHandler = void (*)();

// The handler run when the connection breaks. Without one the process ends with status 1.
void SetDisplayLostHandler(TDisplayLostHandler handler);

} // namespace qv
