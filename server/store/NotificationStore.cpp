/*
 * Stores notifications per user and hands them out oldest first in pages. Send checks its input,
 * normalises the content and inserts one row; List resumes strictly after the time and sequence
 * number held in the cursor, and answers a new cursor for the next call. Since the cursor names a
 * position rather than an offset, deleting notifications does not shift later pages. Delete
 * removes rows only where both the id and the user match.
 */
#include "server/store/NotificationStore.h"

#include "server/store/TextUtil.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace korveld::server
{

namespace
{

// The cursor is opaque to clients: "n" + creation time + "." + sequence, in decimal.
std::string MakeCursor(std::int64_t timeMs, std::int64_t seq)
{
    return "n" + std::to_string(timeMs) + "." + std::to_string(seq);
}

// Splits at the first dot and requires both halves to be whole decimal numbers. "n1500.42" gives
// time 1500 and sequence 42; "n.42" and "n1500.42x" are refused. The shortest valid form is
// "n0.0", hence the minimum of four characters.
bool ParseCursor(std::string_view cursor, std::int64_t& timeMs, std::int64_t& seq)
{
    if (cursor.size() < 4 || cursor.front() != 'n')
    {
        return false;
    }
    const std::size_t dot = cursor.find('.');
    if (dot == std::string_view::npos)
    {
        return false;
    }
    const char* begin = cursor.data() + 1;
    const char* middle = cursor.data() + dot;
    const char* end = cursor.data() + cursor.size();
    auto first = std::from_chars(begin, middle, timeMs);
    auto second = std::from_chars(middle + 1, end, seq);
    // Each end pointer must reach its boundary, otherwise digits followed by other characters
    // would pass.
    return first.ec == std::errc() && first.ptr == middle && second.ec == std::errc() && second.ptr == end;
}

} // namespace

std::variant<std::string, ApiError> NotificationStore::Send(std::string_view userId, std::string_view subject,
                                                           std::string_view content, std::int64_t code,
                                                           std::string_view senderId, std::int64_t nowMs)
{
    if (subject.empty() || subject.size() > MAX_SUBJECT_BYTES)
    {
        return ApiError{ApiCode::InvalidArgument, "Notification subject must be set and at most 256 bytes."};
    }
    if (content.size() > MAX_CONTENT_BYTES)
    {
        return ApiError{ApiCode::InvalidArgument, "Notification content is too large."};
    }
    // Empty content counts as an empty object; broken JSON gives a discarded value instead of an
    // exception.
    nlohmann::json value = nlohmann::json::parse(content.empty() ? std::string_view("{}") : content, nullptr, false);
    if (value.is_discarded() || !value.is_object())
    {
        return ApiError{ApiCode::InvalidArgument, "Notification content must be a JSON object."};
    }
    // Codes up to 0 are reserved for the server, except -2000..-1000.
    if (code <= 0 && !(code >= -2000 && code <= -1000))
    {
        // So 1 and -1500 are accepted, while 0, -1 and -2001 end up here.
        return ApiError{ApiCode::InvalidArgument, "Notification code is reserved."};
    }
    const std::string id = TextUtil::NewUuid();
    Statement insert = mDb.Prepare("INSERT INTO notification (id, user_id, subject, content, code, sender_id, "
                                   "create_time_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, id)
        .Bind(2, userId)
        .Bind(3, subject)
        .Bind(4, TextUtil::NormalizedJson(value))
        .Bind(5, code)
        .Bind(6, senderId)
        .Bind(7, nowMs);
    if (insert.Run() != StepResult::Done)
    {
        return ApiError{ApiCode::Internal, "Error sending notifications."};
    }
    return id;
}

std::variant<NotificationPage, ApiError> NotificationStore::List(std::string_view userId, int limit,
                                                                 std::string_view cursor)
{
    if (limit < 1 || limit > 100)
    {
        return ApiError{ApiCode::InvalidArgument, "Invalid limit - limit must be between 1 and 100."};
    }
    // Without a cursor the search starts below any real time and sequence, so the first
    // notification is included.
    std::int64_t afterTime = -1;
    std::int64_t afterSeq = -1;
    if (!cursor.empty() && !ParseCursor(cursor, afterTime, afterSeq))
    {
        return ApiError{ApiCode::InvalidArgument, "Malformed cursor was used."};
    }
    // The sequence number separates notifications created in the same millisecond. Comparing the
    // time alone would skip or repeat some of them when a page ends in the middle of such a group.
    Statement query = mDb.Prepare(
        "SELECT id, subject, content, code, sender_id, create_time_ms, seq FROM notification WHERE user_id = ?1 AND "
        "(create_time_ms > ?2 OR (create_time_ms = ?2 AND seq > ?3)) ORDER BY create_time_ms, seq LIMIT ?4");
    query.Bind(1, userId).Bind(2, afterTime).Bind(3, afterSeq).Bind(4, static_cast<std::int64_t>(limit));
    NotificationPage page;
    // Starting from the requested position means that an empty page answers the same place, and
    // the client can keep polling with it.
    std::int64_t lastTime = afterTime;
    std::int64_t lastSeq = afterSeq;
    while (query.Step() == StepResult::Row)
    {
        NotificationRecord item;
        item.Id = query.Text(0);
        item.UserId = std::string(userId);
        item.Subject = query.Text(1);
        item.Content = query.Text(2);
        item.Code = query.Int(3);
        item.SenderId = query.Text(4);
        item.CreateTimeMs = query.Int(5);
        lastTime = item.CreateTimeMs;
        lastSeq = query.Int(6);
        page.Items.push_back(std::move(item));
    }
    // A user with no notifications and no cursor gets "n0.0", because the -1 start values are not
    // passed on to clients.
    page.CacheableCursor = MakeCursor(lastTime < 0 ? 0 : lastTime, lastSeq < 0 ? 0 : lastSeq);
    return page;
}

bool NotificationStore::Delete(std::string_view userId, const std::vector<std::string>& ids)
{
    // One prepared statement serves all ids. An id that matches nothing still finishes as Done, so
    // false means a database error, not a missing notification.
    Statement remove = mDb.Prepare("DELETE FROM notification WHERE user_id = ?1 AND id = ?2");
    for (const std::string& id : ids)
    {
        remove.Bind(1, userId).Bind(2, id);
        if (remove.Run() != StepResult::Done)
        {
            return false;
        }
        // The statement has to be reset before it can take new values and run again.
        remove.Reset();
    }
    return true;
}

} // namespace korveld::server
