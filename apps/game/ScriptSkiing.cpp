/*
 * Reads the live race for a game script without changing it, apart from the driver it passes
 * along. One function turns the registered controller's race into a phase plus steering and pose;
 * the other predicts where the power bar will stand when a key press is read. Both look their
 * objects up afresh on every call, so neither keeps a pointer between frames.
 */
#include "apps/game/ScriptSkiing.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"
#include "game/controllers/RaceControllerCommon.h"
#include "game/core/ControllerManager.h"
#include "game/course/TrackRenderer.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceTexts.h"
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
    // Reached only once the race has started, so a race that is not running here has ended, not
    // yet to begin.
    if (racer->HasFinished || !race->RaceRunning())
    {
        advice.phase = Phase::Over;
        return advice;
    }
    advice.phase = Phase::Racing;
    SkierPhysicsBase* physics = racer->Physics();
    // The phase stays Racing with the advice's default steer and pose when there is nothing yet to
    // steer by.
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

bool PowerStartOnMark(double secondsToKeyFrame)
{
    // Inside the start's tolerance by this much either way: the bar's time as the page reads it may round
    // differently from the one computed here.
    constexpr float MARGIN = 0.01f;
    const auto* page = engine::FindFirst<RaceMenuPreRace>();
    if (page == nullptr || !page->IsOpen() || page->PowerIsSet() || page->Delay() > 0.0f)
    {
        return false;
    }
    const double keyTime = static_cast<double>(engine::Time::Current().UnscaledTime()) + secondsToKeyFrame;
    const float bar = racetext::PowerOscillator(keyTime);
    // Both ends of the margin must give the full factor; testing the bar alone would also accept a
    // press at the very edge of the tolerance.
    return racetext::StartFactor(page->TargetValue(), bar - MARGIN) >= 1.0f &&
           racetext::StartFactor(page->TargetValue(), bar + MARGIN) >= 1.0f;
}

} // namespace korveld
