/*
 * Maps account records to rows of the users table and back over one database connection. The
 * lookups share one column list, one query helper and one row reader, so a change to the columns
 * has to reach all of these and Insert. Single-field changes report success only if a row was
 * touched. No method opens a transaction, so steps that belong together need one from the caller.
 */
#include "server/store/UserStore.h"

namespace korveld::server
{

namespace
{

// The order here fixes the indexes in ReadUser. COALESCE turns the NULL of an account without an
// address back into an empty string.
constexpr const char* COLUMNS = "id, username, display_name, COALESCE(email, ''), password, lang_tag, metadata, "
                                "wallet, create_time, update_time, verify_time, disable_time, token_generation";

UserRecord ReadUser(const Statement& row)
{
    UserRecord user;
    user.Id = row.Text(0);
    user.Username = row.Text(1);
    user.DisplayName = row.Text(2);
    user.Email = row.Text(3);
    user.PasswordHash = row.Text(4);
    user.LangTag = row.Text(5);
    user.Metadata = row.Text(6);
    user.Wallet = row.Text(7);
    user.CreateTime = row.Int(8);
    user.UpdateTime = row.Int(9);
    user.VerifyTime = row.Int(10);
    user.DisableTime = row.Int(11);
    user.TokenGeneration = row.Int(12);
    return user;
}

} // namespace

// The SQL must select COLUMNS and take its one value as ?1. Only the first row is read, and a
// failed step answers none just like a missing account does.
std::optional<UserRecord> UserStore::FindOne(std::string_view sql, std::string_view value)
{
    Statement query = mDb.Prepare(sql);
    query.Bind(1, value);
    if (query.Step() != StepResult::Row)
    {
        return std::nullopt;
    }
    return ReadUser(query);
}

std::optional<UserRecord> UserStore::FindById(std::string_view id)
{
    // Built once, on the first call, and then reused for later lookups.
    static const std::string sql = std::string("SELECT ") + COLUMNS + " FROM users WHERE id = ?1";
    return FindOne(sql, id);
}

std::optional<UserRecord> UserStore::FindByEmail(std::string_view email)
{
    static const std::string sql = std::string("SELECT ") + COLUMNS + " FROM users WHERE email = ?1";
    return FindOne(sql, email);
}

std::optional<UserRecord> UserStore::FindByUsername(std::string_view username)
{
    static const std::string sql = std::string("SELECT ") + COLUMNS + " FROM users WHERE username = ?1";
    return FindOne(sql, username);
}

// Runs one query per id, so an id listed twice yields its account twice.
std::vector<UserRecord> UserStore::FindByIds(const std::vector<std::string>& ids)
{
    std::vector<UserRecord> users;
    for (const std::string& id : ids)
    {
        if (auto user = FindById(id))
        {
            users.push_back(std::move(*user));
        }
    }
    return users;
}

StepResult UserStore::Insert(const UserRecord& user)
{
    // NULLIF stores an empty address as NULL, which SQL uniqueness does not treat as equal to
    // another NULL, so many accounts can go without an address.
    Statement insert = mDb.Prepare(
        "INSERT INTO users (id, username, display_name, email, password, lang_tag, metadata, wallet, create_time, "
        "update_time, verify_time, disable_time, token_generation) "
        "VALUES (?1, ?2, ?3, NULLIF(?4, ''), ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    insert.Bind(1, user.Id)
        .Bind(2, user.Username)
        .Bind(3, user.DisplayName)
        .Bind(4, user.Email)
        .Bind(5, user.PasswordHash)
        .Bind(6, user.LangTag)
        .Bind(7, user.Metadata)
        .Bind(8, user.Wallet)
        .Bind(9, user.CreateTime)
        .Bind(10, user.UpdateTime)
        .Bind(11, user.VerifyTime)
        .Bind(12, user.DisableTime)
        .Bind(13, user.TokenGeneration);
    return insert.Run();
}

// The SQL must take the id as ?1 and the new value as ?2. An UPDATE that matches no row still ends
// in Done, so the change count is what reveals an unknown id.
bool UserStore::Update(std::string_view sql, std::string_view id, std::int64_t value)
{
    Statement update = mDb.Prepare(sql);
    update.Bind(1, id).Bind(2, value);
    return update.Run() == StepResult::Done && mDb.Changes() > 0;
}

// Also moves update_time, unlike the other setters, but leaves token_generation alone; ending the
// sessions takes a separate BumpTokenGeneration.
bool UserStore::SetPassword(std::string_view id, std::string_view hash, std::int64_t now)
{
    Statement update = mDb.Prepare("UPDATE users SET password = ?2, update_time = ?3 WHERE id = ?1");
    update.Bind(1, id).Bind(2, hash).Bind(3, now);
    return update.Run() == StepResult::Done && mDb.Changes() > 0;
}

bool UserStore::SetVerifyTime(std::string_view id, std::int64_t time)
{
    return Update("UPDATE users SET verify_time = ?2 WHERE id = ?1", id, time);
}

bool UserStore::SetDisableTime(std::string_view id, std::int64_t time)
{
    return Update("UPDATE users SET disable_time = ?2 WHERE id = ?1", id, time);
}

bool UserStore::BumpTokenGeneration(std::string_view id)
{
    // The addition happens inside the statement, so no bump is lost between a read and a write.
    return Update("UPDATE users SET token_generation = token_generation + ?2 WHERE id = ?1", id, 1);
}

bool UserStore::Delete(std::string_view id)
{
    // Dependent rows go before the account itself. Having none of them is no error, but a failed
    // statement stops here with the account row still in place.
    for (const char* sql : {"DELETE FROM storage WHERE user_id = ?1", "DELETE FROM notification WHERE user_id = ?1",
                            "DELETE FROM leaderboard_record WHERE owner_id = ?1",
                            "DELETE FROM account_token WHERE user_id = ?1"})
    {
        Statement remove = mDb.Prepare(sql);
        remove.Bind(1, id);
        if (remove.Run() != StepResult::Done)
        {
            return false;
        }
    }
    Statement remove = mDb.Prepare("DELETE FROM users WHERE id = ?1");
    remove.Bind(1, id);
    // The change count belongs to this last statement, so the answer tells whether the account
    // existed, whatever the earlier deletes removed.
    return remove.Run() == StepResult::Done && mDb.Changes() > 0;
}

} // namespace korveld::server
