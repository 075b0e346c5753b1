#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld
{

class FinishController;
class ISkierRaceContext;

/// What the race driver uses of the ski area around the course: the slope-segment graph with its object groups,
/// the start and finish areas and the terrain's finish positions. The segment manager implements it.
class IRaceArea
{
public:
    virtual ~IRaceArea() = default;

    /// The slope segment holding the ground point `position2d` (world x, z), searched from `lastSegmentId` first;
    /// negative when the point lies on no segment.
    virtual std::int32_t GetSegmentId(const engine::Vector2& position2d, std::int32_t lastSegmentId) const = 0;

    /// Restarts the start area's beep; false when there is no start area.
    virtual bool PlayStartBeep() = 0;
    /// Plays the start area's crowd and trainer sounds; false when there is no start area.
    virtual bool PlayStartSounds() = 0;
    /// Plays the finish area's win or lose sound (nothing without a finish area).
    virtual void PlayFinishSound(bool isWin) = 0;
    /// (Re)computes the finish area's run-out path when the area has a finish area with one.
    virtual void InitFinishSpline() = 0;
    /// A run-out controller on the finish area's path for the race `gamePlay`; null without a finish area.
    virtual std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay) = 0;
    /// Free ride: a run-out controller on the finish area of segment `segmentId` (its path initialised first);
    /// null when the segment has no object group or no finish area.
    virtual std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay,
                                                                     std::int32_t segmentId) = 0;

    /// The segment has an object group.
    virtual bool HasObjectGroup(std::int32_t segmentId) const = 0;
    /// Id of the finish area of the segment's object group, -1 when none.
    virtual std::int32_t GetFinishAreaId(std::int32_t segmentId) const = 0;
    /// World position, forward and right axes of the terrain's finish position `finishId`; false when unknown.
    virtual bool GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                                   engine::Vector3& right) const = 0;
    /// The (x, z) points of every spline-placed object and snow edge in use in the segment's object group, in
    /// group order (the polylines free-ride skiers crash into).
    virtual std::vector<std::vector<engine::Vector2>> GetEdgePolylines(std::int32_t segmentId) const = 0;
};

} // namespace korveld
