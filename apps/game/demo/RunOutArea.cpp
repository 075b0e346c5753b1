/*
 * Answers a race's questions about its area as if the whole slope were segment 0, so position and
 * segment arguments are ignored. Finish controllers and the finish position come from the public
 * fields, which the owner has to fill in before the race asks.
 */
#include "apps/game/demo/RunOutArea.h"

#include "game/course/FinishSpline.h"
#include "game/physics/FinishController.h"

namespace korveld
{

std::int32_t RunOutArea::GetSegmentId(const engine::Vector2& /*position2d*/, std::int32_t /*lastSegmentId*/) const
{
    return 0;
}

void RunOutArea::InitFinishSpline()
{
    if (RunOut != nullptr)
    {
        RunOut->Init();
    }
}

std::shared_ptr<FinishController> RunOutArea::CreateFinishController(ISkierRaceContext& gamePlay)
{
    return std::make_shared<FinishController>(&gamePlay, RunOut);
}

std::shared_ptr<FinishController> RunOutArea::CreateFinishController(ISkierRaceContext& gamePlay,
                                                                     std::int32_t /*segmentId*/)
{
    return CreateFinishController(gamePlay);
}

bool RunOutArea::GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                                   engine::Vector3& right) const
{
    // The second test matters while FinishId is -1: a request for -1 would match it, yet is still
    // refused. A refusal leaves the three outputs untouched.
    if (finishId != FinishId || finishId < 0)
    {
        return false;
    }
    position = FinishPosition;
    forward = engine::Vector3(0.0f, 0.0f, -1.0f);
    right = engine::Vector3(-1.0f, 0.0f, 0.0f);
    return true;
}

std::vector<std::vector<engine::Vector2>> RunOutArea::GetEdgePolylines(std::int32_t /*segmentId*/) const
{
    return {};
}

} // namespace korveld
