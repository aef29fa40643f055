// The window system in memory: no window, no display server. Tests and the capture run the whole
// program on it (on a virtual clock), steer focus and input through Pending and read every presented
// frame through OnPresent.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/toolkit/Video.h"

namespace qv {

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
    void DestroyWindow() override {
        FWindow = false;
        Visible = false;
    }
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
    void PaintBlank(TColor color) override {
        Blank = true;
        BlankColor = color;
    }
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
