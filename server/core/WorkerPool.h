#pragma once

#include "engine/core/Result.h"
#include "server/runtime/LuaWorker.h"
#include "server/store/Database.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korveld::server
{

class ModuleSources;
class WallClock;

/// What one request works with: its own database connection and a Lua state with the modules loaded on it.
struct WorkerContext
{
    std::unique_ptr<Database> Db;
    std::unique_ptr<LuaWorker> Lua;
    /// Shared by the pool's contexts: writing transactions of this process queue on it before they ask SQLite
    /// for the write lock, instead of sleeping in SQLite's busy handler.
    std::mutex* WriteLock = nullptr;
};

/// A fixed set of worker contexts, one per HTTP thread, handed out for the length of one request.
class WorkerPool
{
public:
    /// Opens `count` connections to `dataFile` and loads the modules on each (the first load runs the modules'
    /// own schema migrations, inside one transaction).
    static engine::Result<std::unique_ptr<WorkerPool>> Create(int count, const std::filesystem::path& dataFile,
                                                              int busyTimeoutMs, const ModuleSources& sources,
                                                              const std::map<std::string, std::string>& env,
                                                              const WallClock& clock);

    /// Borrows a context until the lease dies; waits while every context is out.
    class Lease
    {
    public:
        Lease(WorkerPool& pool, WorkerContext* context) : mPool(&pool), mContext(context) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease(Lease&& other) noexcept : mPool(other.mPool), mContext(other.mContext) { other.mContext = nullptr; }
        ~Lease();
        WorkerContext* operator->() const { return mContext; }
        WorkerContext& operator*() const { return *mContext; }

    private:
        WorkerPool* mPool;
        WorkerContext* mContext;
    };

    Lease Acquire();
    /// The RPC ids the modules registered.
    const std::vector<std::string>& RpcIds() const { return mRpcIds; }

private:
    WorkerPool() = default;
    void Release(WorkerContext* context);

    std::mutex mWriteLock;
    std::vector<std::unique_ptr<WorkerContext>> mContexts;
    std::vector<WorkerContext*> mFree;
    std::mutex mMutex;
    std::condition_variable mAvailable;
    std::vector<std::string> mRpcIds;
};

} // namespace korveld::server
