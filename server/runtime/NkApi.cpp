/*
 * Builds the `nk` table that Lua modules call for storage, leaderboards, notifications, accounts,
 * JSON, logging and SQL. NkApi::Push makes one closure per row of Entries with the LuaWorker as
 * its upvalue, and Worker reads it back to reach that worker's database and clock. A call enters
 * through Guarded, which runs the function behind it; that function checks its arguments, asks a
 * store or a Statement, and pushes results or leaves a message in `error`. Guarded raises that
 * message once the C++ objects are gone, so an empty `error` is the sign of success.
 */
#include "server/runtime/NkApi.h"

#include "engine/core/Log.h"
#include "server/runtime/LuaJson.h"
#include "server/runtime/LuaWorker.h"
#include "server/store/Database.h"
#include "server/store/LeaderboardStore.h"
#include "server/store/NotificationStore.h"
#include "server/store/StorageStore.h"
#include "server/store/TextUtil.h"
#include "server/store/UserStore.h"
#include "server/store/WallClock.h"

#include <lua.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace korveld::server
{

namespace
{

/// Largest result of one sql_query.
constexpr int MAX_SQL_ROWS = 20000;

// Works only while one of the closures made by NkApi::Push is running, because the upvalue belongs
// to the running C function. Helpers may call it with the same L.
LuaWorker& Worker(lua_State* L)
{
    return *static_cast<LuaWorker*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Lua reports errors by a long jump, which skips C++ destructors. So no function below raises a Lua error while
// it holds C++ objects: each one works as `Impl(L, error)`, leaving a message in `error` when it fails, and the
// wrapper raises only after the function has returned and its objects are gone.
using Impl = int (*)(lua_State*, std::string&);

// Turns an Impl into a lua_CFunction at compile time, so each table entry is a plain function
// pointer. When `error` is set, the result count and whatever F left on the stack are ignored. The
// raised value is text, so a store's ApiError reaches the module as its message without its code.
template <Impl F> int Guarded(lua_State* L)
{
    // Lives outside the inner block, so the text survives the destruction of the std::string it is
    // copied from.
    char message[1024];
    {
        std::string error;
        const int results = F(L, error);
        if (error.empty())
        {
            return results;
        }
        // Longer messages are cut to leave room for the terminator: 2000 bytes become 1023.
        const std::size_t size = std::min(error.size(), sizeof(message) - 1);
        error.copy(message, size);
        message[size] = '\0';
    }
    // The "%s" keeps percent signs in the message from being read as a format.
    return luaL_error(L, "%s", message);
}

// Numbers are accepted and converted, so 42 arrives as "42"; lua_tolstring also changes the
// argument on the stack to that string. The length is kept, so embedded zero bytes survive.
bool Text(lua_State* L, int index, std::string& out, std::string& error, const char* what)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
    {
        error = std::string(what) + " must be a string";
        return false;
    }
    std::size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    out.assign(text, size);
    return true;
}

/// An optional text argument: nil or none gives `fallback`.
bool OptionalText(lua_State* L, int index, std::string& out, std::string& error, const char* what,
                  const char* fallback = "")
{
    if (lua_isnoneornil(L, index))
    {
        out = fallback;
        return true;
    }
    return Text(L, index, out, error, what);
}

// Numeric strings such as "12" count as numbers here. Infinity and NaN are refused because callers
// cast the result to an integer type, where such values have no defined outcome.
bool OptionalNumber(lua_State* L, int index, double& out, double fallback, std::string& error, const char* what)
{
    if (lua_isnoneornil(L, index))
    {
        out = fallback;
        return true;
    }
    if (!lua_isnumber(L, index))
    {
        error = std::string(what) + " must be a number";
        return false;
    }
    out = lua_tonumber(L, index);
    if (!std::isfinite(out))
    {
        error = std::string(what) + " must be finite";
        return false;
    }
    return true;
}

bool Table(lua_State* L, int index, std::string& error, const char* what)
{
    if (!lua_istable(L, index))
    {
        error = std::string(what) + " must be a table";
        return false;
    }
    return true;
}

/// Field `name` of the table at `index` as text ("" when missing).
std::string FieldText(lua_State* L, int index, const char* name)
{
    lua_getfield(L, index, name);
    std::string value;
    // A boolean or a table in the field reads as "", the same as a missing one, so callers cannot
    // tell these apart. Converting a number changes the copy on the stack and leaves the table's
    // field alone.
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
    {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        value.assign(text, size);
    }
    lua_pop(L, 1);
    return value;
}

// A fraction is cut towards zero, so 1.9 gives 1. A field that is missing or not numeric gives
// `fallback`.
int FieldInt(lua_State* L, int index, const char* name, int fallback)
{
    lua_getfield(L, index, name);
    int value = fallback;
    if (lua_isnumber(L, -1))
    {
        value = static_cast<int>(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    return value;
}

// `asObject` decides what an empty table becomes: "{}" when true, "[]" when false. Metadata,
// notification content and storage values pass true, json_encode passes false.
bool JsonTextOf(lua_State* L, int index, bool asObject, std::string& out, std::string& error)
{
    std::string problem;
    out.clear();
    if (!LuaJson::ToText(L, index, out, problem, asObject))
    {
        error = "could not encode value as JSON: " + problem;
        return false;
    }
    return true;
}

// Pushes exactly one value whatever the text holds, so a caller can follow it with lua_setfield.
// The parser is told not to throw; text that is not JSON becomes nil, which leaves the field
// absent from the table.
void PushDecodedJson(lua_State* L, const std::string& text)
{
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    LuaJson::Push(L, value.is_discarded() ? nlohmann::json() : value);
}

// Expects the table on top of the stack; after the push it sits at -2. SetNumber relies on the
// same layout.
void SetText(lua_State* L, const char* name, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, name);
}

void SetNumber(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

// An empty cursor means there is no further page. It becomes nil because an empty string counts as
// true in Lua, so a loop written as "while cursor" would not end.
void PushTextOrNil(lua_State* L, const std::string& text)
{
    if (text.empty())
    {
        lua_pushnil(L);
    }
    else
    {
        lua_pushlstring(L, text.data(), text.size());
    }
}

// The caller passed by all four storage functions: it carries no user id, so the user who called
// the RPC plays no part in what the store is asked.
StorageCaller Server()
{
    return StorageCaller{"", true};
}

// --- registration -------------------------------------------------------------------------------------------

int RegisterRpc(lua_State* L, std::string& error)
{
    // A table with a __call metamethod is refused too, in line with CallRpc, which looks for a
    // real function.
    if (lua_type(L, 1) != LUA_TFUNCTION)
    {
        error = "register_rpc expects a function";
        return 0;
    }
    std::string id;
    if (!Text(L, 2, id, error, "rpc id"))
    {
        return 0;
    }
    // Lowered before the length check and the storing, so "Buy_Item" and "buy_item" are one RPC.
    id = TextUtil::LowerAscii(id);
    if (id.empty() || id.size() > 128)
    {
        error = "rpc id must be 1-128 characters";
        return 0;
    }
    // The same table that CallRpc reads. Registering an id again replaces the function.
    lua_getfield(L, LUA_REGISTRYINDEX, "korveld.rpcs");
    lua_pushlstring(L, id.data(), id.size());
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    LuaWorker& worker = Worker(L);
    // The id list keeps one entry per id and the place of its first registration, even when the
    // function is replaced.
    if (!worker.HasRpc(id))
    {
        worker.AddRpcId(id);
    }
    return 0;
}

// --- storage ------------------------------------------------------------------------------------------------

void PushObject(lua_State* L, const StorageObject& object)
{
    lua_createtable(L, 0, 9);
    SetText(L, "collection", object.Collection);
    SetText(L, "key", object.Key);
    // Objects of the system user show an empty owner, the same form in which a module leaves out
    // user_id.
    SetText(L, "user_id", object.UserId == SYSTEM_USER_ID ? std::string() : object.UserId);
    PushDecodedJson(L, object.Value);
    lua_setfield(L, -2, "value");
    SetText(L, "version", object.Version);
    SetNumber(L, "permission_read", object.PermissionRead);
    SetNumber(L, "permission_write", object.PermissionWrite);
    SetNumber(L, "create_time", static_cast<double>(object.CreateTime));
    SetNumber(L, "update_time", static_cast<double>(object.UpdateTime));
}

// No objects give an empty table, not nil, so a module can loop over the result without a check.
// lua_rawseti pops each object, which keeps the list on top.
void PushObjects(lua_State* L, const std::vector<StorageObject>& objects)
{
    lua_createtable(L, static_cast<int>(objects.size()), 0);
    int i = 1;
    for (const StorageObject& object : objects)
    {
        PushObject(L, object);
        lua_rawseti(L, -2, i++);
    }
}

// Appends to `ids`. Only the shape is checked here: fields that are missing become "" and go on to
// the store as they are.
bool ReadObjectIds(lua_State* L, int index, std::vector<StorageObjectId>& ids, std::string& error)
{
    if (!Table(L, index, error, "object ids"))
    {
        return false;
    }
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, index, i);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            error = "expects a list of object ids";
            return false;
        }
        // An absolute index, because FieldText pushes onto the stack and a relative one would then
        // point elsewhere.
        const int item = lua_gettop(L);
        StorageObjectId id;
        id.Collection = FieldText(L, item, "collection");
        id.Key = FieldText(L, item, "key");
        id.UserId = FieldText(L, item, "user_id");
        id.Version = FieldText(L, item, "version");
        ids.push_back(std::move(id));
        lua_pop(L, 1);
    }
    return true;
}

// The store answers either an ApiError or the objects, and only the refusal's message is passed
// on.
int NkStorageRead(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::vector<StorageObjectId> ids;
    if (!ReadObjectIds(L, 1, ids, error))
    {
        return 0;
    }
    StorageStore store(worker.Db(), worker.Clock().NowSeconds());
    auto result = store.Read(Server(), ids);
    if (auto* refused = std::get_if<ApiError>(&result))
    {
        error = refused->Message;
        return 0;
    }
    PushObjects(L, std::get<std::vector<StorageObject>>(result));
    return 1;
}

// Collects the whole list before it touches the store, so a malformed item anywhere in it means
// that nothing is written.
int NkStorageWrite(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    if (!Table(L, 1, error, "objects"))
    {
        return 0;
    }
    std::vector<StorageWrite> writes;
    const int count = static_cast<int>(lua_objlen(L, 1));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, 1, i);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            error = "expects a list of objects";
            return 0;
        }
        const int item = lua_gettop(L);
        StorageWrite write;
        write.Collection = FieldText(L, item, "collection");
        write.Key = FieldText(L, item, "key");
        write.UserId = FieldText(L, item, "user_id");
        write.Version = FieldText(L, item, "version");
        // A write that does not name its permissions gets 1 for both.
        write.PermissionRead = FieldInt(L, item, "permission_read", 1);
        write.PermissionWrite = FieldInt(L, item, "permission_write", 1);
        lua_getfield(L, item, "value");
        bool ok = true;
        // A string is taken as finished JSON text and is not quoted again: value = "{\"gold\":5}"
        // goes to the store unchanged, while the table {gold = 5} is encoded first.
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            write.Value = lua_tostring(L, -1);
        }
        else
        {
            ok = JsonTextOf(L, lua_gettop(L), true, write.Value, error);
        }
        // Removes the value and its item before the check, so both outcomes leave the stack as the
        // loop found it.
        lua_pop(L, 2);
        if (!ok)
        {
            return 0;
        }
        writes.push_back(std::move(write));
    }
    StorageStore store(worker.Db(), worker.Clock().NowSeconds());
    auto result = store.Write(Server(), writes);
    if (auto* refused = std::get_if<ApiError>(&result))
    {
        error = refused->Message;
        return 0;
    }
    const auto& acks = std::get<std::vector<StorageAck>>(result);
    lua_createtable(L, static_cast<int>(acks.size()), 0);
    int i = 1;
    for (const StorageAck& ack : acks)
    {
        lua_createtable(L, 0, 4);
        SetText(L, "collection", ack.Collection);
        SetText(L, "key", ack.Key);
        // The same mapping as in PushObject: the system user reads as an empty id.
        SetText(L, "user_id", ack.UserId == SYSTEM_USER_ID ? std::string() : ack.UserId);
        SetText(L, "version", ack.Version);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The owner comes first and may be nil, the collection is required. Returns two values, the
// objects and the next cursor.
int NkStorageList(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string userId;
    std::string collection;
    std::string cursor;
    double limit = 100;
    if (!OptionalText(L, 1, userId, error, "user id") || !Text(L, 2, collection, error, "collection") ||
        !OptionalNumber(L, 3, limit, 100, error, "limit") || !OptionalText(L, 4, cursor, error, "cursor"))
    {
        return 0;
    }
    StorageStore store(worker.Db(), worker.Clock().NowSeconds());
    std::string next;
    // The cast cuts a fractional limit, so 10.9 asks for 10; no range is applied before the store
    // sees it.
    auto result = store.List(Server(), userId, collection, static_cast<int>(limit), cursor, next);
    if (auto* refused = std::get_if<ApiError>(&result))
    {
        error = refused->Message;
        return 0;
    }
    PushObjects(L, std::get<std::vector<StorageObject>>(result));
    PushTextOrNil(L, next);
    return 2;
}

// Returns nothing on success; a refusal by the store is raised as an error.
int NkStorageDelete(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::vector<StorageObjectId> ids;
    if (!ReadObjectIds(L, 1, ids, error))
    {
        return 0;
    }
    StorageStore store(worker.Db(), worker.Clock().NowSeconds());
    if (auto refused = store.Delete(Server(), ids))
    {
        error = refused->Message;
    }
    return 0;
}

// --- leaderboards -------------------------------------------------------------------------------------------

std::optional<LeaderboardOperator> OperatorOf(const std::string& name)
{
    // Matches exactly, in lower case. No match gives nullopt, which both callers turn into an
    // error that lists the short names.
    if (name == "best")
    {
        return LeaderboardOperator::Best;
    }
    if (name == "set")
    {
        return LeaderboardOperator::Set;
    }
    if (name == "incr" || name == "increment")
    {
        return LeaderboardOperator::Increment;
    }
    if (name == "decr" || name == "decrement")
    {
        return LeaderboardOperator::Decrement;
    }
    return std::nullopt;
}

// Leaves one record table on top of the stack, for a single result as well as for lists.
void PushRecord(lua_State* L, const LeaderboardRecordRow& record)
{
    lua_createtable(L, 0, 10);
    SetText(L, "leaderboard_id", record.LeaderboardId);
    SetText(L, "owner_id", record.OwnerId);
    SetText(L, "username", record.Username);
    SetNumber(L, "score", static_cast<double>(record.Score));
    SetNumber(L, "subscore", static_cast<double>(record.Subscore));
    SetNumber(L, "num_score", static_cast<double>(record.NumScore));
    PushDecodedJson(L, record.Metadata);
    lua_setfield(L, -2, "metadata");
    SetNumber(L, "create_time", static_cast<double>(record.CreateTime));
    // Kept in milliseconds but handed out in whole seconds, like create_time: 1700000000999 gives
    // 1700000000.
    SetNumber(L, "update_time", static_cast<double>(record.UpdateTimeMs / 1000));
    SetNumber(L, "rank", static_cast<double>(record.Rank));
}

// Arguments are id, authoritative, sort order, operator, reset schedule and metadata. They are
// checked before the store is created, so a bad one changes nothing.
int LeaderboardCreate(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    LeaderboardInfo info;
    std::string sort;
    std::string op;
    if (!Text(L, 1, info.Id, error, "leaderboard id") || !OptionalText(L, 3, sort, error, "sort order", "desc") ||
        !OptionalText(L, 4, op, error, "operator", "best") ||
        !OptionalText(L, 5, info.ResetSchedule, error, "reset schedule"))
    {
        return 0;
    }
    // Follows Lua's idea of truth: nil or a missing argument is false, and the number 0 is true.
    info.Authoritative = lua_toboolean(L, 2) != 0;
    if (sort != "desc" && sort != "asc")
    {
        error = "sort order must be \"asc\" or \"desc\"";
        return 0;
    }
    info.Descending = sort == "desc";
    std::optional<LeaderboardOperator> parsed = OperatorOf(op);
    if (!parsed)
    {
        error = "operator must be best, set, incr or decr";
        return 0;
    }
    info.Operator = *parsed;
    info.Metadata = "{}";
    if (!lua_isnoneornil(L, 6) && !JsonTextOf(L, 6, true, info.Metadata, error))
    {
        return 0;
    }
    LeaderboardStore store(worker.Db());
    if (auto refused = store.Create(info, worker.Clock().NowSeconds()))
    {
        error = refused->Message;
    }
    return 0;
}

// Arguments are leaderboard id, owner, username, score, subscore, metadata and operator. The
// stored row is returned as a record table.
int LeaderboardRecordWrite(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    std::string owner;
    std::string username;
    std::string opName;
    double score = 0;
    double subscore = 0;
    if (!Text(L, 1, id, error, "leaderboard id") || !Text(L, 2, owner, error, "owner id") ||
        !OptionalText(L, 3, username, error, "username") || !OptionalNumber(L, 4, score, 0, error, "score") ||
        !OptionalNumber(L, 5, subscore, 0, error, "subscore") || !OptionalText(L, 7, opName, error, "operator"))
    {
        return 0;
    }
    // Lua numbers are doubles, exact for whole numbers up to 2^53, about 9.007e15. Staying below
    // that keeps the casts to 64-bit integers defined and the scores exact on the way back.
    // Fractions are cut, so 12.7 is written as 12.
    if (std::fabs(score) > 9.0e15 || std::fabs(subscore) > 9.0e15)
    {
        error = "score out of range";
        return 0;
    }
    std::string metadata = "{}";
    if (!lua_isnoneornil(L, 6) && !JsonTextOf(L, 6, true, metadata, error))
    {
        return 0;
    }
    // Stays empty when the module names no operator, which leaves the choice to the store. An
    // unknown name is an error and does not fall back to it.
    std::optional<LeaderboardOperator> op;
    if (!opName.empty())
    {
        op = OperatorOf(opName);
        if (!op)
        {
            error = "operator must be best, set, incr or decr";
            return 0;
        }
    }
    LeaderboardStore store(worker.Db());
    auto result = store.Write(id, owner, username, static_cast<std::int64_t>(score),
                              static_cast<std::int64_t>(subscore), metadata, op, worker.Clock().NowMs());
    if (auto* refused = std::get_if<ApiError>(&result))
    {
        error = refused->Message;
        return 0;
    }
    PushRecord(L, std::get<LeaderboardRecordRow>(result));
    return 1;
}

// Returns four values in a fixed order: the page of records, the records of the given owners, the
// next cursor and the previous one.
int LeaderboardRecordsList(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    std::string cursor;
    double limit = 10;
    if (!Text(L, 1, id, error, "leaderboard id") || !OptionalNumber(L, 3, limit, 10, error, "limit") ||
        !OptionalText(L, 4, cursor, error, "cursor"))
    {
        return 0;
    }
    std::vector<std::string> owners;
    // The owner list is optional, and an argument that is not a table counts as none. At most the
    // first 1000 entries are looked at, and those that are not strings are skipped.
    if (lua_istable(L, 2))
    {
        const int count = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= count && i <= 1000; ++i)
        {
            lua_rawgeti(L, 2, i);
            if (lua_type(L, -1) == LUA_TSTRING)
            {
                owners.emplace_back(lua_tostring(L, -1));
            }
            lua_pop(L, 1);
        }
    }
    LeaderboardStore store(worker.Db());
    auto result = store.List(id, owners, static_cast<int>(limit), cursor);
    if (auto* refused = std::get_if<ApiError>(&result))
    {
        error = refused->Message;
        return 0;
    }
    const LeaderboardPage& page = std::get<LeaderboardPage>(result);
    // The order of this list is the order of the first two return values. Both tables are pushed
    // even when they are empty, so the cursors keep their places.
    for (const auto* list : {&page.Records, &page.OwnerRecords})
    {
        lua_createtable(L, static_cast<int>(list->size()), 0);
        int i = 1;
        for (const LeaderboardRecordRow& record : *list)
        {
            PushRecord(L, record);
            lua_rawseti(L, -2, i++);
        }
    }
    PushTextOrNil(L, page.NextCursor);
    PushTextOrNil(L, page.PrevCursor);
    return 4;
}

int LeaderboardRecordDelete(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    std::string owner;
    if (!Text(L, 1, id, error, "leaderboard id") || !Text(L, 2, owner, error, "owner id"))
    {
        return 0;
    }
    LeaderboardStore store(worker.Db());
    if (auto refused = store.Delete(id, owner))
    {
        error = refused->Message;
    }
    return 0;
}

// --- notifications ------------------------------------------------------------------------------------------

int NotificationSend(lua_State* L, std::string& error)
{
    // Arguments are user id, subject, content, code, sender id and persistent. All are checked
    // before the persistent flag is looked at, so a bad argument raises an error for both kinds.
    LuaWorker& worker = Worker(L);
    std::string userId;
    std::string subject;
    std::string sender;
    double code = 0;
    if (!Text(L, 1, userId, error, "user id") || !Text(L, 2, subject, error, "subject") ||
        !OptionalNumber(L, 4, code, 0, error, "code") || !OptionalText(L, 5, sender, error, "sender id"))
    {
        return 0;
    }
    std::string content = "{}";
    if (!lua_isnoneornil(L, 3) && !JsonTextOf(L, 3, true, content, error))
    {
        return 0;
    }
    // Leaving the flag out means persistent; a module has to pass false to get the other kind.
    const bool persistent = lua_isnoneornil(L, 6) || lua_toboolean(L, 6) != 0;
    if (!persistent)
    {
        // Only persistent notifications are stored; there is no live socket to deliver the others.
        return 0;
    }
    NotificationStore store(worker.Db());
    auto sent = store.Send(userId, subject, content, static_cast<std::int64_t>(code), sender, worker.Clock().NowMs());
    if (auto* refused = std::get_if<ApiError>(&sent))
    {
        error = refused->Message;
    }
    return 0;
}

// Takes a list of {user_id, notification_id} tables and skips entries that are not tables. The
// store is asked once per entry, since each entry may name a different user.
int NotificationsDelete(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    if (!Table(L, 1, error, "notifications"))
    {
        return 0;
    }
    NotificationStore store(worker.Db());
    const int count = static_cast<int>(lua_objlen(L, 1));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, 1, i);
        if (lua_istable(L, -1))
        {
            const int item = lua_gettop(L);
            store.Delete(FieldText(L, item, "user_id"), {FieldText(L, item, "notification_id")});
        }
        lua_pop(L, 1);
    }
    return 0;
}

// --- accounts -----------------------------------------------------------------------------------------------

void PushUser(lua_State* L, const UserRecord& user)
{
    // Holds the profile part alone; e-mail, wallet and the verify and disable times are added by
    // AccountGetId. The id appears under two names with the same value.
    lua_createtable(L, 0, 8);
    SetText(L, "id", user.Id);
    SetText(L, "user_id", user.Id);
    SetText(L, "username", user.Username);
    SetText(L, "display_name", user.DisplayName);
    SetText(L, "lang_tag", user.LangTag);
    PushDecodedJson(L, user.Metadata);
    lua_setfield(L, -2, "metadata");
    SetNumber(L, "create_time", static_cast<double>(user.CreateTime));
    SetNumber(L, "update_time", static_cast<double>(user.UpdateTime));
}

// Skips entries that are not strings, where ReadObjectIds stops with an error. A number is skipped
// too, not converted.
bool TextList(lua_State* L, int index, std::vector<std::string>& out, std::string& error)
{
    if (!Table(L, index, error, "id list"))
    {
        return false;
    }
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, index, i);
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            out.emplace_back(lua_tostring(L, -1));
        }
        lua_pop(L, 1);
    }
    return true;
}

// Answers a table with the profile nested under "user" and the account's own fields beside it.
int AccountGetId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    if (!Text(L, 1, id, error, "user id"))
    {
        return 0;
    }
    UserStore users(worker.Db());
    std::optional<UserRecord> user = users.FindById(id);
    if (!user)
    {
        error = "account not found";
        return 0;
    }
    lua_createtable(L, 0, 6);
    PushUser(L, *user);
    lua_setfield(L, -2, "user");
    SetText(L, "email", user->Email);
    PushDecodedJson(L, user->Wallet);
    lua_setfield(L, -2, "wallet");
    // Zero stands for "not set" in the store. The field is left out then, because 0 counts as true
    // in Lua and "if account.disable_time" would hold for an account that is not disabled.
    if (user->VerifyTime != 0)
    {
        SetNumber(L, "verify_time", static_cast<double>(user->VerifyTime));
    }
    if (user->DisableTime != 0)
    {
        SetNumber(L, "disable_time", static_cast<double>(user->DisableTime));
    }
    return 1;
}

// The list is numbered by what the store found, so positions need not match those of the ids
// passed in.
int UsersGetId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::vector<std::string> ids;
    if (!TextList(L, 1, ids, error))
    {
        return 0;
    }
    UserStore users(worker.Db());
    std::vector<UserRecord> found = users.FindByIds(ids);
    lua_createtable(L, static_cast<int>(found.size()), 0);
    int i = 1;
    for (const UserRecord& user : found)
    {
        PushUser(L, user);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

int UsersBanId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::vector<std::string> ids;
    if (!TextList(L, 1, ids, error))
    {
        return 0;
    }
    UserStore users(worker.Db());
    for (const std::string& id : ids)
    {
        // Banning ends every session of the account at once.
        users.SetDisableTime(id, worker.Clock().NowSeconds());
        users.BumpTokenGeneration(id);
    }
    return 0;
}

// Writes 0, the value that AccountGetId reads as not disabled. The token generation raised by the
// ban stays as it is.
int UsersUnbanId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::vector<std::string> ids;
    if (!TextList(L, 1, ids, error))
    {
        return 0;
    }
    UserStore users(worker.Db());
    for (const std::string& id : ids)
    {
        users.SetDisableTime(id, 0);
    }
    return 0;
}

int AccountDeleteId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    if (!Text(L, 1, id, error, "user id"))
    {
        return 0;
    }
    UserStore users(worker.Db());
    if (!users.Delete(id))
    {
        error = "account not found";
    }
    return 0;
}

// Stamps the account with the current time, which account_get_id then shows as verify_time.
int AccountVerifyId(lua_State* L, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string id;
    if (!Text(L, 1, id, error, "user id"))
    {
        return 0;
    }
    UserStore users(worker.Db());
    if (!users.SetVerifyTime(id, worker.Clock().NowSeconds()))
    {
        error = "account not found";
    }
    return 0;
}

// --- utilities ----------------------------------------------------------------------------------------------

int JsonEncode(lua_State* L, std::string& error)
{
    std::string text;
    // No object is asked for, so an empty table is written as "[]".
    if (!JsonTextOf(L, 1, false, text, error))
    {
        return 0;
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int JsonDecode(lua_State* L, std::string& error)
{
    std::string text;
    if (!Text(L, 1, text, error, "json text"))
    {
        return 0;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    // Only malformed text is discarded. The valid text "null" passes this check and answers nil
    // without an error.
    if (value.is_discarded())
    {
        error = "could not decode JSON";
        return 0;
    }
    // Push leaves a nil on the stack when it fails; Guarded raises and that value is dropped with
    // the rest of the call.
    if (!LuaJson::Push(L, value))
    {
        error = "JSON nested too deeply";
        return 0;
    }
    return 1;
}

// Milliseconds, unlike the create_time and update_time fields, which are in seconds. A double
// holds the present count exactly.
int Time(lua_State* L, std::string&)
{
    lua_pushnumber(L, static_cast<double>(Worker(L).Clock().NowMs()));
    return 1;
}

int UuidV4(lua_State* L, std::string&)
{
    const std::string id = TextUtil::NewUuid();
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

int Md5Hash(lua_State* L, std::string& error)
{
    std::string text;
    if (!Text(L, 1, text, error, "text"))
    {
        return 0;
    }
    const std::string hash = TextUtil::Md5Hex(text);
    lua_pushlstring(L, hash.data(), hash.size());
    return 1;
}

int Base64Encode(lua_State* L, std::string& error)
{
    std::string text;
    if (!Text(L, 1, text, error, "text"))
    {
        return 0;
    }
    // The padding is kept unless the second argument is given and false. Without it "a" encodes to
    // "YQ" and not "YQ==".
    const bool padding = lua_isnoneornil(L, 2) || lua_toboolean(L, 2) != 0;
    std::string encoded = TextUtil::Base64Encode(text);
    if (!padding)
    {
        while (!encoded.empty() && encoded.back() == '=')
        {
            encoded.pop_back();
        }
    }
    lua_pushlstring(L, encoded.data(), encoded.size());
    return 1;
}

int Base64Decode(lua_State* L, std::string& error)
{
    std::string text;
    if (!Text(L, 1, text, error, "text"))
    {
        return 0;
    }
    std::optional<std::string> decoded = TextUtil::Base64Decode(text);
    if (!decoded)
    {
        error = "not valid base64 text";
        return 0;
    }
    // Pushed with its length, since decoded data may contain zero bytes.
    lua_pushlstring(L, decoded->data(), decoded->size());
    return 1;
}

// Shared by the three logger functions; the prefix is the one that print uses, so module output
// looks the same in the log.
int LogAt(lua_State* L, engine::LogLevel level, std::string& error)
{
    std::string text;
    if (!Text(L, 1, text, error, "log text"))
    {
        return 0;
    }
    engine::Log::Write(level, "module: " + text);
    return 0;
}

int LoggerInfo(lua_State* L, std::string& error)
{
    return LogAt(L, engine::LogLevel::Info, error);
}

int LoggerWarn(lua_State* L, std::string& error)
{
    return LogAt(L, engine::LogLevel::Warning, error);
}

int LoggerError(lua_State* L, std::string& error)
{
    return LogAt(L, engine::LogLevel::Error, error);
}

// --- SQL ----------------------------------------------------------------------------------------------------

std::string SqlErrorText(Database& db, StepResult result)
{
    if (result == StepResult::Busy)
    {
        // The request is rolled back and run again; the text only reaches the log.
        return "database busy";
    }
    if (result == StepResult::Constraint)
    {
        return "sql constraint failed: " + db.LastError();
    }
    return "sql error: " + db.LastError();
}

// Shared by sql_exec and sql_query: argument 1 is the statement, argument 2 an optional table of
// parameters. On true, `statement` is compiled and bound, ready to step.
bool PrepareModuleSql(lua_State* L, Statement& statement, std::string& error)
{
    LuaWorker& worker = Worker(L);
    std::string sql;
    if (!Text(L, 1, sql, error, "sql"))
    {
        return false;
    }
    if (!lua_isnoneornil(L, 2) && !Table(L, 2, error, "sql parameters"))
    {
        return false;
    }
    statement = worker.Db().PrepareRestricted(sql);
    if (!statement.IsValid())
    {
        error = "sql error: " + worker.Db().LastError();
        return false;
    }
    // Parameters are $1, $2 ... bound by name, so their order in the text does not matter, and a statement may
    // leave some of the numbers out ($3 and $5 without $4): each parameter the text holds takes the value of its
    // number.
    const int count = statement.ParameterCount();
    // `index` is SQLite's position of the parameter, `i` the number in its name. With "a = $2 AND
    // b = $1" and {10, "x"}, index 1 is named "$2" and gets "x", index 2 gets 10.
    for (int index = 1; index <= count; ++index)
    {
        const std::string name = statement.ParameterName(index);
        int i = 0;
        // "$12" gives 12. Names such as "$x", "$1a" and "$0" are passed over, and SQLite treats a
        // parameter without a value as NULL. A number too large for an int leaves `i` at 0 and is
        // passed over as well.
        if (name.size() < 2 || name[0] != '$' ||
            std::from_chars(name.data() + 1, name.data() + name.size(), i).ptr != name.data() + name.size() || i < 1)
        {
            continue;
        }
        if (lua_isnoneornil(L, 2))
        {
            statement.BindNull(index);
            continue;
        }
        // Reads by number and not by the table's length, so a gap is fine: {1, nil, 3} binds NULL
        // to $2 and 3 to $3.
        lua_rawgeti(L, 2, i);
        const int type = lua_type(L, -1);
        if (type == LUA_TNUMBER)
        {
            const double value = lua_tonumber(L, -1);
            // Lua 5.1 has one number type, so whole values are bound as integers: 5 as 5 and not
            // 5.0, while 2.5 stays real. Infinity and NaN fail this test and go to the real
            // branch, which keeps the cast defined.
            if (std::floor(value) == value && std::fabs(value) < 9.0e15)
            {
                statement.Bind(index, static_cast<std::int64_t>(value));
            }
            else
            {
                statement.Bind(index, value);
            }
        }
        else if (type == LUA_TSTRING)
        {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, -1, &size);
            statement.Bind(index, std::string_view(text, size));
        }
        else if (type == LUA_TBOOLEAN)
        {
            // SQLite has no boolean type and uses 1 and 0.
            statement.Bind(index, static_cast<std::int64_t>(lua_toboolean(L, -1) ? 1 : 0));
        }
        else if (type == LUA_TNIL)
        {
            statement.BindNull(index);
        }
        else
        {
            lua_pop(L, 1);
            // Names the number from the statement's text, not SQLite's position, so the module's
            // author can find it.
            error = "sql parameter " + std::to_string(i) + " must be a number, string, boolean or nil";
            return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

// Answers the number of changed rows, read straight after the run, before another statement on the
// connection can alter it.
int SqlExec(lua_State* L, std::string& error)
{
    Statement statement;
    if (!PrepareModuleSql(L, statement, error))
    {
        return 0;
    }
    const StepResult result = statement.Run();
    if (result != StepResult::Done)
    {
        error = SqlErrorText(Worker(L).Db(), result);
        return 0;
    }
    lua_pushnumber(L, static_cast<double>(Worker(L).Db().Changes()));
    return 1;
}

// Answers a list of rows, each a table keyed by column name; no rows give an empty list.
int SqlQuery(lua_State* L, std::string& error)
{
    Statement statement;
    if (!PrepareModuleSql(L, statement, error))
    {
        return 0;
    }
    const int columns = statement.ColumnCount();
    // Room for all column names plus the few values in use at once: the result list, the row, a
    // name and a value. Lua does not grow the stack by itself for C functions.
    if (!lua_checkstack(L, columns + 8))
    {
        error = "sql query has too many columns";
        return 0;
    }
    // The column names go on the stack once and are reused for every row.
    const int names = lua_gettop(L) + 1;
    // With sql and parameters passed and three columns, `names` is 3: the names take slots 3 to 5
    // and the result list slot 6.
    for (int c = 0; c < columns; ++c)
    {
        const std::string name = statement.ColumnName(c);
        lua_pushlstring(L, name.data(), name.size());
    }
    lua_newtable(L);
    const int rows = lua_gettop(L);
    int row = 0;
    StepResult result = statement.Step();
    while (result == StepResult::Row)
    {
        // Row 20001 ends the call with an error instead of a shortened result, so a module cannot
        // mistake part of the answer for all of it.
        if (++row > MAX_SQL_ROWS)
        {
            error = "sql query answered more than " + std::to_string(MAX_SQL_ROWS) + " rows";
            return 0;
        }
        lua_createtable(L, 0, columns);
        for (int c = 0; c < columns; ++c)
        {
            const int type = statement.ColumnType(c);
            // A Lua table cannot hold nil, so a NULL column is simply absent from the row and
            // reads as nil.
            if (type == SQLITE_NULL)
            {
                continue;
            }
            lua_pushvalue(L, names + c);
            if (type == SQLITE_INTEGER)
            {
                // Integers beyond 2^53 are rounded, as Lua numbers are doubles.
                lua_pushnumber(L, static_cast<double>(statement.Int(c)));
            }
            else if (type == SQLITE_FLOAT)
            {
                lua_pushnumber(L, statement.Real(c));
            }
            else
            {
                // Text and blobs both end here and are pushed as bytes with their length.
                const std::string_view text = statement.TextView(c);
                lua_pushlstring(L, text.data(), text.size());
            }
            // Pops the name and the value, leaving the row on top. Two columns of the same name
            // share one field, and the later value that is not NULL wins; an alias in the SQL
            // keeps them apart.
            lua_rawset(L, -3);
        }
        lua_rawseti(L, rows, row);
        result = statement.Step();
    }
    // The loop also ends when a step fails, so rows gathered up to then are given up and the error
    // is raised.
    if (result != StepResult::Done)
    {
        error = SqlErrorText(Worker(L).Db(), result);
        return 0;
    }
    return 1;
}

struct Entry
{
    // Views a string literal, which lives as long as the program.
    std::string_view Name;
    lua_CFunction Function;
};

// The one list behind both NkApi::Push and NkApi::Names: a new function needs its Impl and a row
// here. It is built on first use, and C++ makes that initialization safe when several worker
// threads arrive together.
const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
        {"account_delete_id", Guarded<AccountDeleteId>},
        {"account_get_id", Guarded<AccountGetId>},
        {"account_verify_id", Guarded<AccountVerifyId>},
        {"base64_decode", Guarded<Base64Decode>},
        {"base64_encode", Guarded<Base64Encode>},
        {"json_decode", Guarded<JsonDecode>},
        {"json_encode", Guarded<JsonEncode>},
        {"leaderboard_create", Guarded<LeaderboardCreate>},
        {"leaderboard_record_delete", Guarded<LeaderboardRecordDelete>},
        {"leaderboard_record_write", Guarded<LeaderboardRecordWrite>},
        {"leaderboard_records_list", Guarded<LeaderboardRecordsList>},
        {"logger_error", Guarded<LoggerError>},
        {"logger_info", Guarded<LoggerInfo>},
        {"logger_warn", Guarded<LoggerWarn>},
        {"md5_hash", Guarded<Md5Hash>},
        {"notification_send", Guarded<NotificationSend>},
        {"notifications_delete", Guarded<NotificationsDelete>},
        {"register_rpc", Guarded<RegisterRpc>},
        {"sql_exec", Guarded<SqlExec>},
        {"sql_query", Guarded<SqlQuery>},
        {"storage_delete", Guarded<NkStorageDelete>},
        {"storage_list", Guarded<NkStorageList>},
        {"storage_read", Guarded<NkStorageRead>},
        {"storage_write", Guarded<NkStorageWrite>},
        {"time", Guarded<Time>},
        {"users_ban_id", Guarded<UsersBanId>},
        {"users_get_id", Guarded<UsersGetId>},
        {"users_unban_id", Guarded<UsersUnbanId>},
        {"uuid_v4", Guarded<UuidV4>},
    };
    return entries;
}

} // namespace

// Leaves the new table on top of the stack for the caller to store. The worker must not be null
// and must outlive the state, since its address sits in every closure and Worker dereferences it
// unchecked.
void NkApi::Push(lua_State* L, LuaWorker* worker)
{
    lua_createtable(L, 0, static_cast<int>(Entries().size()));
    for (const Entry& entry : Entries())
    {
        lua_pushlightuserdata(L, worker);
        lua_pushcclosure(L, entry.Function, 1);
        // The copy supplies the terminating zero that lua_setfield needs and a string_view does
        // not promise.
        lua_setfield(L, -2, std::string(entry.Name).c_str());
    }
}

const std::vector<std::string_view>& NkApi::Names()
{
    // Filled once by the lambda. Sorting here frees the rows of Entries from having to stay in
    // alphabetical order.
    static const std::vector<std::string_view> names = []
    {
        std::vector<std::string_view> out;
        for (const Entry& entry : Entries())
        {
            out.push_back(entry.Name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return names;
}

} // namespace korveld::server
