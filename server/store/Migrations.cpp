/*
 * Brings the database schema up to date by running numbered SQL steps and noting each one in
 * schema_migrations. Apply creates that table if needed, then goes through the list from All, and
 * for each step takes the write lock, asks CurrentVersion whether the step is already in, and
 * either skips it or runs and records it in the same transaction. Because the highest recorded
 * number decides what is skipped, steps must be listed in ascending order and a new one needs a
 * number above all earlier ones.
 */
#include "server/store/Migrations.h"

#include "server/store/Database.h"

#include <string>

namespace korveld::server
{

namespace
{

// Times are Unix seconds unless a column name says otherwise. A zero time means "never" (an unverified address,
// an account that was never disabled).
constexpr std::string_view MIGRATION_1 = R"sql(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    display_name TEXT NOT NULL DEFAULT '',
    email TEXT UNIQUE,
    password TEXT NOT NULL DEFAULT '',
    lang_tag TEXT NOT NULL DEFAULT 'en',
    metadata TEXT NOT NULL DEFAULT '{}',
    wallet TEXT NOT NULL DEFAULT '{}',
    create_time INTEGER NOT NULL,
    update_time INTEGER NOT NULL,
    verify_time INTEGER NOT NULL DEFAULT 0,
    disable_time INTEGER NOT NULL DEFAULT 0,
    token_generation INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE storage (
    collection TEXT NOT NULL,
    key TEXT NOT NULL,
    user_id TEXT NOT NULL,
    value TEXT NOT NULL,
    version TEXT NOT NULL,
    read INTEGER NOT NULL,
    write INTEGER NOT NULL,
    create_time INTEGER NOT NULL,
    update_time INTEGER NOT NULL,
    PRIMARY KEY (collection, key, user_id)
);
CREATE INDEX storage_by_user ON storage (collection, user_id, key);
CREATE TABLE notification (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id TEXT NOT NULL,
    subject TEXT NOT NULL,
    content TEXT NOT NULL,
    code INTEGER NOT NULL,
    sender_id TEXT NOT NULL DEFAULT '',
    create_time_ms INTEGER NOT NULL
);
CREATE INDEX notification_by_user ON notification (user_id, create_time_ms, seq);
CREATE TABLE leaderboard (
    id TEXT PRIMARY KEY,
    authoritative INTEGER NOT NULL,
    sort_order INTEGER NOT NULL,
    operator INTEGER NOT NULL,
    reset_schedule TEXT NOT NULL DEFAULT '',
    metadata TEXT NOT NULL DEFAULT '{}',
    create_time INTEGER NOT NULL
);
CREATE TABLE leaderboard_record (
    leaderboard_id TEXT NOT NULL,
    owner_id TEXT NOT NULL,
    username TEXT NOT NULL DEFAULT '',
    score INTEGER NOT NULL,
    subscore INTEGER NOT NULL,
    num_score INTEGER NOT NULL,
    metadata TEXT NOT NULL DEFAULT '{}',
    create_time INTEGER NOT NULL,
    update_time_ms INTEGER NOT NULL,
    PRIMARY KEY (leaderboard_id, owner_id)
);
CREATE INDEX leaderboard_record_rank ON leaderboard_record (leaderboard_id, score, subscore, update_time_ms, owner_id);
CREATE TABLE server_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE mail_outbox (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id TEXT NOT NULL,
    address TEXT NOT NULL,
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    link TEXT NOT NULL DEFAULT '',
    create_time INTEGER NOT NULL
);
CREATE TABLE account_token (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    expire_time INTEGER NOT NULL
);
CREATE INDEX account_token_by_user ON account_token (user_id, kind);
)sql";

} // namespace

// The steps hold views of string literals, which live as long as the program, so the list can be
// built once and handed out by reference.
const std::vector<Migrations::Step>& Migrations::All()
{
    static const std::vector<Step> steps = {
        {1, MIGRATION_1},
    };
    return steps;
}

// Reads the highest recorded number. MAX over an empty table gives NULL, which COALESCE turns into
// 0, so a fresh database counts as older than step 1.
int Migrations::CurrentVersion(Database& db)
{
    Statement query = db.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    // A statement that cannot be prepared, for example because schema_migrations does not exist
    // yet, also answers 0. This lets the method be called before Apply has ever run.
    if (!query.IsValid() || query.Step() != StepResult::Row)
    {
        return 0;
    }
    return static_cast<int>(query.Int(0));
}

// Stops at the first failure. Steps committed before it stay in place, so a later call picks up at
// the one that failed.
engine::Result<int> Migrations::Apply(Database& db)
{
    // Must come before the loop, since both the version check and the recording need this table.
    // IF NOT EXISTS makes repeated starts harmless.
    auto created = db.Execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                              "applied_at INTEGER NOT NULL)");
    if (!created)
    {
        return engine::Result<int>::Fail("could not create the migrations table: " + created.Error());
    }
    int version = 0;
    for (const Step& step : All())
    {
        if (db.Begin(true) != StepResult::Done)
        {
            return engine::Result<int>::Fail("could not lock the database for migration: " + db.LastError());
        }
        // Checked inside the write lock: another process may have applied it meanwhile.
        if (CurrentVersion(db) >= step.Version)
        {
            // Nothing was changed, so the rollback only ends the transaction and releases the lock
            // before the next step begins. The step still counts as reached in the answered
            // version.
            db.Rollback();
            version = step.Version;
            continue;
        }
        // Runs in the same transaction as the record below, so the tables and their version number
        // appear together or not at all. A step recorded without its tables would be skipped from
        // then on.
        auto applied = db.Execute(step.Sql);
        if (!applied)
        {
            db.Rollback();
            return engine::Result<int>::Fail("migration " + std::to_string(step.Version) +
                                             " failed: " + applied.Error());
        }
        // strftime yields text, so the cast turns the Unix seconds into an integer.
        Statement record = db.Prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, "
                                      "CAST(strftime('%s','now') AS INTEGER))");
        record.Bind(1, static_cast<std::int64_t>(step.Version));
        // The commit is attempted only once the version row is in. If either fails, the step is
        // undone and will be tried again by the next Apply.
        if (record.Run() != StepResult::Done || db.Commit() != StepResult::Done)
        {
            db.Rollback();
            return engine::Result<int>::Fail("could not record migration " + std::to_string(step.Version) + ": " +
                                             db.LastError());
        }
        version = step.Version;
    }
    return engine::Result<int>::Ok(version);
}

} // namespace korveld::server
