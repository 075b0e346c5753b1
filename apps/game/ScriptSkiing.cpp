#include "apps/game/ScriptSkiing.h"

#include "game/controllers/RaceControllerCommon.h"
#include "game/core/ControllerManager.h"
#include "game/course/TrackRenderer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"

namespace korveld
{

gamescript::SkiAdvice AdviseLiveRacer(ClosedLoopDriver& driver)
{
    using Phase = gamescript::SkiAdvice::Phase;
    gamescript::SkiAdvice advice;
    auto* controller = ControllerManager::TryGetController<RaceControllerCommon>();
    GameplayBase* race = controller != nullptr ? controller->GamePlay() : nullptr;
    PlayerLogicBase* racer = controller != nullptr ? controller->GetLivePlayer() : nullptr;
    if (race == nullptr || racer == nullptr || !race->RaceStarted())
    {
        return advice;
    }
    if (racer->HasFinished || !race->RaceRunning())
    {
        advice.phase = Phase::Over;
        return advice;
    }
    advice.phase = Phase::Racing;
    SkierPhysicsBase* physics = racer->Physics();
    if (physics == nullptr || controller->Renderer() == nullptr)
    {
        return advice;
    }
    const ClosedLoopDriver::Command command =
        driver.Steer(*physics, controller->Renderer()->GetFlagPairs(), racer->NextFlagPairIndex());
    advice.steer = command.Steer;
    advice.pose = command.Pose;
    return advice;
}

} // namespace korveld
