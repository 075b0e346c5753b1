/*
 * Finds the object groups of the loaded scenes, answers lookups by segment id and passes bulk
 * operations on to each group. Init fills the list and an id table that stores positions in that
 * list, so the two belong together: a list changed by hand needs Init again. GetBySegmentId runs
 * Init on demand, whereas the bulk operations work on whatever the list holds at that moment.
 */
#include "game/world/area/SegmentGroupManager.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/course/StartArea.h"
#include "game/world/area/SegmentObjectGroup.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace korveld
{

void SegmentGroupManager::Init()
{
    SegmentObjectGroups = engine::FindAll<SegmentObjectGroup>();
    mLookup.Begin();
    for (std::size_t i = 0; i < SegmentObjectGroups.size(); ++i)
    {
        const SegmentObjectGroup* group = SegmentObjectGroups[i];
        // A group with a negative id stays in the list and still gets Setup and the bulk calls,
        // but it cannot be found by id and does not count as a clash.
        if (group->SegmentId < 0)
        {
            continue;
        }
        // Compares with every earlier group, so three groups sharing an id log three errors: one
        // for the second and two for the third.
        for (std::size_t j = 0; j < i; ++j)
        {
            if (SegmentObjectGroups[j]->SegmentId == group->SegmentId)
            {
                engine::Log::Error("SegmentObjectGroups " + group->GetName() + " and " +
                                   SegmentObjectGroups[j]->GetName() +
                                   " are assigned to the same segment: " + std::to_string(group->SegmentId));
            }
        }
        mLookup.Set(group->SegmentId, static_cast<std::int32_t>(i));
    }
    // A separate loop, so that every group is registered before the first Setup runs.
    for (SegmentObjectGroup* group : SegmentObjectGroups)
    {
        group->Setup();
    }
}

SegmentObjectGroup* SegmentGroupManager::GetBySegmentId(std::int32_t segmentId)
{
    if (!mLookup.IsBuilt())
    {
        Init();
    }
    const std::int32_t index = segmentId >= 0 ? mLookup.Find(segmentId) : -1;
    // The list is public and may have shrunk since the table was built, so a stored position can
    // lie past its end.
    if (index < 0 || static_cast<std::size_t>(index) >= SegmentObjectGroups.size())
    {
        return nullptr;
    }
    SegmentObjectGroup* group = SegmentObjectGroups[static_cast<std::size_t>(index)];
    if (group == nullptr)
    {
        return nullptr;
    }
    // Catches a list that was reordered after Init. If id 7 was stored at position 2 and entry 0
    // is then erased, position 2 holds a different group, which must not be handed out as 7.
    if (group->SegmentId != segmentId)
    {
        engine::Log::Error("SegmentGroup lookup table corrupted, ids do not match (" + std::to_string(segmentId) + "/" +
                           std::to_string(group->SegmentId) + "), idx: " + std::to_string(index));
        return nullptr;
    }
    return group;
}

StartArea* SegmentGroupManager::GetStartAreaByStartId(std::int32_t startId) const
{
    // Reads the list as it stands and does not trigger Init, so an empty registry gives null.
    for (const SegmentObjectGroup* group : SegmentObjectGroups)
    {
        if (group == nullptr)
        {
            continue;
        }
        StartArea* area = group->GetStartArea(true);
        if (area != nullptr && area->Id == startId)
        {
            return area;
        }
    }
    return nullptr;
}

void SegmentGroupManager::DeactivateAllObjcts()
{
    for (SegmentObjectGroup* group : SegmentObjectGroups)
    {
        if (group == nullptr)
        {
            engine::Log::Error(
                "SegmentManager: SegmentObjectGroups list has an unassigned entry, please refresh list.");
            continue;
        }
        group->DeactivateAll();
    }
}

void SegmentGroupManager::RefreshQualitySettings()
{
    for (SegmentObjectGroup* group : SegmentObjectGroups)
    {
        if (group != nullptr)
        {
            group->RefreshQualitySettings();
        }
    }
}

void SegmentGroupManager::EnableAllObjects(bool enable)
{
    for (SegmentObjectGroup* group : SegmentObjectGroups)
    {
        if (group == nullptr)
        {
            engine::Log::Error(
                "SegmentManager: SegmentObjectGroups list has an unassigned entry, please refresh list.");
            continue;
        }
        group->SetAllSlopeObjectsVisible(enable);
    }
}

void SegmentGroupManager::RefreshAllObjects()
{
    for (SegmentObjectGroup* group : SegmentObjectGroups)
    {
        if (group == nullptr)
        {
            engine::Log::Error(
                "SegmentManager: SegmentObjectGroups list has an unassigned entry, please refresh list.");
            continue;
        }
        group->RecreateAll();
    }
}

void SegmentGroupManager::Reset()
{
    // Both go together, so no table entry outlives the list it points into.
    SegmentObjectGroups.clear();
    mLookup.Clear();
}

void SegmentGroupManager::RemapReferences(const engine::CloneContext& context)
{
    // Entries are replaced in place through the reference, so the positions held in mLookup do not
    // shift.
    for (SegmentObjectGroup*& group : SegmentObjectGroups)
    {
        context.Remap(group);
    }
}

} // namespace korveld
