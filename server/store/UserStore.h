#pragma once

#include "server/store/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::server
{

/// One account as stored.
struct UserRecord
{
    std::string Id;
    std::string Username;
    std::string DisplayName;
    /// Lower-case e-mail address; empty for accounts without one.
    std::string Email;
    /// bcrypt hash; never logged or answered.
    std::string PasswordHash;
    std::string LangTag = "en";
    std::string Metadata = "{}";
    std::string Wallet = "{}";
    std::int64_t CreateTime = 0;
    std::int64_t UpdateTime = 0;
    /// When the e-mail address was confirmed; 0 while it is not.
    std::int64_t VerifyTime = 0;
    /// When the account was banned; 0 while it is active.
    std::int64_t DisableTime = 0;
    /// Bumped to invalidate every session of the account (ban, password change).
    std::int64_t TokenGeneration = 0;
};

/// The accounts table of one connection.
class UserStore
{
public:
    explicit UserStore(Database& db) : mDb(db) {}

    std::optional<UserRecord> FindById(std::string_view id);
    std::optional<UserRecord> FindByEmail(std::string_view email);
    /// Case-insensitive for ASCII letters.
    std::optional<UserRecord> FindByUsername(std::string_view username);
    /// Constraint when the e-mail or user name is taken.
    StepResult Insert(const UserRecord& user);
    /// Each answers false when no account has that id.
    bool SetPassword(std::string_view id, std::string_view hash, std::int64_t now);
    bool SetVerifyTime(std::string_view id, std::int64_t time);
    bool SetDisableTime(std::string_view id, std::int64_t time);
    bool BumpTokenGeneration(std::string_view id);
    /// Deletes the account with its storage objects, notifications and leaderboard records.
    bool Delete(std::string_view id);
    /// Accounts by id, in the order asked; unknown ids are skipped.
    std::vector<UserRecord> FindByIds(const std::vector<std::string>& ids);

private:
    std::optional<UserRecord> FindOne(std::string_view sql, std::string_view value);
    bool Update(std::string_view sql, std::string_view id, std::int64_t value);

    Database& mDb;
};

} // namespace korveld::server
