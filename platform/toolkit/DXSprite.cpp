// The sprite tree, its move pass, dead sweep and depth-ordered drawing.
#include "platform/toolkit/DXSprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/toolkit/DXDraws.h"

namespace qv {

namespace {

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t TruncToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

TSprite::TSprite(TSpriteEngine* engine) : FEngine(engine) {}

TSprite::TSprite(TSprite* parent) : FParent(parent) {
    if (parent) {
        FEngine = parent->FEngine;
        parent->AddChild(this);
    }
}

TSprite::~TSprite() {
    while (!FList.empty())
        delete FList.back();
    if (FParent) FParent->RemoveChild(this);
    if (FEngine && FEngine != this) {
        if (FDeaded) {
            auto& dead = FEngine->FDeadList;
            dead.erase(std::remove(dead.begin(), dead.end(), this), dead.end());
        }
        --FEngine->FAllCount;
    }
}

void TSprite::AddChild(TSprite* child) {
    FList.push_back(child);
    InsertIntoDrawList(child);
    if (FEngine) ++FEngine->FAllCount;
}

void TSprite::RemoveChild(TSprite* child) {
    FList.erase(std::remove(FList.begin(), FList.end(), child), FList.end());
    FDrawList.erase(std::remove(FDrawList.begin(), FDrawList.end(), child), FDrawList.end());
}

void TSprite::InsertIntoDrawList(TSprite* child) {
    // Before the first sprite whose Z is not below the child's: ahead of every equal Z.
    const auto at = std::find_if(FDrawList.begin(), FDrawList.end(),
                                 [&](const TSprite* s) { return s->FZ >= child->FZ; });
    FDrawList.insert(at, child);
}

void TSprite::SetZ(int32_t value) {
    if (value == FZ) return;
    FZ = value;
    if (FParent) {
        auto& list = FParent->FDrawList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent->InsertIntoDrawList(this);
    }
}

void TSprite::Dead() {
    if (FDeaded || !FEngine || FEngine == this) return;
    FDeaded = true;
    FEngine->FDeadList.push_back(this);
}

void TSprite::Move(int32_t moveCount) {
    if (Moving) DoMove(moveCount);
    const size_t count = FList.size();
    for (size_t i = 0; i < count; ++i)
        FList[i]->Move(moveCount);
}

void TSprite::Draw() {
    if (!Visible) return;
    if (FEngine && FEngine != this) {
        const TRect b = GetBoundsRect();
        const TRect s = FEngine->SurfaceRect();
        const int64_t left = std::max<int64_t>(b.Left, s.Left), top = std::max<int64_t>(b.Top, s.Top);
        const int64_t right = std::min<int64_t>(int64_t{b.Left} + Width, s.Right);
        const int64_t bottom = std::min<int64_t>(int64_t{b.Top} + Height, s.Bottom);
        if (left < right && top < bottom) DoDraw();
    }
    for (size_t i = 0; i < FDrawList.size(); ++i)
        FDrawList[i]->Draw();
}

TRect TSprite::GetBoundsRect() const {
    const int32_t left = TruncToInt32(X), top = TruncToInt32(Y);
    return {left, top, static_cast<int32_t>(std::clamp<int64_t>(int64_t{left} + Width, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{top} + Height, INT32_MIN, INT32_MAX))};
}

int32_t TImageSprite::CurrentCell() const {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{AnimStart} + TruncToInt32(AnimPos), INT32_MIN, INT32_MAX));
}

void TImageSprite::DoDraw() {
    TSurface16* surface = Engine() ? Engine()->Surface() : nullptr;
    if (!Image || !surface) return;
    const int32_t cell = CurrentCell();
    if (cell < 0 || cell >= Image->PatternCount()) return;
    const TRect b = GetBoundsRect();
    Image->Draw(*surface, b.Left, b.Top, cell);
}

void TImageSprite::DoMove(int32_t moveCount) {
    AnimPos = AnimPos + AnimSpeed * moveCount;
    if (AnimLooped) {
        if (AnimCount > 0) {
            AnimPos = std::fmod(AnimPos, static_cast<double>(AnimCount));
            if (AnimPos < 0) AnimPos += AnimCount;
        }
        return;
    }
    if (AnimPos >= AnimCount) {
        AnimPos = AnimCount - 1;
        AnimSpeed = 0;
    }
    if (AnimPos < 0) {
        AnimPos = 0;
        AnimSpeed = 0;
    }
}

TSpriteEngine::TSpriteEngine(TSurface16* surface) : TSprite(this), FSurface(surface) {}

TSpriteEngine::~TSpriteEngine() {
    // The children go while the engine's lists still exist.
    while (Count() > 0)
        delete Items(Count() - 1);
}

TRect TSpriteEngine::SurfaceRect() const {
    if (!FSurface) return {};
    return {0, 0, FSurface->Width(), FSurface->Height()};
}

void TSpriteEngine::Dead() {
    // Each delete takes the sprite (and any dead children) out of the list.
    while (!FDeadList.empty())
        delete FDeadList.front();
}

TDXSpriteEngine::TDXSpriteEngine(TComponent* owner) : TComponent(owner), Engine(new TSpriteEngine) {}

TDXSpriteEngine::~TDXSpriteEngine() {
    delete Engine;
}

void TDXSpriteEngine::SetDXDraw(TDXDraw* draw) {
    FDXDraw = draw;
    Engine->SetSurface(draw ? &draw->Surface() : nullptr);
}

void TDXSpriteEngine::Draw() {
    if (!FDXDraw || !FDXDraw->CanDraw()) return;
    Engine->SetSurface(&FDXDraw->Surface());
    Engine->Draw();
}

} // namespace qv
