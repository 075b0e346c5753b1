/*
 * Keeps JSON objects under collection, key and owner, with permissions and versions checked in
 * code rather than by the database. Write and Delete go through the same stages for each item:
 * check the names, settle the owner, load the stored object, compare versions, check the write
 * permission, then change the row. Read and List filter what they load through CanRead and leave
 * out what the caller may not see without reporting an error. System callers pass the permission
 * checks but not the validation or version checks.
 */
#include "server/store/StorageStore.h"

#include "server/store/TextUtil.h"

#include <nlohmann/json.hpp>

namespace korveld::server
{

namespace
{

// ReadObject reads these by position, so the order must be changed in both places together.
constexpr const char* COLUMNS =
    "collection, key, user_id, value, version, read, write, create_time, update_time";

StorageObject ReadObject(const Statement& row)
{
    StorageObject object;
    object.Collection = row.Text(0);
    object.Key = row.Text(1);
    object.UserId = row.Text(2);
    object.Value = row.Text(3);
    object.Version = row.Text(4);
    object.PermissionRead = static_cast<int>(row.Int(5));
    object.PermissionWrite = static_cast<int>(row.Int(6));
    object.CreateTime = row.Int(7);
    object.UpdateTime = row.Int(8);
    return object;
}

ApiError Invalid(std::string message)
{
    return ApiError{ApiCode::InvalidArgument, std::move(message)};
}

// Both names must be present and within MAX_NAME_BYTES, counted in bytes, so text outside ASCII
// reaches the limit with fewer characters.
std::optional<ApiError> CheckNames(std::string_view collection, std::string_view key)
{
    if (collection.empty() || key.empty() || collection.size() > StorageStore::MAX_NAME_BYTES ||
        key.size() > StorageStore::MAX_NAME_BYTES)
    {
        return Invalid("Invalid collection or key value supplied. They must be set.");
    }
    return std::nullopt;
}

// Decides whose object a write or delete touches. An ordinary caller gets its own id whatever was
// requested, which keeps it from changing other users' objects. A system caller may name any
// owner, and naming none means the system user.
std::string OwnerOf(const StorageCaller& caller, std::string_view requested)
{
    if (!caller.IsSystem)
    {
        return caller.UserId;
    }
    return requested.empty() ? std::string(SYSTEM_USER_ID) : std::string(requested);
}

} // namespace

std::optional<StorageObject> StorageStore::Find(std::string_view collection, std::string_view key,
                                                std::string_view userId)
{
    static const std::string sql =
        std::string("SELECT ") + COLUMNS + " FROM storage WHERE collection = ?1 AND key = ?2 AND user_id = ?3";
    Statement query = mDb.Prepare(sql);
    query.Bind(1, collection).Bind(2, key).Bind(3, userId);
    if (query.Step() != StepResult::Row)
    {
        return std::nullopt;
    }
    return ReadObject(query);
}

// Read permission 2 opens an object to everyone, 1 to its owner, and 0 to system callers alone.
// The check for an empty id keeps a caller without an identity from matching as an owner.
bool StorageStore::CanRead(const StorageCaller& caller, const StorageObject& object)
{
    if (caller.IsSystem || object.PermissionRead == 2)
    {
        return true;
    }
    return object.PermissionRead == 1 && !caller.UserId.empty() && object.UserId == caller.UserId;
}

// Handles the items in order and answers one ack per write in the same order. The stored object is
// looked up anew for each item, so a second write to the same key sees the version left by the
// first. The first refusal ends the call with an error instead of the acks.
std::variant<std::vector<StorageAck>, ApiError> StorageStore::Write(const StorageCaller& caller,
                                                                    const std::vector<StorageWrite>& writes)
{
    std::vector<StorageAck> acks;
    acks.reserve(writes.size());
    for (const StorageWrite& write : writes)
    {
        if (auto bad = CheckNames(write.Collection, write.Key))
        {
            return *bad;
        }
        if (write.PermissionRead < 0 || write.PermissionRead > 2)
        {
            return Invalid("Invalid read permission supplied. It must be 0, 1 or 2.");
        }
        if (write.PermissionWrite < 0 || write.PermissionWrite > 1)
        {
            return Invalid("Invalid write permission supplied. It must be 0 or 1.");
        }
        if (write.Value.size() > MAX_VALUE_BYTES)
        {
            return Invalid("Value is too large.");
        }
        nlohmann::json value = nlohmann::json::parse(write.Value, nullptr, false);
        if (value.is_discarded() || !value.is_object())
        {
            return Invalid("Value must be a JSON object.");
        }
        const std::string owner = OwnerOf(caller, write.UserId);
        // Only an ordinary caller without a user id gets here, as OwnerOf gives system callers a
        // default.
        if (owner.empty())
        {
            return ApiError{ApiCode::Unauthenticated, "Auth token required"};
        }
        const std::optional<StorageObject> existing = Find(write.Collection, write.Key, owner);
        // The version "*" means create only, so any stored object refuses the write.
        if (write.Version == "*" && existing)
        {
            return Invalid("Storage write rejected - version check failed.");
        }
        // A concrete version means update only what the caller last saw: it fails when the object
        // has changed and also when it does not exist. An empty version skips both checks and
        // overwrites.
        if (!write.Version.empty() && write.Version != "*" && (!existing || existing->Version != write.Version))
        {
            return Invalid("Storage write rejected - version check failed.");
        }
        // The stored permission decides, not the one in the request. An owner who writes an object
        // with write permission 0 can therefore not change it again; only a system caller can.
        if (existing && existing->PermissionWrite == 0 && !caller.IsSystem)
        {
            return Invalid("Storage write rejected - permission denied.");
        }
        StorageAck ack;
        ack.Collection = write.Collection;
        ack.Key = write.Key;
        ack.UserId = owner;
        // Hashed from the text as submitted, while the stored value is the normalised form.
        // Clients should treat the version as a token to send back, since hashing the value they
        // read may give something else.
        ack.Version = TextUtil::Md5Hex(write.Value);
        // An overwrite reports the original creation time, matching the upsert, which leaves
        // create_time out of its update list.
        ack.CreateTime = existing ? existing->CreateTime : mNow;
        ack.UpdateTime = mNow;
        Statement upsert = mDb.Prepare(
            "INSERT INTO storage (collection, key, user_id, value, version, read, write, create_time, update_time) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (collection, key, user_id) DO UPDATE SET "
            "value = excluded.value, version = excluded.version, read = excluded.read, write = excluded.write, "
            "update_time = excluded.update_time");
        upsert.Bind(1, ack.Collection)
            .Bind(2, ack.Key)
            .Bind(3, owner)
            .Bind(4, TextUtil::NormalizedJson(value))
            .Bind(5, ack.Version)
            .Bind(6, static_cast<std::int64_t>(write.PermissionRead))
            .Bind(7, static_cast<std::int64_t>(write.PermissionWrite))
            .Bind(8, ack.CreateTime)
            .Bind(9, ack.UpdateTime);
        if (upsert.Run() != StepResult::Done)
        {
            return ApiError{ApiCode::Internal, "Error writing storage objects."};
        }
        acks.push_back(std::move(ack));
    }
    return acks;
}

// Objects that are missing or not readable are skipped, so the answer can be shorter than the
// request and has to be matched by collection, key and owner, not by position.
std::variant<std::vector<StorageObject>, ApiError> StorageStore::Read(const StorageCaller& caller,
                                                                      const std::vector<StorageObjectId>& ids)
{
    std::vector<StorageObject> objects;
    for (const StorageObjectId& id : ids)
    {
        if (auto bad = CheckNames(id.Collection, id.Key))
        {
            return *bad;
        }
        // Unlike in Write, the requested owner is respected for every caller, because reading
        // other users' public objects is allowed. CanRead then decides on each object.
        const std::string owner = id.UserId.empty() ? std::string(SYSTEM_USER_ID) : id.UserId;
        std::optional<StorageObject> object = Find(id.Collection, id.Key, owner);
        if (object && CanRead(caller, *object))
        {
            objects.push_back(std::move(*object));
        }
    }
    return objects;
}

std::variant<std::vector<StorageObject>, ApiError> StorageStore::List(const StorageCaller& caller,
                                                                      std::string_view userId,
                                                                      std::string_view collection, int limit,
                                                                      std::string_view cursor,
                                                                      std::string& nextCursor)
{
    // Cleared before any check, so the caller never sees an old cursor after an error or on the
    // last page.
    nextCursor.clear();
    if (collection.empty() || collection.size() > MAX_NAME_BYTES)
    {
        return Invalid("Invalid collection value supplied. It must be set.");
    }
    if (limit < 1 || limit > 100)
    {
        return Invalid("Invalid limit - limit must be between 1 and 100.");
    }
    // Resumes after the cursor key instead of using an offset. Stored keys are never empty, so an
    // empty cursor starts at the first one.
    Statement query =
        userId.empty()
            ? mDb.Prepare(std::string("SELECT ") + COLUMNS +
                          " FROM storage WHERE collection = ?1 AND key > ?2 ORDER BY key, user_id LIMIT ?3")
            : mDb.Prepare(std::string("SELECT ") + COLUMNS +
                          " FROM storage WHERE collection = ?1 AND key > ?2 AND user_id = ?4 ORDER BY key LIMIT ?3");
    query.Bind(1, collection).Bind(2, cursor).Bind(3, static_cast<std::int64_t>(limit) + 1);
    if (!userId.empty())
    {
        // Parameter 4 exists only in the statement that filters by user, so it is bound only for
        // that one.
        query.Bind(4, userId);
    }
    std::vector<StorageObject> objects;
    int seen = 0;
    std::string lastKey;
    while (query.Step() == StepResult::Row)
    {
        // Rows are counted before the permission check, so a page may hold fewer objects than the
        // limit, or none, and still have a successor. Only an empty next cursor marks the end. For
        // one user's keys a, b and c with limit 2, row c sets the cursor to "b" and the next page
        // begins at c.
        if (++seen > limit)
        {
            nextCursor = lastKey;
            break;
        }
        StorageObject object = ReadObject(query);
        // Noted for hidden objects too, so that the next page moves past them instead of reading
        // them again.
        lastKey = object.Key;
        if (CanRead(caller, object))
        {
            objects.push_back(std::move(object));
        }
    }
    return objects;
}

// Follows the rules of Write: ordinary callers reach only their own objects, and an object with
// stored write permission 0 can be removed only by a system caller.
std::optional<ApiError> StorageStore::Delete(const StorageCaller& caller, const std::vector<StorageObjectId>& ids)
{
    for (const StorageObjectId& id : ids)
    {
        if (auto bad = CheckNames(id.Collection, id.Key))
        {
            return bad;
        }
        const std::string owner = OwnerOf(caller, id.UserId);
        std::optional<StorageObject> existing = Find(id.Collection, id.Key, owner);
        if (!existing)
        {
            // A missing object counts as already deleted, even when the request names a version.
            continue;
        }
        // Guards against deleting an object that changed since the caller read it; without a
        // version the current state is deleted whatever it is.
        if (!id.Version.empty() && existing->Version != id.Version)
        {
            return Invalid("Storage delete rejected - version check failed.");
        }
        if (existing->PermissionWrite == 0 && !caller.IsSystem)
        {
            return Invalid("Storage delete rejected - permission denied.");
        }
        Statement remove = mDb.Prepare("DELETE FROM storage WHERE collection = ?1 AND key = ?2 AND user_id = ?3");
        remove.Bind(1, id.Collection).Bind(2, id.Key).Bind(3, owner);
        if (remove.Run() != StepResult::Done)
        {
            return ApiError{ApiCode::Internal, "Error deleting storage objects."};
        }
    }
    return std::nullopt;
}

} // namespace korveld::server
