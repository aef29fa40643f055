// The window system as the program needs it: one borderless full-screen window that shows the
// 640 by 480 frame, delivers characters and focus changes, and shows message boxes. There are two
// implementations: SDL for a real desktop, and a headless one for tests and frame captures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/toolkit/Surface.h"

namespace qv {

struct TInputEvent {
    enum class TKind { Char, FocusGained, FocusLost, Close, Hidden, Shown, FrameLost, AudioDeviceRemoved };
    TKind Kind;
    uint8_t Char = 0;    // for Char: the character, Windows-1252
    uint32_t Device = 0; // for AudioDeviceRemoved: the id of the output device that went away
};

enum class TMessageIcon { None, Stop };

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
    // Fills the window with one colour (the window's own colour when no display runs in it).
    virtual void PaintBlank(TColor color) = 0;
    virtual void ShowCursor(bool visible) = 0;
    virtual void PollEvents(std::vector<TInputEvent>& out) = 0;
    // Blocks until an event arrives or timeoutMs have passed.
    virtual void WaitEvent(uint32_t timeoutMs) = 0;
    // A modal box; false when none could be shown.
    virtual bool MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) = 0;
};

std::unique_ptr<IVideo> CreateSdlVideo();

// Everything happens in memory; tests steer focus and read presented frames.
class THeadlessVideo : public IVideo {
public:
    int32_t DesktopWidth = 640, DesktopHeight = 480;
    bool WindowSystemAvailable = true;
    bool FrameBufferFails = false;
    std::function<void(const TSurface16&)> OnPresent;
    std::vector<TInputEvent> Pending; // delivered by the next PollEvents
    bool Visible = false, CursorVisible = true;
    uint64_t PresentCount = 0;
    TColor BlankColor = 0;
    bool Blank = false;

    bool CreateWindow(const std::string&, std::span<const uint8_t>) override {
        FWindow = WindowSystemAvailable;
        return FWindow;
    }
    bool HasWindow() const override { return FWindow; }
    void DestroyWindow() override { FWindow = false; Visible = false; }
    void ShowWindow(bool visible) override { Visible = visible && FWindow; }
    bool DesktopSize(int32_t& w, int32_t& h) override {
        w = DesktopWidth;
        h = DesktopHeight;
        return FWindow;
    }
    int32_t RefreshRate() override { return 0; }
    bool OpenFrameBuffer(bool) override { return FOpen = FWindow && !FrameBufferFails; }
    void CloseFrameBuffer() override { FOpen = false; }
    bool FrameBufferOpen() const override { return FOpen; }
    void Present(const TSurface16& frame) override {
        ++PresentCount;
        Blank = false;
        if (OnPresent) OnPresent(frame);
    }
    void PaintBlank(TColor color) override { Blank = true; BlankColor = color; }
    void ShowCursor(bool visible) override { CursorVisible = visible; }
    void PollEvents(std::vector<TInputEvent>& out) override {
        out.insert(out.end(), Pending.begin(), Pending.end());
        Pending.clear();
    }
    void WaitEvent(uint32_t) override {}
    bool MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override;

private:
    bool FWindow = false, FOpen = false;
};

} // namespace qv
