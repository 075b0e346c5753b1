#pragma once

#include "game/race/IRaceArea.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld
{

class SegmentManager;
class TerrainManager;

/// The race driver's view of a loaded ski area: the core scene's slope-segment manager (segments, object groups
/// with their start and finish areas, snow edges and spline-placed objects) and its terrain manager (finish
/// positions). Both are scene objects of the area; the adapter holds plain pointers and is rebuilt with every
/// course, so it never outlives the scene it reads.
class RaceArea final : public IRaceArea
{
public:
    RaceArea(SegmentManager* segmentManager, const TerrainManager* terrainManager);

    std::int32_t GetSegmentId(const engine::Vector2& position2d, std::int32_t lastSegmentId) const override;
    /// Start and finish areas are those of the segments the course search marked active.
    bool PlayStartBeep() override;
    bool PlayStartSounds() override;
    void PlayFinishSound(bool isWin) override;
    void InitFinishSpline() override;
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay) override;
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay,
                                                             std::int32_t segmentId) override;
    bool HasObjectGroup(std::int32_t segmentId) const override;
    std::int32_t GetFinishAreaId(std::int32_t segmentId) const override;
    /// The finish position's transform: its position, forward and right axes.
    bool GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                           engine::Vector3& right) const override;
    /// Spline-placed objects and snow edges in use, in the group's order of slope objects.
    std::vector<std::vector<engine::Vector2>> GetEdgePolylines(std::int32_t segmentId) const override;

private:
    SegmentManager* mSegments = nullptr;
    const TerrainManager* mTerrain = nullptr;
};

} // namespace korveld
