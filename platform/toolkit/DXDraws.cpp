// Display initialisation, presentation and the drawing of image-list cells.
#include "platform/toolkit/DXDraws.h"

#include <algorithm>
#include <atomic>

#include "platform/base/PixelRows.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Trace.h"

namespace qv {

namespace {
// A mark no other kept picture has had (0 is never given).
uint64_t NextMark() {
    static std::atomic<uint64_t> marks{0};
    return ++marks;
}
constexpr uint64_t UsPerSecond = 1000000;
constexpr uint64_t FramesPerSecond = 60;
uint64_t FrameTimeUs(uint64_t frame) {
    return frame * UsPerSecond / FramesPerSecond;
}
} // namespace

TDXDraw::TDXDraw(TComponent* owner) : TComponent(owner) {}

TDXDraw::~TDXDraw() {
    Finalize();
}

void TDXDraw::Loaded() {
    if (AutoInitialize) Initialize();
}

void TDXDraw::Initialize() {
    Finalize();
    TracePlatformCall("DXDraw.Initialize");
    auto& video = Application().Video();
    auto* form = dynamic_cast<TForm*>(Owner());
    if (!(form ? form->HandleNeeded() : video.CreateWindow(Application().Title, {})))
        throw EDirectDrawError("DirectDraw cannot be initialized");

    char text[64];
    std::snprintf(text, sizeof text, "Display mode cannot be changed (%dx%d %dbit)", Display.Width,
                  Display.Height, Display.BitCount);
    int32_t desktopWidth = 0, desktopHeight = 0;
    // The picture is shown scaled, never by switching the desktop's mode: any desktop at least as
    // large as the display's mode can show it. Only 16 bits per pixel is produced.
    if (Display.BitCount != 16 || !video.DesktopSize(desktopWidth, desktopHeight) ||
        desktopWidth < Display.Width || desktopHeight < Display.Height)
        throw EDirectDrawError(text);

    const int32_t refresh = NominalRefreshRate(video.RefreshRate());
    FVsync = refresh > 0;
    if (!video.OpenFrameBuffer(FVsync)) throw EDirectDrawError("Primary Surface cannot be made");
    FVsync = FVsync && video.PresentIsPaced();
    FPacer = TFramePacer(refresh);

    FBack = TSurface16(SurfaceWidth, SurfaceHeight);
    FCanvas.SetSurface(&FBack);
    FInitialized = true;
    FInitializing = true;
    FFrameIndex = 0;
    FFrameEpochUs = Application().Clock().NowUs();
    FWaitCheckRefreshes = 0;
    FWaitCheckUs = FFrameEpochUs;
    try {
        if (OnInitialize) OnInitialize(this);
        for (TDXImageList* list : FImageLists)
            list->RestoreSurfaces();
    } catch (...) {
        FInitializing = false;
        throw;
    }
    FInitializing = false;
}

void TDXDraw::Finalize() {
    if (!FInitialized) return;
    TracePlatformCall("DXDraw.Finalize");
    FInitialized = false;
    if (OnFinalize) OnFinalize(this);
    Application().Video().CloseFrameBuffer();
}

bool TDXDraw::CanDraw() {
    return FInitialized && !FInitializing && !SurfacesLost && Application().Video().FrameBufferOpen();
}

void TDXDraw::PaceFrame() {
    IClock& clock = Application().Clock();
    ++FFrameIndex;
    uint64_t target = FFrameEpochUs + FrameTimeUs(FFrameIndex);
    const uint64_t now = clock.NowUs();
    if (now > target) {
        // Late (a long wait, or a slow machine): continue on the next frame boundary from here.
        const uint64_t behind = now - FFrameEpochUs;
        FFrameIndex = (behind * FramesPerSecond + UsPerSecond - 1) / UsPerSecond;
        target = FFrameEpochUs + FrameTimeUs(FFrameIndex);
    }
    if (target > now) clock.SleepUs(target - now);
}

// A frame on a display whose presents wait for its vertical blank: shown for as many refreshes as
// the pacer gives it (none: a display slower than 60 Hz drops it).
void TDXDraw::PresentForRefreshes() {
    IVideo& video = Application().Video();
    const int32_t refreshes = FPacer.NextFrameRefreshes();
    if (refreshes == 0) return;
    video.Present(FBack);
    ++FPresentCount;
    for (int32_t i = 1; i < refreshes; ++i)
        video.PresentAgain();
    CheckRefreshWaits(refreshes);
}

// A display that reports a refresh rate but whose presents do not wait (a driver without vsync, a
// window the compositor does not show) would run the show far too fast: when half a second's
// refreshes take less than half their time, the clock paces the frames from then on.
void TDXDraw::CheckRefreshWaits(int32_t refreshes) {
    FWaitCheckRefreshes += refreshes;
    const int32_t checkEvery = std::max(FPacer.RefreshHz() / 2, 1);
    if (FWaitCheckRefreshes < checkEvery) return;
    const uint64_t now = Application().Clock().NowUs();
    const uint64_t expected = uint64_t(FWaitCheckRefreshes) * UsPerSecond / uint64_t(FPacer.RefreshHz());
    if (now - FWaitCheckUs < expected / 2) {
        FVsync = false;
        FFrameIndex = 0;
        FFrameEpochUs = now;
    }
    FWaitCheckRefreshes = 0;
    FWaitCheckUs = now;
}

void TDXDraw::Flip() {
    if (!FInitialized || !Application().Active()) return;
    if (FVsync) {
        PresentForRefreshes();
        return;
    }
    PaceFrame();
    Application().Video().Present(FBack);
    ++FPresentCount;
}

int32_t TPictureCollectionItem::PatternCount() const {
    const int32_t w = Width(), h = Height();
    if (w <= 0 || h <= 0) return 0;
    return (Bitmap.Width / w) * (Bitmap.Height / h);
}

TRect TPictureCollectionItem::PatternRect(int32_t pattern) const {
    const int32_t w = Width(), h = Height();
    const int32_t perRow = w > 0 ? Bitmap.Width / w : 0;
    if (perRow <= 0) return {};
    const int32_t x = (pattern % perRow) * w, y = (pattern / perRow) * h;
    return {x, y, x + w, y + h};
}

void TPictureCollectionItem::Restore() {
    static uint64_t restores = 0;
    FGeneration = ++restores;
    FSurface = ToSurface16(Bitmap);
    FKey = Rgb565FromColor(TransparentColor);
    FSpans.clear();
    const int32_t cells = PatternCount(), w = Width(), h = Height();
    FSpans.reserve(static_cast<size_t>(cells) * static_cast<size_t>(std::max(h, 0)));
    for (int32_t p = 0; p < cells; ++p) {
        const TRect cell = PatternRect(p);
        for (int32_t y = 0; y < h; ++y) {
            const uint16_t* row = FSurface.Row(cell.Top + y) + cell.Left;
            int32_t left = 0, right = w;
            while (left < w && row[left] == FKey)
                ++left;
            while (right > left && row[right - 1] == FKey)
                --right;
            FSpans.push_back({left, right, std::find(row + left, row + right, FKey) == row + right});
        }
    }
    FSpansCells = cells;
    FSpansWidth = w;
    FSpansHeight = h;
}

void TPictureCollectionItem::Draw(TSurface16& dest, int32_t x, int32_t y, int32_t pattern) const {
    if (!HasSurface() || pattern < 0 || pattern >= PatternCount()) return;
    const TRect cell = PatternRect(pattern);
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + cell.Width(), dest.Width()),
                  y1 = std::min(y + cell.Height(), dest.Height());
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t n = x1 - x0;
    const int32_t from = cell.Left + (x0 - x), to = from + n; // source columns of the visible part
    // Spans made for other cells (the cell size changed after the last restore) are not used: the
    // whole row is copied by key then.
    const bool spansFit =
        FSpansHeight == cell.Height() && FSpansWidth == cell.Width() && pattern < FSpansCells;
    const TSpan* spans = spansFit ? FSpans.data() + static_cast<size_t>(pattern) * FSpansHeight : nullptr;
    for (int32_t dy = y0; dy < y1; ++dy) {
        const int32_t sy = cell.Top + dy - y;
        const uint16_t* src = FSurface.Row(sy);
        if (!Transparent) {
            std::copy(src + from, src + to, dest.RowSpan(dy, x0, x1) + x0);
            continue;
        }
        // The row's columns from its first pixel that is not the key to its last, clipped to the
        // visible part, copied by colour key.
        const TSpan span = spans ? spans[dy - y] : TSpan{0, cell.Width(), false};
        const int32_t a = std::max(cell.Left + span.Left, from), b = std::min(cell.Left + span.Right, to);
        if (a >= b) continue;
        const int32_t left = x0 + (a - from), right = x0 + (b - from);
        uint16_t* out = dest.RowSpan(dy, left, right) + left;
        if (span.Solid)
            std::copy(src + a, src + b, out);
        else
            CopyKeyedRow(out, src + a, static_cast<size_t>(b - a), FKey);
    }
}

void TPictureCollectionItem::StretchDraw(TSurface16& dest, const TRect& rect, int32_t pattern) const {
    if (!HasSurface() || pattern < 0 || pattern >= PatternCount()) return;
    const int32_t rw = rect.Width(), rh = rect.Height();
    if (rw <= 0 || rh <= 0) return;
    const TRect cell = PatternRect(pattern);
    const int32_t x0 = std::max(rect.Left, 0), y0 = std::max(rect.Top, 0);
    const int32_t x1 = std::min(rect.Right, dest.Width()), y1 = std::min(rect.Bottom, dest.Height());
    for (int32_t dy = y0; dy < y1; ++dy) {
        const int64_t sy = cell.Top + static_cast<int64_t>(dy - rect.Top) * cell.Height() / rh;
        const uint16_t* src = FSurface.Row(static_cast<int32_t>(sy));
        uint16_t* dst = dest.Row(dy);
        for (int32_t dx = x0; dx < x1; ++dx) {
            const uint16_t p = src[cell.Left + static_cast<int64_t>(dx - rect.Left) * cell.Width() / rw];
            if (!Transparent || p != FKey) dst[dx] = p;
        }
    }
}

void TKeptDraw::Draw(TSurface16& dest, std::span<const TCell> cells) {
    const auto drawEach = [&] {
        for (const TCell& c : cells)
            c.Item->Draw(dest, c.X, c.Y, c.Pattern);
    };
    // Only a first cell that is opaque and covers the destination makes the picture independent
    // of what the destination held.
    if (cells.empty()) return;
    const TPictureCollectionItem& first = *cells.front().Item;
    const TCell& base = cells.front();
    if (first.Transparent || !first.HasSurface() || base.X > 0 || base.Y > 0 || base.Pattern < 0 ||
        base.Pattern >= first.PatternCount() || base.X + first.Width() < dest.Width() ||
        base.Y + first.Height() < dest.Height()) {
        FKeys.clear();
        drawEach();
        return;
    }
    const auto keyOf = [](const TCell& c) {
        return TKey{c, c.Item->Generation(), c.Item->Width(), c.Item->Height(), c.Item->Transparent};
    };
    bool same = FKeys.size() == cells.size() && FPicture.Width() == dest.Width() &&
                FPicture.Height() == dest.Height();
    for (size_t i = 0; same && i < cells.size(); ++i)
        same = FKeys[i] == keyOf(cells[i]);
    if (!same) {
        drawEach();
        FPicture = dest;
        FKeys.clear();
        for (const TCell& c : cells)
            FKeys.push_back(keyOf(c));
        ++FBuilds;
        FMark = NextMark();
        dest.MarkClean(FMark);
        return;
    }
    const uint16_t* picture = FPicture.Data();
    const bool holdsPicture = dest.CleanMark() == FMark;
    uint16_t* pixels = dest.Data();
    if (holdsPicture) {
        // The destination still holds the picture outside what was drawn over since.
        for (int32_t y = 0; y < dest.Height(); ++y) {
            const TSurface16::TSpan d = dest.Damage(y);
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(dest.Width());
            if (d.Left < d.Right)
                std::copy(picture + row + d.Left, picture + row + d.Right, pixels + row + d.Left);
        }
    } else {
        std::copy(picture, picture + static_cast<size_t>(dest.Width()) * dest.Height(), pixels);
    }
    dest.MarkClean(FMark);
}

void TDXImageList::SetDXDraw(TDXDraw* draw) {
    FDraw = draw;
    if (draw) draw->RegisterImageList(this);
}

void TDXImageList::RestoreSurfaces() {
    for (auto& item : Items.List)
        item->Restore();
}

} // namespace qv
