#pragma once

#include "engine/scene/CloneContext.h"
#include "game/world/ISlopeObject.h"
#include "game/world/PolyArea.h"

#include <vector>

namespace korveld
{

/// One slope object standing for several: its members switch with it. A course takes the whole group out of use
/// exactly when the group polygon's centre lies inside the course corridor.
class SlopeObjectGroup : public PolyArea, public ISlopeObject
{
public:
    KV_COMPONENT_CLONE(SlopeObjectGroup)

    /// The members in authored order (scene references, not owned).
    std::vector<ISlopeObject*> ManagedObjects;

    bool IsIntersectable() const override { return true; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& /*points*/) const override { return false; }
    /// The polygon's centre.
    engine::Vector2 Position2d() const override { return Center(); }
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    /// Forwards to every member when forced, or when in use and the state changes.
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// Out of use: every member out of use, the group hidden. In use only records the group's flag; the members
    /// keep theirs.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    void Recreate() override;
    void ReleaseMeshData() override;
    void OnQualitySettingsChanged() override;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    bool mIsVisible = false;
    bool mIsInUse = false;
};

} // namespace korveld
