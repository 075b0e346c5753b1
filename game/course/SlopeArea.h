#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "game/world/ISlopeObject.h"

namespace korveld::engine
{
class AudioSource;
}

namespace korveld
{

/// Common slope-object behaviour of the start and finish areas: switched in and out of use with the course's slope
/// segments, never taken out of use by the course corridor, shown at their first level-of-detail update, with an
/// ambience that plays while the camera is within its audible distance.
class SlopeArea : public engine::Component, public ISlopeObject
{
public:
    /// When set, taking the area out of use does not hide it.
    bool VisibleWhenInactive = false;

    bool IsIntersectable() const override { return false; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& /*points*/) const override { return false; }
    engine::Vector2 Position2d() const override { return mCenter; }
    /// Nothing out of use; otherwise shows the area and starts or stops the ambience by the squared ground
    /// distance from the camera against the ambience's maximum audible distance.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    /// Applies the visibility only when in use or forced, and only when it changes or is forced.
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// Out of use without VisibleWhenInactive deactivates and hides the area; the flag is stored and the ground
    /// centre taken from the object's position.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    void Recreate() override {}
    void ReleaseMeshData() override {}
    void OnQualitySettingsChanged() override {}
    /// Does nothing.
    void SetToAnchor() {}

protected:
    SlopeArea() = default;
    SlopeArea(const SlopeArea&) = default;

    /// The looping ambience source, or null.
    virtual engine::AudioSource* AmbienceSource() const = 0;

    bool mIsVisible = false;
    bool mIsInUse = false;
    engine::Vector2 mCenter;
};

} // namespace korveld
