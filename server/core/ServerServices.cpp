#include "server/core/ServerServices.h"

#include "server/store/Database.h"

namespace korveld::server
{

AuthSettings ServerServices::AuthSnapshot() const
{
    AuthSettings settings;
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
        return 0;
    }
    return std::stoll(query.Text(0));
}

bool ServerServices::BumpServerGeneration(Database& db)
{
    Statement bump = db.Prepare(
        "INSERT INTO server_meta (key, value) VALUES ('token_generation', '1') ON CONFLICT (key) DO UPDATE SET "
        "value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)");
    return bump.Run() == StepResult::Done;
}

} // namespace korveld::server
