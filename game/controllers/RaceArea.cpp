/*
 * Answers a race's questions about its slope by forwarding them to the segment and terrain
 * managers. Start, finish and edge queries go through the segments, while finish positions come
 * from the terrain. Either manager may be null, and an absent manager, group or area gives a
 * neutral answer (false, -1, null or an empty list), so callers must check results. The finish
 * spline has to be initialised before use, which one CreateFinishController overload does itself
 * and the other leaves to InitFinishSpline.
 */
#include "game/controllers/RaceArea.h"

#include "engine/scene/Transform.h"
#include "game/course/FinishArea.h"
#include "game/course/FinishPosition.h"
#include "game/course/FinishSpline.h"
#include "game/course/StartArea.h"
#include "game/physics/FinishController.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SnowEdgePlacement.h"
#include "game/world/area/SplinePlacement.h"
#include "game/world/area/TerrainManager.h"

namespace korveld
{

// Both pointers are borrowed and must outlive this object.
RaceArea::RaceArea(SegmentManager* segmentManager, const TerrainManager* terrainManager)
    : mSegments(segmentManager), mTerrain(terrainManager)
{
}

// Returns -1 without a segment manager.
std::int32_t RaceArea::GetSegmentId(const engine::Vector2& position2d, std::int32_t lastSegmentId) const
{
    return mSegments != nullptr ? mSegments->GetSegmentId(position2d, lastSegmentId) : -1;
}

// The result tells whether there was a start area to play the beep, not whether it was audible.
bool RaceArea::PlayStartBeep()
{
    StartArea* start = mSegments != nullptr ? mSegments->GetStartArea() : nullptr;
    if (start == nullptr)
    {
        return false;
    }
    start->PlayStartBeep();
    return true;
}

bool RaceArea::PlayStartSounds()
{
    StartArea* start = mSegments != nullptr ? mSegments->GetStartArea() : nullptr;
    if (start == nullptr)
    {
        return false;
    }
    start->PlayStartSounds();
    return true;
}

void RaceArea::PlayFinishSound(bool isWin)
{
    if (FinishArea* finish = mSegments != nullptr ? mSegments->GetFinishArea() : nullptr)
    {
        finish->PlayFinishSound(isWin);
    }
}

// Does nothing when the finish area has no spline.
void RaceArea::InitFinishSpline()
{
    FinishArea* finish = mSegments != nullptr ? mSegments->GetFinishArea() : nullptr;
    if (finish != nullptr && finish->FinishSpline != nullptr)
    {
        finish->FinishSpline->Init();
    }
}

// Uses the course's finish area and passes its spline on as it stands, so InitFinishSpline belongs
// before this call. A finish area without a spline still gets a controller, with a null spline;
// only a missing area gives null.
std::shared_ptr<FinishController> RaceArea::CreateFinishController(ISkierRaceContext& gamePlay)
{
    FinishArea* finish = mSegments != nullptr ? mSegments->GetFinishArea() : nullptr;
    if (finish == nullptr)
    {
        return nullptr;
    }
    return std::make_shared<FinishController>(&gamePlay, finish->FinishSpline);
}

// Takes the finish area from the given segment's object group instead of the segment manager's
// own, and initialises the spline itself before the controller receives it.
std::shared_ptr<FinishController> RaceArea::CreateFinishController(ISkierRaceContext& gamePlay, std::int32_t segmentId)
{
    SegmentObjectGroup* group = mSegments != nullptr ? mSegments->GetSegmentObjectGroup(segmentId) : nullptr;
    FinishArea* finish = group != nullptr ? group->GetFinishArea() : nullptr;
    if (finish == nullptr)
    {
        return nullptr;
    }
    if (finish->FinishSpline != nullptr)
    {
        finish->FinishSpline->Init();
    }
    return std::make_shared<FinishController>(&gamePlay, finish->FinishSpline);
}

bool RaceArea::HasObjectGroup(std::int32_t segmentId) const
{
    return mSegments != nullptr && mSegments->GetSegmentObjectGroup(segmentId) != nullptr;
}

// The -1 covers a missing group as well as a group without a finish area; HasObjectGroup tells the
// two apart.
std::int32_t RaceArea::GetFinishAreaId(std::int32_t segmentId) const
{
    SegmentObjectGroup* group = mSegments != nullptr ? mSegments->GetSegmentObjectGroup(segmentId) : nullptr;
    FinishArea* finish = group != nullptr ? group->GetFinishArea() : nullptr;
    return finish != nullptr ? finish->Id : -1;
}

// The three outputs are written only on success, so on false they keep the caller's values.
bool RaceArea::GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                                 engine::Vector3& right) const
{
    const FinishPosition* finish = mTerrain != nullptr ? mTerrain->GetFinishPosition(finishId) : nullptr;
    const engine::Transform* transform = finish != nullptr ? finish->GetTransform() : nullptr;
    if (transform == nullptr)
    {
        return false;
    }
    position = transform->GetPosition();
    forward = transform->Forward();
    right = transform->Right();
    return true;
}

// Gives one polyline per matching placement, in the order of the group's objects in use. An empty
// result can mean either no group or no edges in it.
std::vector<std::vector<engine::Vector2>> RaceArea::GetEdgePolylines(std::int32_t segmentId) const
{
    std::vector<std::vector<engine::Vector2>> lines;
    SegmentObjectGroup* group = mSegments != nullptr ? mSegments->GetSegmentObjectGroup(segmentId) : nullptr;
    if (group == nullptr)
    {
        return lines;
    }
    for (ISlopeObject* object : group->GetSlopeObjectsInUse())
    {
        // Only the placements that stand as a line on the snow stop a free-ride skier.
        if (auto* spline = dynamic_cast<SplinePlacement*>(object))
        {
            lines.push_back(spline->Points2d());
        }
        else if (auto* edge = dynamic_cast<SnowEdgePlacement*>(object))
        {
            lines.push_back(edge->Points2d());
        }
    }
    return lines;
}

} // namespace korveld
