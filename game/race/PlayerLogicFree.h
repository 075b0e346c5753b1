#pragma once

#include "engine/math/Vector2.h"
#include "game/race/PlayerLogicBase.h"

#include <limits>

namespace korveld
{

/// Free-ride racer: no gates. It finishes by crossing the finish line of the finish area on its slope segment,
/// crashes into the edges of slope objects and tracks when the skier is off the slope segments (no crash).
class PlayerLogicFree : public PlayerLogicBase
{
public:
    /// mOffPisteStartFrame while the skier is on a segment.
    static constexpr std::uint32_t NOT_OFF_PISTE = std::numeric_limits<std::uint32_t>::max();
    /// Half width of the finish line, metres.
    static constexpr float FINISH_LINE_HALF_WIDTH = 6.0f;
    /// Squared distance to an edge polyline at which the skier crashes (2 m).
    static constexpr float EDGE_CRASH_DISTANCE_SQR = 4.0f;

    PlayerLogicFree(GameplayBase& gameplay, RacerSetup setup);

    void Reset() override;
    std::int32_t NextFlagPairIndex() const override { return 0; }
    void ResetAfterCrash() override;
    void FixedStep() override;
    /// True from the frame after the skier left the slope segments until it is back on one.
    bool IsOffPiste() const override;

    /// True when an edge polyline of the segment's object group passes within 2 m of the point.
    bool CheckForObjectCollision(const engine::Vector2& playerPos2d, std::int32_t segmentId) const;
    /// Squared distance from `point` to the segment p1-p2.
    static float PointLineDistanceSqr(const engine::Vector2& p1, const engine::Vector2& p2,
                                      const engine::Vector2& point);

    std::int32_t FinishId() const { return mFinishId; }
    std::uint32_t OffPisteStartFrame() const { return mOffPisteStartFrame; }

private:
    std::int32_t mFinishId = -1;
    std::uint32_t mOffPisteStartFrame = NOT_OFF_PISTE;
};

} // namespace korveld
