#pragma once

#include "engine/math/Vector2.h"

#include <vector>

namespace korveld
{

class ConfigData;
class SlopeSegment;

/// Interface of every switchable object on a slope. The object groups of the slope segments recreate their objects
/// at set-up, take them in and out of use with their segment, hide them with SetVisible(false, true) and, while the
/// camera is within the segment's visible distance, let each update its own level of detail every frame.
/// Ground points are world (x, z) in metres.
class ISlopeObject
{
public:
    virtual ~ISlopeObject() = default;

    /// Whether the course corridor may take this object out of use.
    virtual bool IsIntersectable() const = 0;
    /// Whether the object covers any of the ground points.
    virtual bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& points) const = 0;
    /// The object's ground centre.
    virtual engine::Vector2 Position2d() const = 0;
    /// Level of detail for a camera at the ground point `cameraPosition`, standing in `currentSegment`; the
    /// settings may be null where no settings are loaded (tests, tools).
    virtual void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                           const ConfigData* configData) = 0;
    /// Shows or hides the object; `force` applies it also out of use and when nothing changes.
    virtual void SetVisible(bool visible, bool force) = 0;
    virtual bool IsVisible() const = 0;
    /// Takes the object in or out of use.
    virtual void SetInUse(bool isInUse) = 0;
    virtual bool IsInUse() const = 0;
    virtual void Recreate() = 0;
    virtual void ReleaseMeshData() = 0;
    virtual void OnQualitySettingsChanged() = 0;
};

} // namespace korveld
