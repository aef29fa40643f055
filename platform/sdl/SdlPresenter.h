// The presentation of the 640 by 480 RGB565 frame in an SDL window, by the cheapest way the window
// system has. The frame is converted to the display's 32-bit format here (PixelPath), and then:
// - on a renderer that runs on a GPU, written into a streaming texture of the renderer's own
//   format, which the GPU scales;
// - otherwise scaled here too and written into the window's own surface (shared memory under X11),
//   so that no renderer and no OpenGL context exist at all; after the first frame only the rows
//   made of rows that changed are drawn and sent to the window system.
// bench/present measures both ways per renderer and output size; a CPU rasteriser such as mesa's
// llvmpipe costs several times the window surface there, which is why an X server without direct
// rendering (no DRI2 or DRI3, as Xvfb) gets the window surface unless a renderer is asked for by
// name (SDL_RENDER_DRIVER).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl/PixelPath.h"
#include "platform/toolkit/Video.h"

namespace qv {

enum class TPresentWay { Closed, WindowSurface, Texture };

class TSdlPresenter {
  public:
    TSdlPresenter() = default;
    ~TSdlPresenter();
    TSdlPresenter(const TSdlPresenter&) = delete;
    TSdlPresenter& operator=(const TSdlPresenter&) = delete;

    // Picks the way for the window and sets it up: SDL_RENDER_DRIVER=software, or an X server
    // without direct rendering, give the window surface; any other named driver, or none, a
    // renderer (with vsync when asked for), unless SDL can offer only its software renderer.
    // QV_PRESENT=surface or =texture overrides the choice. False when nothing can present.
    bool Open(SDL_Window* window, bool vsync);
    // Opens one way only (benchmarks; `driver` names the renderer, nullptr for SDL's choice).
    bool OpenWindowSurface(SDL_Window* window);
    bool OpenTexture(SDL_Window* window, bool vsync, const char* driver);
    void Close();
    bool IsOpen() const { return FWay != TPresentWay::Closed; }
    TPresentWay Way() const { return FWay; }
    const char* WayName() const;
    // True when a present waits for the display's vertical retrace.
    bool Paced() const { return FPaced; }

    bool OutputSize(int32_t& width, int32_t& height) const;
    // Shows the frame (width by height 565 pixels, no padding) scaled into dest, black around it. A
    // dest that is not a whole multiple of the frame is reached by the filter: on a renderer, a
    // sharp-bilinear frame is stretched here into a texture of dest's size that the renderer only
    // copies, so that both ways show the same pixels.
    void Present(const uint16_t* frame, int32_t width, int32_t height, const SDL_Rect& dest,
                 TScaleFilter filter = TScaleFilter::Nearest);
    // Fills the whole output with one colour.
    void Fill(uint8_t r, uint8_t g, uint8_t b);
    // The window's content was lost (exposed, resized): the next present repaints all of it.
    void Invalidate() { FDamaged = true; }

  private:
    bool MakeTexture(int32_t width, int32_t height);
    SDL_Window* FWindow = nullptr;
    TPresentWay FWay = TPresentWay::Closed;
    bool FPaced = false, FDamaged = true;
    SDL_Renderer* FRenderer = nullptr;
    SDL_Texture* FTexture = nullptr;
    Uint32 FTextureFormat = 0, FSurfaceFormat = 0;
    int32_t FTextureWidth = 0, FTextureHeight = 0;
    SDL_Surface* FSurface = nullptr; // the window surface last drawn on
    SDL_Rect FLastDest{0, 0, 0, 0};
    std::unique_ptr<TPixelConverter> FConverter;
    // The frame the window surface shows (its width and filter), to send only what changed since.
    std::vector<uint16_t> FShown;
    int32_t FShownWidth = 0;
    TScaleFilter FShownFilter = TScaleFilter::Nearest;
    std::vector<uint8_t> FChangedRows;
    std::vector<int32_t> FDrawnRows;
};

// The rectangles of the picture's rows (ascending, counted from its top) to send to the window
// system: nearby rows joined, and one rectangle over all of them where they are many.
std::vector<SDL_Rect> RowRects(const std::vector<int32_t>& rows, const SDL_Rect& picture);

// The frame's place in the output by the rule (FitPicture): centred, at the largest whole-number
// scale that fits or as large as it fits, or, when the output is smaller than the frame, scaled
// down with its aspect kept.
SDL_Rect FitFrame(int32_t outWidth, int32_t outHeight, int32_t frameWidth, int32_t frameHeight,
                  TPictureScale rule = TPictureScale::Integer);

// The filter that draws the picture by the rule: Fit's sizes between whole multiples are sharp.
TScaleFilter FilterFor(TPictureScale rule);

// With QV_TRACE_TIMING set, the times from the process's start to its first presented frame and to
// its first frame that is not all black, and at the end the count of frames presented, on stderr.
void NoteFramePresented(const uint16_t* frame, size_t pixels);

} // namespace qv
