/*
 * Fills a database with its first data: the trainer and guest accounts, the news and image lists,
 * and the game data handed to the Lua modules. Seeder::Run opens the transaction, RunInTransaction
 * does the work, and Run then commits or rolls back. The accounts come first because the seed
 * document is built around the trainer's id. The version kept in server_meta lets a later run stop
 * before the data is written again, while account and password changes are still committed.
 */
#include "server/seed/Seeder.h"

#include "engine/core/Log.h"
#include "server/auth/PasswordHash.h"
#include "server/runtime/LuaWorker.h"
#include "server/seed/SeedBuilder.h"
#include "server/store/Database.h"
#include "server/store/StorageStore.h"
#include "server/store/TextUtil.h"
#include "server/store/UserStore.h"

#include <openssl/rand.h>

namespace korveld::server
{

namespace
{

using R = engine::Result<SeedAccounts>;

constexpr std::size_t PASSWORD_LENGTH = 24;

// Maps one random byte to each character by remainder: with 57 characters to choose from, byte 60
// gives index 3, the letter d. The alphabet leaves out l, I, O, 0 and 1, which are easily misread.
std::string RandomPassword()
{
    static constexpr char LETTERS[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[PASSWORD_LENGTH];
    RAND_bytes(bytes, sizeof(bytes));
    std::string out;
    for (unsigned char byte : bytes)
    {
        // The subtraction keeps the array's closing NUL from being picked.
        out.push_back(LETTERS[byte % (sizeof(LETTERS) - 1)]);
    }
    return out;
}

// Without a row the answer is 0, so a seed of version 1 already counts as newer.
int SeedVersion(Database& db)
{
    Statement query = db.Prepare("SELECT value FROM server_meta WHERE key = 'seed_version'");
    return query.Step() == StepResult::Row ? std::stoi(query.Text(0)) : 0;
}

/// The account of `email`, made when missing (with a random password). `created` tells which.
engine::Result<UserRecord> EnsureAccount(Database& db, const std::string& email, const std::string& username,
                                         bool verified, int cost, std::int64_t now, bool& created)
{
    UserStore users(db);
    created = false;
    if (std::optional<UserRecord> existing = users.FindByEmail(email))
    {
        // An existing account is returned as stored, even when seed.json now gives another
        // username.
        return engine::Result<UserRecord>::Ok(*existing);
    }
    std::optional<std::string> hash = PasswordHash::Hash(RandomPassword(), cost);
    if (!hash)
    {
        return engine::Result<UserRecord>::Fail("could not hash a seed password");
    }
    UserRecord user;
    user.Id = TextUtil::NewUuid();
    user.Username = username;
    user.DisplayName = username;
    user.Email = email;
    user.PasswordHash = *hash;
    user.CreateTime = now;
    user.UpdateTime = now;
    user.VerifyTime = verified ? now : 0;
    if (users.Insert(user) != StepResult::Done)
    {
        return engine::Result<UserRecord>::Fail("could not create the seed account " + username + ": " +
                                                db.LastError());
    }
    created = true;
    return engine::Result<UserRecord>::Ok(std::move(user));
}

R RunInTransaction(Database& db, LuaWorker& lua, const std::filesystem::path& sourceFolder, int cost,
                   std::int64_t nowMs, bool newGuestPassword)
{
    auto seedFile = SeedBuilder::ReadSeedFile(sourceFolder);
    if (!seedFile)
    {
        return R::Fail(seedFile.Error());
    }
    // A missing section becomes an empty object, so the defaults below apply field by field.
    const nlohmann::json trainerInfo = seedFile.Value().value("trainer", nlohmann::json::object());
    const nlohmann::json guestInfo = seedFile.Value().value("guest", nlohmann::json::object());
    // Account times are whole seconds: 5999 ms becomes 5.
    const std::int64_t now = nowMs / 1000;
    bool created = false;
    auto trainer = EnsureAccount(db, TextUtil::LowerAscii(trainerInfo.value("email", "trainer@korveld.invalid")),
                                 trainerInfo.value("username", "Trainer"), true, cost, now, created);
    if (!trainer)
    {
        return R::Fail(trainer.Error());
    }
    // This call resets the shared flag, so from here on it speaks only of the guest; a newly made
    // trainer does not cause a new guest password.
    auto guest = EnsureAccount(db, TextUtil::LowerAscii(guestInfo.value("email", "guest@korveld.invalid")),
                               guestInfo.value("username", "Guest"), false, cost, now, created);
    if (!guest)
    {
        return R::Fail(guest.Error());
    }
    SeedAccounts accounts;
    accounts.TrainerId = trainer.Value().Id;
    accounts.GuestEmail = guest.Value().Email;
    if (created || newGuestPassword)
    {
        // A new guest account already has a hash, but its plain text was dropped in EnsureAccount.
        // This password replaces it and is returned to the caller.
        accounts.GuestPassword = RandomPassword();
        std::optional<std::string> hash = PasswordHash::Hash(accounts.GuestPassword, cost);
        if (!hash || !UserStore(db).SetPassword(guest.Value().Id, *hash, now))
        {
            return R::Fail("could not set the guest password");
        }
    }

    auto doc = SeedBuilder::Build(sourceFolder, accounts.TrainerId, nowMs);
    if (!doc)
    {
        return R::Fail(doc.Error());
    }
    const int version = doc.Value().Game.value("version", 1);
    // With 2 recorded and 3 in the seed the data is written; with 3 recorded the run ends here. It
    // must end with Ok so that Run commits a guest password set above.
    if (SeedVersion(db) >= version)
    {
        return R::Ok(std::move(accounts));
    }
    StorageStore storage(db, now);
    auto written = storage.Write(StorageCaller{"", true},
                                 {StorageWrite{"site", "news", "", doc.Value().News.dump(), "", 2, 0},
                                  StorageWrite{"site", "images", "", doc.Value().Images.dump(), "", 2, 0}});
    if (auto* error = std::get_if<ApiError>(&written))
    {
        return R::Fail("could not store the news: " + error->Message);
    }
    RpcContext self;
    self.ServerCall = true;
    RpcOutcome seeded = lua.CallRpc("bo_seed", self, doc.Value().Game.dump());
    if (!seeded.Ok)
    {
        return R::Fail("the modules refused the seed data: " + seeded.Error.Message);
    }
    // Marked only after the data was accepted; the upsert replaces the row of an earlier version.
    Statement mark = db.Prepare("INSERT INTO server_meta (key, value) VALUES ('seed_version', ?1) ON CONFLICT (key) "
                                "DO UPDATE SET value = excluded.value");
    mark.Bind(1, std::to_string(version));
    if (mark.Run() != StepResult::Done)
    {
        return R::Fail("could not record the seed: " + db.LastError());
    }
    engine::Log::Info("seed data version " + std::to_string(version) + " written");
    return R::Ok(std::move(accounts));
}

} // namespace

engine::Result<SeedAccounts> Seeder::Run(Database& db, LuaWorker& lua, const std::filesystem::path& sourceFolder,
                                         int bcryptCost, std::int64_t nowMs, bool newGuestPassword)
{
    // Taking the write lock before the first lookup keeps another connection from adding the same
    // accounts between check and insert.
    if (db.Begin(true) != StepResult::Done)
    {
        return R::Fail("could not lock the database for the seed: " + db.LastError());
    }
    auto result = RunInTransaction(db, lua, sourceFolder, bcryptCost, nowMs, newGuestPassword);
    if (!result)
    {
        // Takes back new accounts and a changed guest password too, so a retry starts from the
        // earlier state.
        db.Rollback();
        return result;
    }
    if (db.Commit() != StepResult::Done)
    {
        db.Rollback();
        return R::Fail("could not commit the seed: " + db.LastError());
    }
    return result;
}

} // namespace korveld::server
