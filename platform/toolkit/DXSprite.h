// The sprite engine: sprites in a tree under one root, moved once per frame, swept when dead and
// drawn onto the display's back surface in ascending depth.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/toolkit/Controls.h"

namespace qv {

class TDXDraw;
class TPictureCollectionItem;
class TSpriteEngine;

// A sprite belongs to its parent, which frees it. Creating one appends it to the parent's sprite
// list and inserts it into the parent's draw list (see SetZ for the place).
class TSprite {
  public:
    explicit TSprite(TSprite* parent);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    double X = 0.0, Y = 0.0;            // top-left corner, surface pixels, Y growing downwards
    int32_t Width = 0, Height = 0;      // pixels
    bool Visible = true, Moving = true; // on from creation

    // Depth: drawn in ascending Z. A sprite whose Z changes is taken out of its parent's draw list
    // and inserted before every sprite of equal Z, so among equal Z the newest is drawn first and
    // lies behind the older ones. Writing the value it already has does nothing.
    int32_t Z() const { return FZ; }
    void SetZ(int32_t value);

    // Marks the sprite dead (only the first call counts) and enters it in the engine's dead list;
    // it stays in every list until the engine's dead sweep frees it.
    void Dead();
    bool Deaded() const { return FDeaded; }

    TSprite* Parent() const { return FParent; }
    TSpriteEngine* Engine() const { return FEngine; }
    // Children in creation order.
    int32_t Count() const { return static_cast<int32_t>(FList.size() - FListHoles); }
    TSprite* Items(int32_t index) const;
    // Children in drawing order (a copy).
    std::vector<TSprite*> DrawList() const;

    // This sprite's move (when Moving), then its children's, over the count of children taken
    // before the first of them moves: a sprite created during the pass waits for the next one.
    void Move(int32_t moveCount);
    // This sprite (when it overlaps the engine's surface with an area above zero), then its
    // children in draw order; nothing of an invisible sprite.
    void Draw();

    // Left and top are X and Y truncated toward zero; right and bottom exclusive.
    virtual TRect GetBoundsRect() const;

  protected:
    virtual void DoDraw() {}
    virtual void DoMove(int32_t moveCount) { (void)moveCount; }

  private:
    friend class TSpriteEngine;
    explicit TSprite(TSpriteEngine* engine); // the root
    void AddChild(TSprite* child);
    void RemoveChild(TSprite* child);
    void InsertIntoDrawList(TSprite* child);
    void RemoveFromDrawList(TSprite* child);
    void CompactList() const;
    void TidyDrawGroups();

    // Every list operation costs constant time, so that spawning and sweeping n sprites costs time
    // linear in n: a removed sprite leaves an empty slot (nullptr) that a later pass squeezes out
    // once the holes are half of a list, and never while a pass walks that list.
    struct TDrawGroup {
        std::vector<TSprite*> Members; // in the order they joined; drawn from the last to the first
        uint32_t Holes = 0;
        // Closes the holes, keeping the order, and tells each member its new slot.
        void Squeeze();
    };

    TSprite* FParent = nullptr;
    TSpriteEngine* FEngine = nullptr;
    int32_t FZ = 0;
    bool FDeaded = false;
    uint32_t FListSlot = 0, FDrawSlot = 0, FDeadSlot = 0; // places in the parent's and engine's lists
    mutable std::vector<TSprite*> FList;                  // owned, creation order
    mutable uint32_t FListHoles = 0;
    // The children by Z, ascending: the draw order is each group's members from the newest to the
    // oldest, which puts a sprite that joins a Z before every sprite already there.
    std::map<int32_t, TDrawGroup> FDrawGroups;
    int32_t FMoving = 0, FDrawing = 0; // passes walking FList and FDrawGroups
    bool FDrawHoles = false;           // holes were left in a group while it was being drawn
};

// A sprite that shows one cell of an image slot, with a simple animation over the slot's cells.
class TImageSprite : public TSprite {
  public:
    explicit TImageSprite(TSprite* parent) : TSprite(parent) {}

    TPictureCollectionItem* Image = nullptr;
    int32_t AnimCount = 0; // cells the animation runs over
    bool AnimLooped = false;
    double AnimPos = 0.0;   // cells from AnimStart
    double AnimSpeed = 0.0; // cells per unit of move count
    int32_t AnimStart = 0;  // first cell

    // The cell a draw shows: AnimStart plus the whole part of AnimPos, truncated toward zero.
    int32_t CurrentCell() const;

  protected:
    // Draws the current cell at the bounds' top-left corner with the slot's transparency; a cell
    // below 0 or not below the slot's cell count draws nothing.
    void DoDraw() override;
    // Advances AnimPos by AnimSpeed times the move count. Without looping a position that reaches
    // AnimCount stops at AnimCount - 1, and one below 0 stops at 0, each with the speed set to 0.
    // With looping the position wraps into 0 .. AnimCount.
    void DoMove(int32_t moveCount) override;
};

// The root of a sprite tree and the surface it draws on.
class TSpriteEngine : public TSprite {
  public:
    explicit TSpriteEngine(TSurface16* surface = nullptr);
    ~TSpriteEngine() override;

    TSurface16* Surface() const { return FSurface; }
    void SetSurface(TSurface16* surface) { FSurface = surface; }
    // The surface rectangle; a sprite is drawn only when its bounds share area with it.
    TRect SurfaceRect() const;

    // Frees every sprite marked dead, in the order they were marked.
    void Dead();
    size_t DeadCount() const { return FDeadLive; }
    // Every sprite under the root, children included.
    int32_t AllCount() const { return FAllCount; }

  private:
    friend class TSprite;
    TSurface16* FSurface;
    std::vector<TSprite*> FDeadList; // marking order; a sprite freed outside the sweep leaves nullptr
    size_t FDeadLive = 0;
    bool FSweeping = false;
    int32_t FAllCount = 0;
};

// The component that holds the engine and binds it to the display's back surface.
class TDXSpriteEngine : public TComponent {
  public:
    explicit TDXSpriteEngine(TComponent* owner);
    ~TDXSpriteEngine() override;

    void SetDXDraw(TDXDraw* draw);
    TDXDraw* DXDraw() const { return FDXDraw; }

    TSpriteEngine* Engine = nullptr; // owned

    void Move(int32_t moveCount) { Engine->Move(moveCount); }
    void Dead() { Engine->Dead(); }
    // Draws the tree onto the display's back surface while the display can draw.
    void Draw();

  private:
    TDXDraw* FDXDraw = nullptr;
};

} // namespace qv
