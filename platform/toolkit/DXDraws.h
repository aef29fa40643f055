// The full-screen display with page flipping and the image list whose slots it draws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/toolkit/Bitmap.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/FramePacer.h"
#include "platform/toolkit/Graphics.h"

namespace qv {

class EDirectDrawError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TDXDrawOption : uint32_t {
    doFullScreen = 1u << 0,
    doNoWindowChange = 1u << 1,
    doAllowReboot = 1u << 2,
    doWaitVBlank = 1u << 3,
    doAllowPalette256 = 1u << 4,
    doSystemMemory = 1u << 5,
    doStretch = 1u << 6,
    doCenter = 1u << 7,
    doFlip = 1u << 8,
    do3D = 1u << 9,
    doDirectX7Mode = 1u << 10,
    doRetainedMode = 1u << 11,
    doHardware = 1u << 12,
    doSelectDriver = 1u << 13,
    doZBuffer = 1u << 14,
};

struct TDXDrawDisplay {
    int32_t Width = 640, Height = 480, BitCount = 8;
    bool FixedBitCount = false, FixedRatio = false, FixedSize = false;
};

class TDXImageList;

// The display: a 640 by 480 back surface at 16 bits per pixel, presented by a page flip paced at
// 60 frames per second: on a display of known refresh rate by presents that wait for its vertical
// blank, each frame held for whole refreshes (TFramePacer); otherwise, and on a virtual clock, by
// the clock. Exclusive full screen is a borderless full-screen window that shows the
// picture scaled with its aspect kept; the desktop's own mode is never changed.
class TDXDraw : public TComponent {
  public:
    explicit TDXDraw(TComponent* owner);
    ~TDXDraw() override;

    int32_t Left = 0, Top = 0, Width = 100, Height = 100;
    bool AutoInitialize = true, AutoSize = true;
    TColor Color = 0xF0F0F0;
    TDXDrawDisplay Display;
    int32_t SurfaceWidth = 640, SurfaceHeight = 480;
    uint32_t Options = doAllowReboot | doWaitVBlank | doCenter | doDirectX7Mode | doHardware | doSelectDriver;
    int32_t TabOrder = 0;
    TNotifyEvent OnInitialize, OnFinalize;

    void Initialize();
    void Finalize();
    bool Initialized() const { return FInitialized; }
    // The ready test: initialised, not initialising, surfaces present (restored if they were lost).
    bool CanDraw();
    TSurface16& Surface() { return FBack; }
    TCanvas& SurfaceCanvas() { return FCanvas; }
    void Fill(uint16_t deviceColor) { FBack.Fill(deviceColor); }
    void Flip();

    // Image lists bound to this display build their drawing surfaces when it initialises.
    void RegisterImageList(TDXImageList* list) { FImageLists.push_back(list); }
    // For tests: the surfaces are lost and cannot be restored until cleared.
    bool SurfacesLost = false;
    uint64_t PresentCount() const { return FPresentCount; }
    // True while presents are paced by the display's vertical blank rather than by the clock.
    bool PacedByRefresh() const { return FVsync; }

    void OwnerHandleDestroying() override { Finalize(); }
    void Loaded() override;

  private:
    void PaceFrame();
    void PresentForRefreshes();
    void CheckRefreshWaits(int32_t refreshes);
    bool FInitialized = false, FInitializing = false, FVsync = false;
    TSurface16 FBack;
    TCanvas FCanvas;
    std::vector<TDXImageList*> FImageLists;
    uint64_t FPresentCount = 0;
    uint64_t FFrameIndex = 0, FFrameEpochUs = 0;
    TFramePacer FPacer{ShowFramesPerSecond};
    // Refreshes presented since FWaitCheckUs, to see that presents really wait for them.
    int32_t FWaitCheckRefreshes = 0;
    uint64_t FWaitCheckUs = 0;
};

// One slot of the image list: a bitmap cut into equal cells, drawn with its transparent colour
// skipped when Transparent is set.
class TPictureCollectionItem {
  public:
    TBitmap8 Bitmap;                             // kept for the whole run
    int32_t PatternWidth = 0, PatternHeight = 0; // 0: the whole bitmap
    int32_t SkipWidth = 0, SkipHeight = 0;
    bool Transparent = true, SystemMemory = false;
    TColor TransparentColor = 0;
    std::string Name;

    int32_t Width() const { return PatternWidth > 0 ? PatternWidth : Bitmap.Width; }
    int32_t Height() const { return PatternHeight > 0 ? PatternHeight : Bitmap.Height; }
    int32_t PatternCount() const;
    TRect PatternRect(int32_t pattern) const;

    // Builds the 16-bit drawing surface from the bitmap (display initialisation and restores).
    void Restore();
    bool HasSurface() const { return FSurface.Width() > 0; }
    // Changes with every Restore: a picture made of this slot's surface is stale when it differs.
    uint64_t Generation() const { return FGeneration; }
    const TSurface16& DrawingSurface() const { return FSurface; }

    // Copies cell `pattern` with its top-left corner at (x, y), clipped to the destination.
    void Draw(TSurface16& dest, int32_t x, int32_t y, int32_t pattern) const;
    // Scales cell `pattern` into rect (right and bottom exclusive) by nearest neighbour, clipped.
    void StretchDraw(TSurface16& dest, const TRect& rect, int32_t pattern) const;

  private:
    // For each row of each cell, the columns (from the cell's left edge) from its first pixel that
    // is not the colour key to its last, so that a keyed draw skips the rest of the row unseen, and
    // whether no key pixel lies between them (then the span is copied as it is).
    struct TSpan {
        int32_t Left, Right; // right exclusive; Left == Right for a row of key pixels only
        bool Solid;
    };
    TSurface16 FSurface;
    uint64_t FGeneration = 0;
    uint16_t FKey = 0;
    std::vector<TSpan> FSpans; // row r of cell p: FSpans[p * FSpansHeight + r]
    int32_t FSpansCells = 0, FSpansWidth = 0, FSpansHeight = 0; // the cells they were made for
};

// Cells drawn one over another, the first opaque and covering the whole destination, kept as the
// picture they make: drawing the same cells at the same places again copies the kept picture, while
// every slot still has the surface (the generation) and the transparency it had. While the
// destination keeps the mark it was given with the picture, only the columns drawn over since are
// copied back. Anything else draws the cells one by one, as Draw does.
class TKeptDraw {
  public:
    struct TCell {
        const TPictureCollectionItem* Item = nullptr;
        int32_t X = 0, Y = 0, Pattern = 0;
    };
    void Draw(TSurface16& dest, std::span<const TCell> cells);
    uint64_t Builds() const { return FBuilds; } // how often the picture was made (tests)

  private:
    struct TKey {
        TCell Cell;
        uint64_t Generation = 0;
        int32_t Width = 0, Height = 0; // of the slot's cells
        bool Transparent = false;
        bool operator==(const TKey& o) const {
            return Cell.Item == o.Cell.Item && Cell.X == o.Cell.X && Cell.Y == o.Cell.Y &&
                   Cell.Pattern == o.Cell.Pattern && Generation == o.Generation && Width == o.Width &&
                   Height == o.Height && Transparent == o.Transparent;
        }
    };
    std::vector<TKey> FKeys;
    TSurface16 FPicture;
    uint64_t FMark = 0; // the destination holds FPicture outside its damage while it has this mark
    uint64_t FBuilds = 0;
};

class TDXImageList : public TComponent {
  public:
    explicit TDXImageList(TComponent* owner) : TComponent(owner) {}
    void SetDXDraw(TDXDraw* draw);
    TDXDraw* DXDraw() const { return FDraw; }

    struct TItems {
        std::vector<std::unique_ptr<TPictureCollectionItem>> List;
        std::vector<TColor> ColorTable = std::vector<TColor>(256, 0);
        TPictureCollectionItem& Add() {
            return *List.emplace_back(std::make_unique<TPictureCollectionItem>());
        }
        TPictureCollectionItem& operator[](size_t i) { return *List.at(i); }
        const TPictureCollectionItem& operator[](size_t i) const { return *List.at(i); }
        size_t Count() const { return List.size(); }
    } Items;

    void RestoreSurfaces();

  private:
    TDXDraw* FDraw = nullptr;
};

} // namespace qv
