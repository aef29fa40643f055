// The checkered balls: a ball growing in over six frames, then bouncing, resting, rolling off to
// the right and replacing itself with a new growing ball at a random place.
#pragma once

#include <cstdint>

#include "platform/toolkit/DXSprite.h"

namespace qv {

class TDXImageList;

// What the balls need from the window that shows them. The balls make their successors
// themselves, so every ball hands its stage on to the one it leaves behind.
class IBallStage {
  public:
    // The image list holding the ball slots (sprites/ImageSlots.h).
    virtual TDXImageList& BallImages() = 0;
    // A ball has rolled off to the right; called before its successor is placed.
    virtual void BallLeft() = 0;

  protected:
    ~IBallStage() = default;
};

// Shows the cells of the shrinking-ball slot from 5 down to 0, one per move, and in its seventh
// move dies and leaves a TBall at its place.
class TGrowBall : public TImageSprite {
  public:
    TGrowBall(TSprite* engine, IBallStage& stage, double x, double y, int32_t z);

  protected:
    void DoMove(int32_t moveCount) override;

  private:
    IBallStage& FStage;
};

class TBall : public TImageSprite {
  public:
    TBall(TSprite* engine, IBallStage& stage, double x, double y, double speedX, double speedY,
          int32_t rollPos, int32_t z);

    double SpeedX;         // pixels per frame, positive to the right
    double SpeedY;         // pixels per frame, positive downwards
    double RollPos;        // rolling position 0 to 6; its rounding is the cell shown
    double LastY = 0.0;    // Y at the start of the current move
    int32_t RestCount = 0; // moves in which the ball was found resting on the floor

    // Play area of the image's top-left corner, in pixels; speeds in pixels per frame.
    static constexpr double Gravity = 0.18; // added to SpeedY every move
    static constexpr double LeftWall = 74;
    static constexpr double RightWall = 456; // holds only until the first rest
    static constexpr double ExitLine = 640;
    static constexpr double Ceiling = 9;
    static constexpr double Floor = 354;
    static constexpr double FloorLoss = 0.2; // speed lost at each floor contact
    static constexpr double RestPush = 0.2;  // push to the right per resting move

  protected:
    void DoMove(int32_t moveCount) override;

  private:
    IBallStage& FStage;
};

} // namespace qv
