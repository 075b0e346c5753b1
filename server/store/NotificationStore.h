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

/// One stored notification.
struct NotificationRecord
{
    std::string Id;
    std::string UserId;
    std::string Subject;
    /// JSON object text, normalised.
    std::string Content;
    std::int64_t Code = 0;
    /// Empty for notifications of the system.
    std::string SenderId;
    std::int64_t CreateTimeMs = 0;
};

/// A page of notifications.
struct NotificationPage
{
    std::vector<NotificationRecord> Items;
    /// Where the next listing continues (after the last item answered; the cursor asked for when none was new).
    std::string CacheableCursor;
};

/// Persistent notifications, listed oldest first (creation time, then order of sending).
class NotificationStore
{
public:
    static constexpr std::size_t MAX_SUBJECT_BYTES = 256;
    static constexpr std::size_t MAX_CONTENT_BYTES = 16 * 1024;

    explicit NotificationStore(Database& db) : mDb(db) {}

    /// Stores one notification; `content` must be a JSON object. Answers its id or the refusal.
    std::variant<std::string, ApiError> Send(std::string_view userId, std::string_view subject,
                                             std::string_view content, std::int64_t code, std::string_view senderId,
                                             std::int64_t nowMs);
    /// `limit` 1..100; `cursor` as answered by an earlier page, or empty for the start.
    std::variant<NotificationPage, ApiError> List(std::string_view userId, int limit, std::string_view cursor);
    /// Deletes the user's notifications among `ids`; ids of others and unknown ids are ignored.
    bool Delete(std::string_view userId, const std::vector<std::string>& ids);

private:
    Database& mDb;
};

} // namespace korveld::server
