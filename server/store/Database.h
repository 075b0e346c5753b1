#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace korveld::server
{

class Database;

/// Outcome of one step of a statement.
enum class StepResult
{
    /// A row is ready to be read.
    Row,
    /// The statement has run to its end.
    Done,
    /// Another connection holds the write lock or the read snapshot is stale; the transaction must be retried.
    Busy,
    /// A constraint (unique key, not null) refused the change.
    Constraint,
    /// Any other failure; `Database::LastError` has the text.
    Error,
};

/// One prepared statement of a connection's cache, bound and stepped by one caller at a time. The handle resets
/// the statement and clears its bindings when it goes out of scope, so the cached statement is ready for the
/// next use. Values are only ever passed as bindings, never spliced into the statement text.
class Statement
{
public:
    Statement() = default;
    /// `owned`: finalised when the handle dies (statements kept out of the cache).
    Statement(Database* db, sqlite3_stmt* stmt, bool owned = false) : mDb(db), mStmt(stmt), mOwned(owned) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    /// False when preparing failed (the error is in `Database::LastError`).
    bool IsValid() const { return mStmt != nullptr; }

    /// Binds by 1-based position.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view value);
    Statement& BindNull(int index);
    /// The 1-based position of a named parameter ("$1", ":name"); 0 when the statement has none of that name.
    int ParameterIndex(const char* name) const;
    int ParameterCount() const;
    /// Name of the parameter at `index` ("$3"), empty for a nameless one.
    std::string ParameterName(int index) const;

    StepResult Step();
    /// Makes the statement ready to be bound and run again.
    void Reset();
    /// Steps to the end, ignoring rows; the last result.
    StepResult Run();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    /// SQLite's storage class of the column in the current row (SQLITE_INTEGER ...).
    int ColumnType(int column) const;
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    /// The column's text without a copy; valid until the next step or reset.
    std::string_view TextView(int column) const;

private:
    void Release();

    Database* mDb = nullptr;
    sqlite3_stmt* mStmt = nullptr;
    bool mOwned = false;
};

/// One SQLite connection in WAL mode with a busy time-out and a cache of prepared statements. A connection is
/// used by one thread at a time; every worker owns its own. A request runs inside one transaction
/// (`Begin` ... `Commit`), so a crash leaves either all or none of its writes.
class Database
{
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Opens (creating when missing) the database file, switches it to WAL with synchronous=NORMAL (committed
    /// transactions survive a crash of the process) and foreign keys on.
    static engine::Result<std::unique_ptr<Database>> Open(const std::filesystem::path& file, int busyTimeoutMs);

    /// The cached statement for `sql`, prepared on first use. Invalid when the text does not compile.
    Statement Prepare(std::string_view sql);
    /// Statement text of the game modules: prepared under an authorizer that refuses ATTACH, DETACH, PRAGMA,
    /// transaction control and savepoints (the request owns the transaction; nothing may reach other files), and
    /// cached apart from the server's own statements.
    Statement PrepareRestricted(std::string_view sql);
    /// Runs statements without parameters (schema changes, pragmas).
    engine::Result<void> Execute(std::string_view sql);

    /// BEGIN IMMEDIATE takes the write lock at once; a deferred transaction reads first and takes it on the first
    /// write. Busy when the lock cannot be had within the busy time-out.
    StepResult Begin(bool immediate);
    StepResult Commit();
    /// Safe to call when no transaction is open.
    void Rollback();
    bool InTransaction() const;

    /// Rows changed by the last statement.
    std::int64_t Changes() const;
    /// Rows changed since the connection opened.
    std::int64_t TotalChanges() const;
    /// Text of the last failure.
    std::string LastError() const;
    /// True when a statement met a busy lock or a stale snapshot since the last `Begin`: the request's work must
    /// be rolled back and run again inside an immediate transaction.
    bool SawBusy() const { return mSawBusy; }

    sqlite3* Handle() const { return mDb; }

private:
    explicit Database(sqlite3* db) : mDb(db) {}
    friend class Statement;
    StepResult Classify(int code) const;
    Statement PrepareWith(std::string key, std::string_view sql, bool restricted);
    static int Authorize(void* self, int action, const char*, const char*, const char*, const char*);

    /// Most statements kept prepared; further texts are prepared per use.
    static constexpr std::size_t MAX_CACHED = 1024;
    bool mRestricted = false;

    sqlite3* mDb = nullptr;
    mutable bool mSawBusy = false;
    std::unordered_map<std::string, sqlite3_stmt*> mCache;
};

} // namespace korveld::server
