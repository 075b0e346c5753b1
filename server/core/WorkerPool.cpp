/*
 * Builds all worker contexts up front and lends them out one borrower at a time. `mContexts` owns
 * them for the pool's lifetime, while `mFree` holds plain pointers to the idle ones and is guarded
 * by `mMutex`. A lease hands its context back on destruction, which wakes a waiting borrower. If
 * any step of the set-up fails, the half-built pool is destroyed on return.
 */
#include "server/core/WorkerPool.h"

#include "server/runtime/ModuleSources.h"

namespace korveld::server
{

WorkerPool::Lease::~Lease()
{
    // A moved-from lease holds null, so a context goes back to the free list once, however often
    // its lease was moved.
    if (mContext != nullptr)
    {
        mPool->Release(mContext);
    }
}

engine::Result<std::unique_ptr<WorkerPool>> WorkerPool::Create(int count, const std::filesystem::path& dataFile,
                                                               int busyTimeoutMs, const ModuleSources& sources,
                                                               const std::map<std::string, std::string>& env,
                                                               const WallClock& clock)
{
    using R = engine::Result<std::unique_ptr<WorkerPool>>;
    std::unique_ptr<WorkerPool> pool(new WorkerPool());
    for (int i = 0; i < count; ++i)
    {
        auto db = Database::Open(dataFile, busyTimeoutMs);
        if (!db)
        {
            return R::Fail(db.Error());
        }
        auto context = std::make_unique<WorkerContext>();
        context->Db = std::move(db).Value();
        context->Lua = std::make_unique<LuaWorker>(sources, env, *context->Db, clock);
        // The pool lives on the heap, so this address stays valid when the owning pointer is moved
        // to the caller.
        context->WriteLock = &pool->mWriteLock;
        // Module top-level code may create and migrate the modules' tables: all of it or none.
        if (context->Db->Begin(true) != StepResult::Done)
        {
            return R::Fail("could not lock the database to load the modules: " + context->Db->LastError());
        }
        auto loaded = context->Lua->Load();
        if (!loaded)
        {
            context->Db->Rollback();
            return R::Fail(loaded.Error());
        }
        if (context->Db->Commit() != StepResult::Done)
        {
            context->Db->Rollback();
            return R::Fail("could not commit the modules' schema: " + context->Db->LastError());
        }
        if (i == 0)
        {
            pool->mRpcIds = context->Lua->RpcIds();
        }
        pool->mFree.push_back(context.get());
        pool->mContexts.push_back(std::move(context));
    }
    return R::Ok(std::move(pool));
}

WorkerPool::Lease WorkerPool::Acquire()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mAvailable.wait(lock, [this] { return !mFree.empty(); });
    // Taken from the back, where returned contexts are put: the one used last is lent first.
    WorkerContext* context = mFree.back();
    mFree.pop_back();
    return Lease(*this, context);
}

void WorkerPool::Release(WorkerContext* context)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFree.push_back(context);
    }
    // One context came back, so one waiter is woken, after the lock is released so that it can
    // take the mutex.
    mAvailable.notify_one();
}

} // namespace korveld::server
