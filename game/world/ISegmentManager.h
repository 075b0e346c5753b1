#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>

namespace korveld
{

class CameraTower;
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
};

} // namespace korveld
