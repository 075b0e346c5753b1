#pragma once

#include "engine/async/Task.h"
#include "engine/async/TaskScope.h"

#include <cstddef>

namespace korveld::engine
{
class Scheduler;
}

namespace korveld
{

/// The tasks of one controller that nobody awaits: the operations that report through a callback start their work
/// here and return at once. The tasks run on the frame loop given (or the current scene manager's) in a scope the
/// controller owns, so they end with the controller: a call cut short that way (the application ends) answers
/// nothing.
///
/// Tasks are member coroutines of the controller or free functions that take their inputs by value; a task must
/// not capture anything that can go away before the controller.
class ControllerTasks
{
public:
    explicit ControllerTasks(engine::Scheduler* scheduler = nullptr) : mScheduler(scheduler) {}
    ControllerTasks(const ControllerTasks&) = delete;
    ControllerTasks& operator=(const ControllerTasks&) = delete;

    /// Starts `task`; false (logged, task dropped) when no frame loop runs, so the caller answers its callback
    /// itself.
    bool Start(engine::Task<void> task);
    /// Tasks still running.
    std::size_t Count() const { return mScope.Count(); }

private:
    engine::Scheduler* mScheduler = nullptr;
    engine::TaskScope mScope;
};

} // namespace korveld
