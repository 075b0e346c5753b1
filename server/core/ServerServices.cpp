/*
 * Holds the logic behind the state that request handlers share: a copy of the account settings,
 * the session generation kept in the data file, and per-RPC write counts. RecordRpc feeds the
 * counts that RpcWrites reads, both under one mutex.
 */
#include "server/core/ServerServices.h"

#include "server/store/Database.h"

namespace korveld::server
{

AuthSettings ServerServices::AuthSnapshot() const
{
    AuthSettings settings;
    // Each atomic is loaded separately, so a change made meanwhile may show in one field and not
    // yet in another.
    settings.TokenExpirySec = TokenExpirySec.load();
    settings.RefreshTokenExpirySec = RefreshTokenExpirySec.load();
    settings.BcryptCost = Config.BcryptCost;
    settings.LegacyBannedReply = LegacyBannedReply.load();
    return settings;
}

std::int64_t ServerServices::ServerGeneration(Database& db) const
{
    if (!Test)
    {
        return 0;
    }
    Statement query = db.Prepare("SELECT value FROM server_meta WHERE key = 'token_generation'");
    if (query.Step() != StepResult::Row)
    {
        // No row means no bump yet; the first bump stores 1.
        return 0;
    }
    return std::stoll(query.Text(0));
}

bool ServerServices::RpcWrites(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mHabitMutex);
    auto found = mHabits.find(id);
    // Needs at least four calls and strictly more than half writing: 3 of 4 qualifies (6 > 4), 2
    // of 4 does not.
    return found != mHabits.end() && found->second.Calls >= 4 && found->second.Writes * 2 > found->second.Calls;
}

void ServerServices::RecordRpc(const std::string& id, bool wrote)
{
    std::lock_guard<std::mutex> lock(mHabitMutex);
    RpcHabit& habit = mHabits[id];
    if (habit.Calls >= HABIT_WINDOW)
    {
        // Keep the leaning of the last window, at a quarter of its weight.
        habit.Calls /= 4;
        // Both counts shrink together to keep their ratio: 64 calls with 40 writes become 16 and
        // 10 before this call is added.
        habit.Writes /= 4;
    }
    ++habit.Calls;
    habit.Writes += wrote ? 1 : 0;
}

bool ServerServices::BumpServerGeneration(Database& db)
{
    // The value column holds text, so the sum is cast to a number and back. One statement does the
    // whole step: '7' becomes '8'.
    Statement bump = db.Prepare(
        "INSERT INTO server_meta (key, value) VALUES ('token_generation', '1') ON CONFLICT (key) DO UPDATE SET "
        "value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)");
    return bump.Run() == StepResult::Done;
}

} // namespace korveld::server
