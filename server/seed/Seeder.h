#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace korveld::server
{

class Database;
class LuaWorker;

/// The seed accounts as the installation settings need them.
struct SeedAccounts
{
    std::string TrainerId;
    std::string GuestEmail;
    /// Set when the guest account got a new password in this run (then it must be written to the installation
    /// settings, which are the only place it is kept).
    std::string GuestPassword;
};

/// First-start data: the trainer and guest accounts, the news and image lists of the pages, and the game data
/// through the modules' "bo_seed" RPC. All in one transaction; running it again changes nothing (except a new
/// guest password when asked for one).
class Seeder
{
public:
    static engine::Result<SeedAccounts> Run(Database& db, LuaWorker& lua, const std::filesystem::path& sourceFolder,
                                            int bcryptCost, std::int64_t nowMs, bool newGuestPassword);
};

} // namespace korveld::server
