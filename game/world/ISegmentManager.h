#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace korveld
{

class CameraTower;
class SlopeSegment;
class TreePolyArea;

/// What the course renderers and cameras use of the ski area's slope-segment manager.
class ISegmentManager
{
public:
    virtual ~ISegmentManager() = default;

    /// Level of detail of the slope objects for a camera at `cameraPosition` (only x and z are used). Called once
    /// per frame by the course renderers after their own segments.
    virtual void LodUpdate(const engine::Vector3& cameraPosition) = 0;
    /// The nearest camera tower of the object group of the segment holding the ground point `position`, searched
    /// from segment `lastSegmentId` first; null when there is none.
    virtual CameraTower* GetCameraTower(const engine::Vector2& position, std::int32_t lastSegmentId) = 0;
    /// The camera tower with the nearest ground centre in the whole area; null when the area has none.
    virtual CameraTower* GetCameraTowerGlobal(const engine::Vector2& position) = 0;
    /// Whether the forest belongs to the set collected by the last active-segment search (true while no set is
    /// collected).
    virtual bool IsNearbyTreeArea(const TreePolyArea* treePolyArea) const = 0;

    // ---- What the free-ride map preview draws ----

    /// Every slope segment of the area, in scan order.
    virtual const std::vector<SlopeSegment*>& GetSegments() const = 0;
    /// Id of a segment holding the ground point, or -1: the hinted segment, then its neighbours, then every
    /// segment in list order.
    virtual std::int32_t GetSegmentId(const engine::Vector2& point, std::int32_t lastSegmentId) = 0;
    /// Marks the segment and everything downhill of it active (the free-ride search); `block` never waits for the
    /// frame. An unknown id is logged and changes nothing.
    virtual engine::Task<engine::Result<void>> FindActiveSegmentsFromSegment(std::int32_t segmentId, bool block) = 0;
    /// Box over the active segments (height 0); an empty box at the origin when none is active.
    virtual engine::Bounds GetActiveSegmentBounds() = 0;
};

} // namespace korveld
