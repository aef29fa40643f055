// The growing ball and the bouncing ball: every step counted per frame, none using the move count
// beyond the inherited animation step.
#include "sprites/Balls.h"

#include <cmath>

#include "platform/toolkit/Rounding.h"
#include "platform/toolkit/Runtime.h"
#include "sprites/ImageSlots.h"

namespace qv {

TGrowBall::TGrowBall(TSprite* engine, IBallStage& stage, double x, double y, int32_t z)
    : TImageSprite(engine), FStage(stage) {
    Image = &ImageSlot(stage.BallImages(), SlotBallShrink);
    Width = Image->Width();
    Height = Image->Height();
    AnimLooped = false;
    AnimSpeed = 0.02;
    AnimCount = Image->PatternCount();
    AnimStart = 0;
    AnimPos = AnimCount; // beyond the last cell: nothing is drawn before the first move
    X = x;
    Y = y;
    SetZ(z);
}

void TGrowBall::DoMove(int32_t moveCount) {
    // The first move clamps the position to the last cell and stops the animation's own speed;
    // from then on the position drops by one cell per move.
    TImageSprite::DoMove(moveCount);
    if (AnimPos == 0) {
        Dead();
        const int32_t speedX = 2 + Random(2); // drawn before the vertical speed
        const int32_t speedY = 1 + Random(3);
        new TBall(Engine(), FStage, X, Y, speedX, speedY, 0, 0);
    }
    AnimPos = AnimPos - 1.0;
}

TBall::TBall(TSprite* engine, IBallStage& stage, double x, double y, double speedX, double speedY,
             int32_t rollPos, int32_t z)
    : TImageSprite(engine), SpeedX(speedX), SpeedY(speedY), RollPos(rollPos), FStage(stage) {
    Image = &ImageSlot(stage.BallImages(), SlotBallAnim);
    Width = Image->Width();
    Height = Image->Height();
    AnimCount = Image->PatternCount();
    AnimStart = 0;
    X = x;
    Y = y;
    SetZ(z);
}

void TBall::DoMove(int32_t moveCount) {
    TImageSprite::DoMove(moveCount); // overwritten below: the cell follows RollPos
    LastY = Y;
    SpeedY = SpeedY + Gravity;
    X = X + SpeedX;
    Y = Y + SpeedY;

    if (X < LeftWall) {
        X = LeftWall;
        SpeedX = -SpeedX;
    }
    if (X > RightWall) {
        if (RestCount <= 0) {
            X = RightWall;
            SpeedX = -SpeedX;
        } else if (X > ExitLine) {
            // Gone off to the right: the stage hears of it, and a new ball grows in at a random place.
            FStage.BallLeft();
            const int32_t newX = 74 + Random(456); // drawn before the vertical place
            const int32_t newY = 9 + Random(114);
            new TGrowBall(Engine(), FStage, newX, newY, 2);
            Dead();
        }
        // Otherwise a ball that has rested passes the wall line.
    }
    if (Y < Ceiling) {
        Y = Ceiling;
        SpeedY = -SpeedY;
    }
    if (Y > Floor) {
        Y = Floor;
        SpeedY = -std::fabs(SpeedY - FloorLoss);
    }
    if (Y == Floor && LastY == Y) {
        RestCount = RestCount + 1;
        SpeedX = SpeedX + RestPush;
        SpeedY = 0;
    }

    const int32_t lastCell = AnimCount - 1;
    RollPos = RollPos + SpeedX / 4;
    if (RollPos < 0) RollPos = lastCell;
    if (RollPos > lastCell) RollPos = 0; // the excess is dropped
    AnimPos = RoundHalfEven(RollPos);
}

} // namespace qv
