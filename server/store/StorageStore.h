#pragma once

#include "server/store/ApiError.h"
#include "server/store/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korveld::server
{

/// The owner id of objects that belong to the server itself (an empty user id in reads and writes).
inline constexpr std::string_view SYSTEM_USER_ID = "00000000-0000-0000-0000-000000000000";

/// One stored object as answered to a reader.
struct StorageObject
{
    std::string Collection;
    std::string Key;
    std::string UserId;
    /// The JSON object text in its normalised form.
    std::string Value;
    std::string Version;
    int PermissionRead = 1;
    int PermissionWrite = 1;
    std::int64_t CreateTime = 0;
    std::int64_t UpdateTime = 0;
};

/// One object to write. `UserId` is only honoured for writes of the server itself.
struct StorageWrite
{
    std::string Collection;
    std::string Key;
    std::string UserId;
    /// JSON text; must be an object.
    std::string Value;
    /// "" last write wins, "*" only when absent, otherwise the version the stored object must have.
    std::string Version;
    int PermissionRead = 1;
    int PermissionWrite = 1;
};

/// What a write answers per object.
struct StorageAck
{
    std::string Collection;
    std::string Key;
    std::string UserId;
    std::string Version;
    std::int64_t CreateTime = 0;
    std::int64_t UpdateTime = 0;
};

/// (collection, key, owner) of an object to read or delete; an empty owner means the server's own objects.
struct StorageObjectId
{
    std::string Collection;
    std::string Key;
    std::string UserId;
    /// Deletes only: the version the object must have ("" for any).
    std::string Version;
};

/// Who asks: a player (its user id) or the server itself (modules acting without a player, seeding).
struct StorageCaller
{
    std::string UserId;
    bool IsSystem = false;
};

/// Storage objects with versions and read/write permissions (read 0 none, 1 owner, 2 public; write 0 none,
/// 1 owner). A batch is meant to run inside the request's transaction: on an error nothing of it may be kept.
class StorageStore
{
public:
    /// Longest collection or key accepted.
    static constexpr std::size_t MAX_NAME_BYTES = 128;
    /// Largest value accepted.
    static constexpr std::size_t MAX_VALUE_BYTES = 256 * 1024;

    StorageStore(Database& db, std::int64_t now) : mDb(db), mNow(now) {}

    std::variant<std::vector<StorageAck>, ApiError> Write(const StorageCaller& caller,
                                                          const std::vector<StorageWrite>& writes);
    /// The objects among `ids` the caller may read, in the order asked.
    std::variant<std::vector<StorageObject>, ApiError> Read(const StorageCaller& caller,
                                                            const std::vector<StorageObjectId>& ids);
    /// Objects of one collection ordered by key, optionally of one owner, after the cursor (the last key of the
    /// previous page). `nextCursor` is empty on the last page.
    std::variant<std::vector<StorageObject>, ApiError> List(const StorageCaller& caller, std::string_view userId,
                                                            std::string_view collection, int limit,
                                                            std::string_view cursor, std::string& nextCursor);
    std::optional<ApiError> Delete(const StorageCaller& caller, const std::vector<StorageObjectId>& ids);

private:
    std::optional<StorageObject> Find(std::string_view collection, std::string_view key, std::string_view userId);
    static bool CanRead(const StorageCaller& caller, const StorageObject& object);

    Database& mDb;
    std::int64_t mNow = 0;
};

} // namespace korveld::server
