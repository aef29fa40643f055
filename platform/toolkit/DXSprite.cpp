// The sprite tree, its move pass, dead sweep and depth-ordered drawing.
#include "platform/toolkit/DXSprite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/toolkit/DXDraws.h"

namespace qv {

namespace {

// Truncation toward zero, saturated to the 32-bit range (NaN gives 0).
int32_t TruncToInt32(double v) {
    if (!(v == v)) return 0;
    // Casting a double outside the int32 range is undefined behaviour, so both limits are answered
    // before the cast; a value between them, such as -3.7, just loses its fraction and gives -3.
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

TSprite::TSprite(TSpriteEngine* engine) : FEngine(engine) {}

// A derived class is not built yet when this runs, so the child enters the parent's lists with the
// default Z of 0, and a later SetZ moves it. Without a parent the sprite has no engine, is in no
// list and is not counted.
TSprite::TSprite(TSprite* parent) : FParent(parent) {
    if (parent) {
        FEngine = parent->FEngine;
        parent->AddChild(this);
    }
}

TSprite::~TSprite() {
    // Children go newest first. Deleting one calls RemoveChild on this sprite, which pops the tail
    // at once or, while a move pass walks this list, only empties the slot; the next round then
    // pops that slot.
    while (!FList.empty()) {
        if (TSprite* last = FList.back())
            delete last; // takes itself out of FList
        else {
            FList.pop_back();
            --FListHoles;
        }
    }
    if (FParent) FParent->RemoveChild(this);
    if (FEngine && FEngine != this) {
        if (FDeaded) {
            FEngine->FDeadList[FDeadSlot] = nullptr;
            // The other marked sprites keep their FDeadSlot because the slot is emptied, not
            // erased. Once no live entry is left the whole list can go, except during a sweep,
            // which is still stepping through it and clears it at its end.
            if (--FEngine->FDeadLive == 0 && !FEngine->FSweeping) FEngine->FDeadList.clear();
        }
        --FEngine->FAllCount;
    }
}

void TSprite::AddChild(TSprite* child) {
    child->FListSlot = static_cast<uint32_t>(FList.size());
    FList.push_back(child);
    InsertIntoDrawList(child);
    if (FEngine) ++FEngine->FAllCount;
}

void TSprite::RemoveChild(TSprite* child) {
    FList[child->FListSlot] = nullptr;
    ++FListHoles;
    if (FMoving == 0) {
        while (!FList.empty() && FList.back() == nullptr) {
            FList.pop_back();
            --FListHoles;
        }
        // With 5 slots, 3 holes compact the list (6 > 5) and 2 do not. Renumbering costs the
        // length of the list, so waiting for that many holes keeps a removal cheap on average.
        if (FListHoles * 2 > FList.size()) CompactList();
    }
    RemoveFromDrawList(child);
}

void TSprite::CompactList() const {
    size_t to = 0;
    for (TSprite* s : FList)
        if (s) {
            s->FListSlot = static_cast<uint32_t>(to);
            FList[to++] = s;
        }
    FList.resize(to);
    FListHoles = 0;
}

TSprite* TSprite::Items(int32_t index) const {
    if (FListHoles > 0) {
        if (FMoving == 0) {
            CompactList();
        } else {
            // A move pass walks the list: count the live slots instead.
            for (TSprite* s : FList)
                if (s && index-- == 0) return s;
            throw std::out_of_range("TSprite::Items");
        }
    }
    // Without holes slot and index agree. A negative index turns into a huge size_t, so at()
    // throws std::out_of_range for it as well.
    return FList.at(static_cast<size_t>(index));
}

void TSprite::InsertIntoDrawList(TSprite* child) {
    // The newest of its group: drawn before every sprite of equal Z.
    TDrawGroup& group = FDrawGroups[child->FZ];
    child->FDrawSlot = static_cast<uint32_t>(group.Members.size());
    group.Members.push_back(child);
}

void TSprite::RemoveFromDrawList(TSprite* child) {
    const auto it = FDrawGroups.find(child->FZ);
    TDrawGroup& group = it->second;
    group.Members[child->FDrawSlot] = nullptr;
    ++group.Holes;
    // Draw holds an iterator into the map and an index into a group, so neither a group nor a slot
    // may go while it runs; TidyDrawGroups catches up after the outermost pass.
    if (FDrawing > 0) {
        FDrawHoles = true;
        return;
    }
    while (!group.Members.empty() && group.Members.back() == nullptr) {
        group.Members.pop_back();
        --group.Holes;
    }
    if (group.Members.empty()) {
        FDrawGroups.erase(it);
    } else if (group.Holes * 2 > group.Members.size()) {
        group.Squeeze();
    }
}

void TSprite::TDrawGroup::Squeeze() {
    size_t to = 0;
    for (TSprite* s : Members)
        if (s) {
            s->FDrawSlot = static_cast<uint32_t>(to);
            Members[to++] = s;
        }
    Members.resize(to);
    Holes = 0;
}

void TSprite::TidyDrawGroups() {
    FDrawHoles = false;
    for (auto it = FDrawGroups.begin(); it != FDrawGroups.end();) {
        TDrawGroup& group = it->second;
        if (group.Holes == group.Members.size()) {
            it = FDrawGroups.erase(it);
            continue;
        }
        if (group.Holes > 0) group.Squeeze();
        ++it;
    }
}

std::vector<TSprite*> TSprite::DrawList() const {
    std::vector<TSprite*> list;
    for (const auto& [z, group] : FDrawGroups)
        for (size_t i = group.Members.size(); i-- > 0;)
            if (group.Members[i]) list.push_back(group.Members[i]);
    return list;
}

void TSprite::SetZ(int32_t value) {
    if (value == FZ) return;
    // The removal finds the group through FZ, so it has to come before FZ changes, and the
    // insertion after.
    if (FParent) FParent->RemoveFromDrawList(this);
    FZ = value;
    if (FParent) FParent->InsertIntoDrawList(this);
}

void TSprite::Dead() {
    if (FDeaded || !FEngine || FEngine == this) return;
    FDeaded = true;
    FDeadSlot = static_cast<uint32_t>(FEngine->FDeadList.size());
    FEngine->FDeadList.push_back(this);
    ++FEngine->FDeadLive;
}

void TSprite::Move(int32_t moveCount) {
    if (Moving) DoMove(moveCount);
    // Taken after this sprite's own DoMove, so children it creates there still move in this pass.
    // The loop goes by index because the list may grow and reallocate under it, while FMoving
    // keeps the slots below count in place.
    const size_t count = FList.size();
    ++FMoving;
    for (size_t i = 0; i < count; ++i)
        if (TSprite* s = FList[i]) s->Move(moveCount);
    if (--FMoving == 0 && FListHoles > 0) {
        while (!FList.empty() && FList.back() == nullptr) {
            FList.pop_back();
            --FListHoles;
        }
        if (FListHoles * 2 > FList.size()) CompactList();
    }
}

void TSprite::Draw() {
    if (!Visible) return;
    if (FEngine && FEngine != this) {
        const TRect b = GetBoundsRect();
        const TRect s = FEngine->SurfaceRect();
        const int64_t left = std::max<int64_t>(b.Left, s.Left), top = std::max<int64_t>(b.Top, s.Top);
        // The far edges are summed in 64 bits, so they cannot wrap. On a surface 640 wide, X =
        // -10.5 with Width 10 spans -10 to 0 and is skipped; Width 11 reaches column 0 and is
        // drawn.
        const int64_t right = std::min<int64_t>(int64_t{b.Left} + Width, s.Right);
        const int64_t bottom = std::min<int64_t>(int64_t{b.Top} + Height, s.Bottom);
        if (left < right && top < bottom) DoDraw();
    }
    // Also reached when this sprite lies off the surface: the children have surface coordinates of
    // their own and are tested for themselves.
    if (FDrawGroups.empty()) return;
    ++FDrawing;
    for (auto& [z, group] : FDrawGroups)
        for (size_t i = group.Members.size(); i-- > 0;)
            if (TSprite* s = group.Members[i]) s->Draw();
    if (--FDrawing == 0 && FDrawHoles) TidyDrawGroups();
}

TRect TSprite::GetBoundsRect() const {
    const int32_t left = TruncToInt32(X), top = TruncToInt32(Y);
    // The sum is made in 64 bits and then clamped: left 2147483000 with Width 1000 gives a right
    // edge of 2147483647 instead of a negative one.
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
            // fmod keeps the sign of the position, hence the correction below: with AnimCount 4, a
            // position of -1.5 stays -1.5 and becomes 2.5. With AnimCount 0 nothing wraps, and
            // DoDraw's range check drops cells outside the image.
            AnimPos = std::fmod(AnimPos, static_cast<double>(AnimCount));
            if (AnimPos < 0) AnimPos += AnimCount;
        }
        return;
    }
    // This test has to come before the one for 0. With AnimCount at its default 0 the position
    // becomes -1 here and 0 below, so a still image settles on AnimStart.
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

// TSprite's destructor would free the children too, but only after the engine's own members are
// gone, and each child's destructor writes to FAllCount and FDeadList.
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
    if (FSweeping) return;
    // Each delete empties the sprite's slot (and those of its dead children); sprites marked during
    // the sweep join its end and go in the same sweep.
    FSweeping = true;
    // By index, with the size read anew each round, since a sprite's destructor may mark others
    // and make the list grow.
    for (size_t i = 0; i < FDeadList.size(); ++i)
        if (TSprite* s = FDeadList[i]) delete s;
    FDeadList.clear();
    FDeadLive = 0;
    FSweeping = false;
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
    // Bound anew for each draw, so the engine uses the surface the display has at that moment.
    Engine->SetSurface(&FDXDraw->Surface());
    Engine->Draw();
}

} // namespace qv
