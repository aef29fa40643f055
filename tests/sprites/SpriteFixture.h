// A main window without form data for the sprite classes: the nine image slots as small fixture
// bitmaps in which every cell of every slot has a colour of its own, a sprite engine on a 640 by
// 480 surface, a wave list without a sound device, and a log of the effect plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSounds.h"
#include "platform/toolkit/DXSprite.h"
#include "platform/toolkit/Runtime.h"
#include "platform/toolkit/Trace.h"

namespace qv::test {

// The colour of cell `cell` of slot `slot`: red tells the slot, green the cell.
constexpr TColor CellColor(int32_t slot, int32_t cell) {
    return static_cast<TColor>((slot * 25 + 5) | (((cell + 1) * 5) << 8) | (200 << 16));
}

struct TSeenCell {
    int32_t Slot, Cell;
    bool operator==(const TSeenCell&) const = default;
};

class TSpriteFixture {
  public:
    TSpriteFixture() : Surface(640, 480) {
        ResetModuleState();
        Form = new TMainForm(nullptr);
        Form->DXImageList = new TDXImageList(Form);
        const struct {
            int32_t Width, Height, PatternWidth, PatternHeight;
        } slots[9] = {{798, 114, 114, 114}, {624, 185, 0, 0},   {640, 480, 0, 0},
                      {798, 114, 114, 114}, {2520, 81, 60, 81}, {640, 480, 0, 0},
                      {240, 81, 0, 0},      {180, 81, 0, 0},    {120, 81, 0, 0}};
        for (int32_t s = 0; s < 9; ++s) {
            TPictureCollectionItem& item = Form->DXImageList->Items.Add();
            item.Bitmap.Width = slots[s].Width;
            item.Bitmap.Height = slots[s].Height;
            item.PatternWidth = slots[s].PatternWidth;
            item.PatternHeight = slots[s].PatternHeight;
            const int32_t cellWidth = item.Width();
            item.Bitmap.Palette.push_back(0); // index 0: black, the transparent colour
            for (int32_t c = 0; c < item.PatternCount(); ++c)
                item.Bitmap.Palette.push_back(CellColor(s, c));
            item.Bitmap.Pixels.resize(static_cast<size_t>(item.Bitmap.Width) * item.Bitmap.Height);
            for (int32_t y = 0; y < item.Bitmap.Height; ++y)
                for (int32_t x = 0; x < item.Bitmap.Width; ++x)
                    item.Bitmap.Pixels[static_cast<size_t>(y) * item.Bitmap.Width + x] =
                        static_cast<uint8_t>(1 + x / cellWidth);
            item.Transparent = s != 2 && s != 5;
            item.Restore();
        }
        Form->DXSpriteEngine = new TDXSpriteEngine(Form);
        Form->DXSpriteEngine->Engine->SetSurface(&Surface);
        Form->DXWaveList = new TDXWaveList(Form);
        for (const char* name : {"Commodore", "Woosh", "Plop", "Decrunch"})
            Form->DXWaveList->Items.Add().Name = name;
        SfxEnabled = true;
        RandomGenerator().Seed(1);
        SetPlatformObserver([this](std::string_view e) { Plays.emplace_back(e); });
    }
    ~TSpriteFixture() {
        SetPlatformObserver(nullptr);
        delete Form;
        ResetModuleState();
    }

    TSpriteEngine& Engine() { return *Form->DXSpriteEngine->Engine; }
    // The balls play on the window's own stage: its image list and its rule for a ball that leaves.
    IBallStage& Stage() { return *Form; }
    TDXImageList& Images() { return *Form->DXImageList; }

    // One frame of the main scene's sprite work: move, sweep, draw on a cleared surface.
    void Frame(int32_t moveCount = 1) {
        Engine().Move(moveCount);
        Engine().Dead();
        Draw();
    }
    void Draw() {
        Surface.Fill(0);
        Engine().Draw();
    }

    // The slot and cell whose colour the surface shows at (x, y), if any.
    std::optional<TSeenCell> SeenAt(int32_t x, int32_t y) const {
        const uint16_t p = Surface.At(x, y);
        for (int32_t s = 0; s < 9; ++s)
            for (int32_t c = 0; c < 42; ++c)
                if (p == Rgb565FromColor(CellColor(s, c))) return TSeenCell{s, c};
        return std::nullopt;
    }

    template <typename T> std::vector<T*> SpritesOf() {
        std::vector<T*> found;
        for (int32_t i = 0; i < Engine().Count(); ++i)
            if (auto* s = dynamic_cast<T*>(Engine().Items(i))) found.push_back(s);
        return found;
    }

    TMainForm* Form = nullptr;
    TSurface16 Surface;
    std::vector<std::string> Plays;
};

} // namespace qv::test
