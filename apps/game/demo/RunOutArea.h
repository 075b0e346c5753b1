#pragma once

#include "engine/math/Vector3.h"
#include "game/race/IRaceArea.h"

#include <cstdint>

namespace korveld
{

class FinishSpline;

/// The simplest ski area a race can run in: one slope segment everywhere, a run-out behind the finish, and (for
/// free ride) one finish position. No start or finish sounds, no object groups.
class RunOutArea : public IRaceArea
{
public:
    std::int32_t GetSegmentId(const engine::Vector2& position2d, std::int32_t lastSegmentId) const override;
    bool PlayStartBeep() override { return true; }
    bool PlayStartSounds() override { return true; }
    void PlayFinishSound(bool /*isWin*/) override {}
    void InitFinishSpline() override;
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay) override;
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay,
                                                             std::int32_t segmentId) override;
    bool HasObjectGroup(std::int32_t /*segmentId*/) const override { return false; }
    std::int32_t GetFinishAreaId(std::int32_t /*segmentId*/) const override { return FinishId; }
    bool GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                           engine::Vector3& right) const override;
    std::vector<std::vector<engine::Vector2>> GetEdgePolylines(std::int32_t segmentId) const override;

    /// The run-out racers follow behind the finish (may be null).
    FinishSpline* RunOut = nullptr;
    /// Id and place of the one finish position (-1: none); it faces down the fall line (-z).
    std::int32_t FinishId = -1;
    engine::Vector3 FinishPosition;
};

} // namespace korveld
