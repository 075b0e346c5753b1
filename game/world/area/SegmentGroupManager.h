#pragma once

#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/area/IdIndex.h"

#include <cstdint>
#include <vector>

namespace korveld
{

class SegmentObjectGroup;
class StartArea;

/// Registry of the race scene's segment object groups by segment id, with bulk operations over their objects.
class SegmentGroupManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SegmentGroupManager)

    /// The registered groups (rebuilt by Init from the loaded scenes).
    std::vector<SegmentObjectGroup*> SegmentObjectGroups;

    /// Registers every object group of the loaded scenes in hierarchy order, builds the id table (a clash is
    /// logged for each earlier group and the later one wins) and runs Setup on every group.
    void Init();
    /// The group of a segment id; Init first when the table is empty; null for ids outside the table (silently)
    /// and for a table entry naming another id (logged as corrupted).
    SegmentObjectGroup* GetBySegmentId(std::int32_t segmentId);
    /// The first group whose start area (in use or not) has this start id.
    StartArea* GetStartAreaByStartId(std::int32_t startId) const;
    /// DeactivateAll on every group; a missing entry is logged and skipped.
    void DeactivateAllObjcts();
    /// DeactivateAllObjcts.
    void Release() { DeactivateAllObjcts(); }
    /// RefreshQualitySettings on every group.
    void RefreshQualitySettings();
    /// Authoring: forced visibility of every group's objects.
    void EnableAllObjects(bool enable);
    /// Authoring: RecreateAll on every group.
    void RefreshAllObjects();

    /// Forgets the registry and its table (test fixtures).
    void Reset();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    IdIndex mLookup;
};

} // namespace korveld
