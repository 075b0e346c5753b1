/*
 * Starts a controller's unattended tasks on the scheduler it was given or, failing that, on the
 * current scene manager's.
 */
#include "game/core/ControllerTasks.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

namespace korveld
{

bool ControllerTasks::Start(engine::Task<void> task)
{
    engine::Scheduler* scheduler = mScheduler;
    if (scheduler == nullptr)
    {
        if (engine::SceneManager* scenes = engine::SceneManager::Current())
        {
            // Kept in the local variable, not in mScheduler, so the next call looks the scene
            // manager up afresh.
            scheduler = scenes->GetScheduler();
        }
    }
    if (scheduler == nullptr)
    {
        engine::Log::Error("controller call dropped: no frame loop runs");
        return false;
    }
    scheduler->Start(std::move(task), mScope);
    return true;
}

} // namespace korveld
