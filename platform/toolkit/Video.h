// The window system as the program needs it: one window, full screen or on the desktop, that shows
// the 640 by 480 frame, delivers characters and focus changes, and shows message boxes. The
// implementations are the backends under platform/ (SDL's for the desktop, the page's canvas, the
// headless one of tests and frame captures); the program's entry chooses one and hands it to the
// application in its TPlatformConfig.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Surface.h"

namespace qv {

struct TInputEvent {
    enum class TKind { Char, FocusGained, FocusLost, Close, Hidden, Shown, FrameLost, AudioDeviceRemoved };
    TKind Kind;
    uint8_t Char = 0;    // for Char: the character, Windows-1252
    uint32_t Device = 0; // for AudioDeviceRemoved: the id of the output device that went away
};

enum class TMessageIcon { None, Stop };

// Run when the connection to the display server breaks while the program runs (the server killed
// or crashed), or when the display server refuses to go on with the program's window (another
// program destroyed it). The window system then cannot go on, and every further call to it would
// fail or hang: the handler must not touch the window system, and does not return. `what` says
// which, for the program's one line ("the connection to the display was lost").
using TDisplayLostHandler = void (*)(const char* what);

class IVideo {
  public:
    virtual ~IVideo() = default;
    // Creates the program's window (hidden). False when no window system can be reached.
    virtual bool CreateWindow(const std::string& caption, std::span<const uint8_t> iconFile) = 0;
    virtual bool HasWindow() const = 0;
    virtual void DestroyWindow() = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual bool DesktopSize(int32_t& width, int32_t& height) = 0;
    // The refresh rate of the window's display in Hz, 0 when unknown.
    virtual int32_t RefreshRate() = 0;
    // Presentation of 640 by 480 RGB565 frames, scaled to the window with its aspect kept.
    virtual bool OpenFrameBuffer(bool vsync) = 0;
    virtual void CloseFrameBuffer() = 0;
    virtual bool FrameBufferOpen() const = 0;
    virtual void Present(const TSurface16& frame) = 0;
    // Shows the frame presented last for one more refresh of the display: with presents that wait
    // for the vertical blank, this is how a frame is held on a display faster than 60 Hz.
    virtual void PresentAgain() {}
    // True when a present waits for the display's vertical retrace; when not, the display paces
    // its frames by the clock.
    virtual bool PresentIsPaced() const { return true; }
    // Fills the window with one colour (the window's own colour when no display runs in it).
    virtual void PaintBlank(TColor color) = 0;
    virtual void ShowCursor(bool visible) = 0;
    virtual void PollEvents(std::vector<TInputEvent>& out) = 0;
    // Blocks until an event arrives or timeoutMs have passed.
    virtual void WaitEvent(uint32_t timeoutMs) = 0;
    // A modal box; false when none could be shown.
    virtual bool MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) = 0;
    // The handler for a broken display connection. A window system whose connection cannot break
    // ignores it; one that can, without a handler, ends the process with status 1.
    virtual void SetDisplayLostHandler(TDisplayLostHandler) {}
};

// How the picture is scaled to the output, its aspect kept and centred on black:
// - Fit: as large as the output allows, sharp: each pixel grown by the whole number that first
//   reaches that size, then one smooth (bilinear) step down to it, so that only the pixels' edges
//   are blended;
// - Integer: the largest whole-number scale that fits, every pixel an exact square.
// Both shrink the picture with its aspect kept on an output smaller than it.
enum class TPictureScale { Fit, Integer };

// How the desktop's window starts. Alt+Enter switches between full screen and a window.
struct TWindowOptions {
    bool Windowed = false; // a resizable window rather than full screen
    int32_t Display = 0;   // the monitor, 0 for the first
    TPictureScale Scale = TPictureScale::Fit;
};

} // namespace qv
