#pragma once

#include "engine/async/Task.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Scheduler;

/// View of a started task: asks whether it still runs or failed, and cancels it. Holding one keeps only a small
/// status record alive, never the task's frames.
class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskLife> life) : mLife(std::move(life)) {}

    /// True while the task has neither ended nor been cancelled.
    bool IsRunning() const;
    /// True when the task ended with an unhandled exception.
    bool Failed() const;
    /// Cancels the task: its frames are freed and it is never resumed. No effect once it ended.
    void Cancel();

private:
    std::shared_ptr<detail::TaskLife> mLife;
};

/// Owner of started tasks. A component keeps one as a member; when the component (and so the scope) is
/// destroyed, every task started in the scope is cancelled: its coroutine frames are freed, cancel hooks run
/// (held Semaphores are given back) and no frame of it is resumed afterwards.
///
/// Cancelling a task that is running right now (it destroyed its own owner) is safe: the frames are freed as soon
/// as the task suspends or ends.
class TaskScope
{
public:
    TaskScope() = default;
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    /// Cancels every task of the scope (see class comment). The scope can start tasks again afterwards.
    void CancelAll();
    /// Number of tasks started in this scope that neither ended nor were cancelled.
    std::size_t Count() const { return mRoots.size(); }

    /// Takes ownership of a root frame started by `scheduler` (used by Scheduler::Start). Answers its id.
    std::uint64_t Adopt(Scheduler& scheduler, std::coroutine_handle<> root, std::shared_ptr<detail::TaskLife> life);
    /// Cancels the root `rootId` (used by TaskHandle::Cancel and when a root ends).
    void Cancel(std::uint64_t rootId);
    /// The scheduler is going away: cancel everything and forget it.
    void DetachScheduler();

private:
    struct Root
    {
        std::uint64_t id = 0;
        std::coroutine_handle<> frame;
        std::shared_ptr<detail::TaskLife> life;
    };

    void Kill(Root& root);

    Scheduler* mScheduler = nullptr;
    std::uint64_t mNextId = 1;
    std::vector<Root> mRoots;
};

} // namespace korveld::engine
