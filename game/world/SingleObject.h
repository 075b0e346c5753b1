#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/world/ISlopeObject.h"

namespace korveld
{

/// A single prop on a slope (also the base of the camera tower): it keeps its visible and in-use flags and its
/// ground centre; a course takes it out of use when the corridor touches its collision circle. It has no distance
/// rule of its own: its object group hides whole segments by distance.
class SingleObject : public engine::Component, public ISlopeObject
{
public:
    KV_COMPONENT_CLONE(SingleObject)

    /// Takes part in the course-collision test.
    bool Intersectable = false;
    /// Collision radius on the ground plane, metres; 0 or less: not intersectable.
    float Radius = 0.0f;
    /// When repositioned, the up axis follows the ground normal.
    bool AlignToGround = false;
    /// SetDirection points the X axis (not Z) at the target.
    bool XisForward = false;
    /// Height above the ground at which Reproject places the object, metres.
    float HeightOffset = 0.0f;

    /// Intersectable and Radius > 0.
    bool IsIntersectable() const override;
    /// Whether a point lies within Radius (edge included) of the object's current position on the ground plane.
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& points) const override;
    /// The ground centre recorded by the last SetInUse or Reposition.
    engine::Vector2 Position2d() const override { return mCenter; }
    /// Shows the object (without force) while it is hidden.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    /// Applies the visibility when in use or forced, and only when it changes or is forced.
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// false deactivates the object and marks it not visible; in both cases the flag is stored and the ground
    /// centre is taken from the object's transform.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    /// Reproject.
    void Recreate() override { Reproject(); }
    void ReleaseMeshData() override {}
    void OnQualitySettingsChanged() override {}

    /// Onto the ground below (ray from 10,000 m above, default layers) raised by HeightOffset; stays on a miss.
    void Reproject();
    /// Moves the object to `position` and records its ground centre; with AlignToGround its up axis becomes
    /// `normal` and its forward the current forward made perpendicular to it.
    void Reposition(const engine::Vector3& position, const engine::Vector3& normal);
    /// Authoring: turns the object on the ground below it to face `lookAtPoint` (X axis with XisForward).
    void SetDirection(const engine::Vector3& lookAtPoint);
    /// Same as Position2d.
    engine::Vector2 GetPlanarCenter() const { return mCenter; }

protected:
    bool mIsVisible = false;
    bool mIsInUse = false;
    engine::Vector2 mCenter;
};

} // namespace korveld
