#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/model/TrackDefinition.h"

#include <cstdint>

namespace korveld
{

class Flag;

/// A gate as gameplay sees it: its right and left pole, its line and forward direction, the pole radius, its
/// control point and whether it may be passed both ways. PassedFlag is the gate test every racer runs on every
/// fixed step. Poles are weak references: a pole that no longer exists counts as absent.
class FlagPair
{
public:
    /// Pole radius of an empty gate, metres.
    static constexpr float DEFAULT_RADIUS_FLAG = 0.5f;
    /// Radius of the skier's body for touching a pole, metres.
    static constexpr float RADIUS_BODY = 0.4f;
    /// Radius of a foot for touching a pole, metres.
    static constexpr float RADIUS_FOOT = 0.06f;
    /// A foot contact with the body lower than the pole's base plus this is a crash, metres.
    static constexpr float HEIGHT_FLAG_CRASH = 1.5f;
    /// Pole height: contacts with the body above base plus this do not move the pole, metres.
    static constexpr float HEIGHT_FLAG_TOTAL = 2.0f;

    /// Outcome of one step's test; stored numbers.
    enum class PassType : std::int32_t
    {
        Not_Passed = 0,
        Passed = 1,
        Missed = 2,
        HitPassed = 3,
        HitCrash = 4,
    };

    /// An empty gate with pole radius 0.5, filled later by Set.
    FlagPair();
    /// A one-way gate from two pole objects (either may be null) at their placed positions. The pole radius is the
    /// right pole's, else the left pole's, else 0.
    FlagPair(Flag* rightFlag, Flag* leftFlag, TrackDefinition::ControlPoint* controlPoint);

    void Set(Flag* rightFlag, Flag* leftFlag, const engine::Vector3& rightPos, const engine::Vector3& leftPos,
             TrackDefinition::ControlPoint* controlPoint, bool bidirectional);
    /// Stores the pole bases and derives the 2D positions, centre, radius and forward normal.
    void SetPositions(const engine::Vector3& right, const engine::Vector3& left);

    /// The gate test for one step of the body from `bodyPosPrev` to `bodyPosNext` with both foot positions.
    /// `interpolator` receives the fraction of the step at which the body crossed between the poles (0 otherwise).
    /// Poles are knocked only with `allowFlagHit`.
    PassType PassedFlag(const engine::Vector3& bodyPosPrev, const engine::Vector3& bodyPosNext,
                        const engine::Vector3& leftFootPos, const engine::Vector3& rightFootPos, float& interpolator,
                        bool allowFlagHit) const;

    /// The gate's control point is a checkpoint (a split time is taken here).
    bool IsSplittime() const { return mControlPoint != nullptr && mControlPoint->IsCheckpoint; }
    TrackDefinition::ControlPoint* ControlPoint() const { return mControlPoint; }
    const engine::Vector3& PositionRight() const { return mRightPos; }
    const engine::Vector3& PositionLeft() const { return mLeftPos; }
    const engine::Vector2& Center2d() const { return mCenter2d; }
    const engine::Vector2& Normal2d() const { return mNormal2d; }
    float Radius() const { return mRadius; }
    float FlagRadius() const { return mFlagRadius; }
    bool IsBidirectional() const { return mBidirectional; }
    Flag* RightFlag() const { return mFlagRight.Get(); }
    Flag* LeftFlag() const { return mFlagLeft.Get(); }

private:
    void TakeRadius();

    engine::Handle<Flag> mFlagRight;
    engine::Handle<Flag> mFlagLeft;
    engine::Vector3 mRightPos;
    engine::Vector3 mLeftPos;
    engine::Vector2 mFlagRight2d;
    engine::Vector2 mFlagLeft2d;
    engine::Vector2 mCenter2d;
    engine::Vector2 mNormal2d;
    float mRadius = 0.0f;
    bool mBidirectional = false;
    float mFlagRadius = DEFAULT_RADIUS_FLAG;
    TrackDefinition::ControlPoint* mControlPoint = nullptr;
};

} // namespace korveld
