/*
 * Wraps one SQLite connection and its prepared statements. Database compiles each text once, keeps
 * the result in a cache and lends it out as a Statement, which is bound, stepped and read, and
 * made ready for reuse when the handle dies. Step results pass through Database::Classify, which
 * turns SQLite codes into StepResult and remembers a busy lock until the next Begin. Because
 * cached statements belong to the connection, a Statement must not outlive its Database, and two
 * live handles for the same text would disturb each other.
 */
#include "server/store/Database.h"

#include <sqlite3.h>

namespace korveld::server
{

// Emptying the source leaves one handle in charge; otherwise both destructors would reset or
// finalise the same statement.
Statement::Statement(Statement&& other) noexcept : mDb(other.mDb), mStmt(other.mStmt), mOwned(other.mOwned)
{
    other.mDb = nullptr;
    other.mStmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other)
    {
        // The statement held so far must be given back before its pointer is overwritten, or an
        // owned one would leak and a cached one would stay bound.
        Release();
        mDb = other.mDb;
        mStmt = other.mStmt;
        mOwned = other.mOwned;
        other.mDb = nullptr;
        other.mStmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    Release();
}

// Clearing the pointer at the end makes a second call harmless.
void Statement::Release()
{
    if (mStmt != nullptr)
    {
        if (mOwned)
        {
            sqlite3_finalize(mStmt);
        }
        else
        {
            // The statement belongs to the connection's cache: make it ready for its next user.
            sqlite3_reset(mStmt);
            sqlite3_clear_bindings(mStmt);
        }
        mStmt = nullptr;
    }
}

// On an invalid handle the binds do nothing, so a chain of them needs no checks: the failure shows
// up as Error from Step.
Statement& Statement::Bind(int index, std::int64_t value)
{
    if (mStmt != nullptr)
    {
        sqlite3_bind_int64(mStmt, index, value);
    }
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    if (mStmt != nullptr)
    {
        sqlite3_bind_double(mStmt, index, value);
    }
    return *this;
}

Statement& Statement::Bind(int index, std::string_view value)
{
    if (mStmt != nullptr)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before
        // the step. A view with a null data pointer binds NULL, while "" binds an empty text.
        sqlite3_bind_text64(mStmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

Statement& Statement::BindNull(int index)
{
    if (mStmt != nullptr)
    {
        sqlite3_bind_null(mStmt, index);
    }
    return *this;
}

int Statement::ParameterIndex(const char* name) const
{
    return mStmt != nullptr ? sqlite3_bind_parameter_index(mStmt, name) : 0;
}

int Statement::ParameterCount() const
{
    return mStmt != nullptr ? sqlite3_bind_parameter_count(mStmt) : 0;
}

std::string Statement::ParameterName(int index) const
{
    const char* name = mStmt != nullptr ? sqlite3_bind_parameter_name(mStmt, index) : nullptr;
    return name != nullptr ? name : "";
}

StepResult Statement::Step()
{
    if (mStmt == nullptr)
    {
        return StepResult::Error;
    }
    return mDb->Classify(sqlite3_step(mStmt));
}

// Unlike Release, this keeps the handle attached; all parameters are NULL again until they are
// bound anew.
void Statement::Reset()
{
    if (mStmt != nullptr)
    {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
}

StepResult Statement::Run()
{
    StepResult result = Step();
    // A statement that returns rows finishes only when stepped past the last one, so stopping at
    // the first Row would leave it open.
    while (result == StepResult::Row)
    {
        result = Step();
    }
    return result;
}

int Statement::ColumnCount() const
{
    return mStmt != nullptr ? sqlite3_column_count(mStmt) : 0;
}

std::string Statement::ColumnName(int column) const
{
    const char* name = mStmt != nullptr ? sqlite3_column_name(mStmt, column) : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

int Statement::ColumnType(int column) const
{
    return sqlite3_column_type(mStmt, column);
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const
{
    return sqlite3_column_int64(mStmt, column);
}

double Statement::Real(int column) const
{
    return sqlite3_column_double(mStmt, column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before the size because this call may convert the value, and the byte
    // count must be that of the converted text. Using the size also keeps embedded NUL characters.
    const unsigned char* text = sqlite3_column_text(mStmt, column);
    const int size = sqlite3_column_bytes(mStmt, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string();
}

// The view points into SQLite's own memory, so it also ends with this handle, whose release resets
// or finalises the statement.
std::string_view Statement::TextView(int column) const
{
    const unsigned char* text = sqlite3_column_text(mStmt, column);
    const int size = sqlite3_column_bytes(mStmt, column);
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string_view();
}

Database::~Database()
{
    // SQLite refuses to close a connection that still has prepared statements, so the cache is
    // finalised first.
    for (auto& entry : mCache)
    {
        sqlite3_finalize(entry.second);
    }
    sqlite3_close(mDb);
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::filesystem::path& file, int busyTimeoutMs)
{
    sqlite3* handle = nullptr;
    // NOMUTEX drops SQLite's lock around the connection, which is why two threads must not use it
    // at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK)
    {
        std::string message = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
        // A failed open can still hand back a connection, which has to be closed after its message
        // is read.
        sqlite3_close(handle);
        return engine::Result<std::unique_ptr<Database>>::Fail("could not open database " + file.string() + ": " +
                                                               message);
    }
    std::unique_ptr<Database> db(new Database(handle));
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    // SQLite keeps this raw pointer; it stays valid because the object lives on the heap and is
    // handed on only through its unique_ptr.
    sqlite3_set_authorizer(handle, &Database::Authorize, db.get());
    sqlite3_extended_result_codes(handle, 1);
    // WAL lets readers run beside the one writer; synchronous=NORMAL in WAL mode keeps every committed
    // transaction when the process dies (only a power loss can cost the last ones).
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"})
    {
        auto done = db->Execute(pragma);
        if (!done)
        {
            return engine::Result<std::unique_ptr<Database>>::Fail(done.Error());
        }
    }
    return engine::Result<std::unique_ptr<Database>>::Ok(std::move(db));
}

// SQLite asks this while compiling a statement. A denial makes the compilation fail, so
// PrepareRestricted returns an invalid handle.
int Database::Authorize(void* self, int action, const char*, const char*, const char*, const char*)
{
    const auto* db = static_cast<const Database*>(self);
    if (!db->mRestricted)
    {
        return SQLITE_OK;
    }
    switch (action)
    {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

Statement Database::PrepareWith(std::string key, std::string_view sql, bool restricted)
{
    auto found = mCache.find(key);
    if (found != mCache.end())
    {
        return Statement(this, found->second);
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    mRestricted = restricted;
    const int code = sqlite3_prepare_v3(mDb, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &stmt, &tail);
    mRestricted = false;
    // Empty or comment-only text compiles to SQLITE_OK with no statement, hence the second test.
    if (code != SQLITE_OK || stmt == nullptr)
    {
        sqlite3_finalize(stmt);
        return Statement();
    }
    // One statement per text: anything after the first statement is refused rather than silently dropped.
    std::string_view rest(tail != nullptr ? tail : "");
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\t' ||
                             rest.front() == '\r' || rest.front() == ';'))
    {
        rest.remove_prefix(1);
    }
    if (!rest.empty())
    {
        sqlite3_finalize(stmt);
        return Statement();
    }
    // Nothing is evicted: once 1024 texts are cached, a new one gets a handle that owns its
    // statement and finalises it at the end.
    if (mCache.size() >= MAX_CACHED)
    {
        return Statement(this, stmt, true);
    }
    mCache.emplace(std::move(key), stmt);
    return Statement(this, stmt);
}

Statement Database::Prepare(std::string_view sql)
{
    return PrepareWith(std::string(sql), sql, false);
}

Statement Database::PrepareRestricted(std::string_view sql)
{
    std::string key = "\x01";
    key.append(sql);
    return PrepareWith(std::move(key), sql, true);
}

engine::Result<void> Database::Execute(std::string_view sql)
{
    // sqlite3_exec needs a closing NUL, which a string_view does not promise.
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(mDb, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    {
        std::string message = error != nullptr ? error : sqlite3_errmsg(mDb);
        sqlite3_free(error);
        return engine::Result<void>::Fail(message);
    }
    return engine::Result<void>::Ok();
}

StepResult Database::Begin(bool immediate)
{
    // Cleared before BEGIN runs, so a busy lock met by BEGIN itself is recorded.
    mSawBusy = false;
    Statement begin = Prepare(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    return begin.Run();
}

StepResult Database::Commit()
{
    Statement commit = Prepare("COMMIT");
    return commit.Run();
}

void Database::Rollback()
{
    // SQLite ends the transaction by itself after some errors, and a ROLLBACK would then fail.
    if (InTransaction())
    {
        Statement rollback = Prepare("ROLLBACK");
        (void)rollback.Run();
    }
}

bool Database::InTransaction() const
{
    // Autocommit is off exactly between BEGIN and the end of the transaction.
    return sqlite3_get_autocommit(mDb) == 0;
}

std::int64_t Database::Changes() const
{
    return sqlite3_changes64(mDb);
}

std::int64_t Database::TotalChanges() const
{
    return sqlite3_total_changes64(mDb);
}

std::string Database::LastError() const
{
    return sqlite3_errmsg(mDb);
}

StepResult Database::Classify(int code) const
{
    // Extended codes carry the basic code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY. Without the mask it would fall through to Error and not be noted
    // as busy.
    switch (code & 0xff)
    {
    case SQLITE_ROW:
        return StepResult::Row;
    case SQLITE_DONE:
    case SQLITE_OK:
        return StepResult::Done;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        mSawBusy = true;
        return StepResult::Busy;
    case SQLITE_CONSTRAINT:
        return StepResult::Constraint;
    default:
        return StepResult::Error;
    }
}

} // namespace korveld::server
