#pragma once

#include "server/auth/AccountService.h"
#include "server/auth/SessionTokens.h"
#include "server/core/ServerConfig.h"
#include "server/core/TestControls.h"
#include "server/core/WorkerPool.h"
#include "server/store/WallClock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korveld::server
{

class Database;

/// What every request handler shares: the configuration, the clock, the token signer, the worker pool and, in
/// test mode, the test switches. Settings that test mode may change at run time are atomics.
struct ServerServices
{
    ServerConfig Config;
    WallClock Clock;
    std::unique_ptr<SessionTokens> Tokens;
    std::unique_ptr<WorkerPool> Pool;
    /// Set only with --test-mode.
    std::unique_ptr<TestControls> Test;
    std::atomic<std::int64_t> TokenExpirySec{7200};
    std::atomic<std::int64_t> RefreshTokenExpirySec{7 * 24 * 3600};
    std::atomic<bool> LegacyBannedReply{true};

    /// The account settings as they stand for this request.
    AuthSettings AuthSnapshot() const;
    /// The server-wide token generation: 0 outside test mode, else what the data file holds (shared by every
    /// server process on the file, so invalidating sessions reaches them all).
    std::int64_t ServerGeneration(Database& db) const;
    /// Bumps the server-wide generation (test mode).
    static bool BumpServerGeneration(Database& db);

    /// RPCs that changed data in most of their recent calls take the write lock at the start of their transaction,
    /// so they wait for it instead of doing their work twice. Reading RPCs that write now and then stay deferred.
    bool RpcWrites(const std::string& id) const;
    void RecordRpc(const std::string& id, bool wrote);

private:
    struct RpcHabit
    {
        int Calls = 0;
        int Writes = 0;
    };
    /// Calls after which an RPC's count starts again, so habits follow what the RPC does now.
    static constexpr int HABIT_WINDOW = 64;
    mutable std::mutex mHabitMutex;
    std::unordered_map<std::string, RpcHabit> mHabits;
};

} // namespace korveld::server
