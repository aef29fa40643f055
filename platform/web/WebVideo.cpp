// The page's canvas as the program's window: frames converted to RGBA and put on the canvas, keys
// and focus changes queued by the page and handed over when the program polls.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "platform/web/WebPlatform.h"

namespace qv {
namespace {

constexpr int FrameWidth = 640, FrameHeight = 480;

// The page's glue (WebGlue.js) keeps the canvas and the input queue.
EM_JS(void, qv_web_show_canvas, (int visible), { Module.qvShowCanvas(!!visible); });
EM_JS(void, qv_web_show_cursor, (int visible), { Module.qvShowCursor(!!visible); });
EM_JS(void, qv_web_present, (const uint8_t* rgba, int width, int height),
      { Module.qvPresent(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(void, qv_web_paint, (int r, int g, int b), { Module.qvPaint(r, g, b); });
// The next queued event as kind * 256 + character, -1 when none waits.
EM_JS(int, qv_web_next_event, (), { return Module.qvNextEvent(); });
EM_JS(int, qv_web_events_waiting, (), { return Module.qvEventsWaiting() ? 1 : 0; });
EM_JS(void, qv_web_wait_event, (double wakeMs),
      { Asyncify.handleSleep(function(wakeUp) { Module.qvWaitEvent(wakeMs, wakeUp); }); });
EM_JS(void, qv_web_message_box, (const char* text, const char* caption, int stop),
      { Module.qvMessageBox(UTF8ToString(text), UTF8ToString(caption), !!stop); });

// The kinds as the glue numbers them.
constexpr int EventChar = 0, EventFocusGained = 1, EventFocusLost = 2, EventHidden = 3, EventShown = 4,
              EventClose = 5;

class TWebVideo final : public IVideo {
  public:
    ~TWebVideo() override { DestroyWindow(); }

    bool CreateWindow(const std::string&, std::span<const uint8_t>) override {
        FWindow = true;
        return true;
    }
    bool HasWindow() const override { return FWindow; }
    void DestroyWindow() override {
        CloseFrameBuffer();
        if (FWindow) qv_web_show_canvas(0);
        FWindow = false;
    }
    void ShowWindow(bool visible) override {
        if (FWindow) qv_web_show_canvas(visible ? 1 : 0);
    }
    // The canvas is the program's screen: 640 by 480 whatever the browser window's size (the page
    // scales it).
    bool DesktopSize(int32_t& width, int32_t& height) override {
        width = FrameWidth;
        height = FrameHeight;
        return FWindow;
    }
    // Unknown: the program then paces its frames itself, through the clock's frame wait.
    int32_t RefreshRate() override { return 0; }
    bool OpenFrameBuffer(bool) override {
        if (!FWindow) return false;
        FRgba.assign(size_t{FrameWidth} * FrameHeight * 4, 255);
        return FOpen = true;
    }
    void CloseFrameBuffer() override { FOpen = false; }
    bool FrameBufferOpen() const override { return FOpen; }
    void Present(const TSurface16& frame) override {
        if (!FOpen || frame.Width() != FrameWidth || frame.Height() != FrameHeight) return;
        uint8_t* p = FRgba.data();
        for (int32_t y = 0; y < FrameHeight; ++y)
            for (int32_t x = 0; x < FrameWidth; ++x, p += 4)
                Rgb888From565(frame.At(x, y), p[0], p[1], p[2]);
        qv_web_present(FRgba.data(), FrameWidth, FrameHeight);
        WebFramePresented();
    }
    void PaintBlank(TColor color) override {
        if (FWindow && !FOpen) qv_web_paint(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    void ShowCursor(bool visible) override { qv_web_show_cursor(visible ? 1 : 0); }
    void PollEvents(std::vector<TInputEvent>& out) override {
        using K = TInputEvent::TKind;
        for (int e = qv_web_next_event(); e >= 0; e = qv_web_next_event()) {
            switch (e >> 8) {
            case EventChar:
                out.push_back({K::Char, static_cast<uint8_t>(e & 0xFF)});
                break;
            case EventFocusGained:
                out.push_back({K::FocusGained});
                break;
            case EventFocusLost:
                out.push_back({K::FocusLost});
                break;
            case EventHidden:
                out.push_back({K::Hidden});
                break;
            case EventShown:
                out.push_back({K::Shown});
                break;
            case EventClose:
                out.push_back({K::Close});
                break;
            default:
                break;
            }
        }
    }
    void WaitEvent(uint32_t timeoutMs) override {
        if (!qv_web_events_waiting()) qv_web_wait_event(emscripten_get_now() + timeoutMs);
    }
    bool MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override {
        qv_web_message_box(text.c_str(), caption.c_str(), icon == TMessageIcon::Stop ? 1 : 0);
        return true;
    }

  private:
    bool FWindow = false, FOpen = false;
    std::vector<uint8_t> FRgba;
};

} // namespace

std::unique_ptr<IVideo> CreateWebVideo() {
    return std::make_unique<TWebVideo>();
}

} // namespace qv
