/*
 * Keeps leaderboards and their records in the database and works out ranks when they are asked
 * for, so no rank column has to be maintained. Write looks up the leaderboard's settings, loads
 * the owner's stored record, combines it with the submission by the operator, upserts the result
 * and then counts its rank. List walks the same ordering page by page with an offset cursor and
 * adds the records of requested owners. The ordering is spelled out in both RankOf and List:
 * score, subscore, earlier update, owner id. The two must stay in step, or a record would show
 * different ranks depending on how it was reached.
 */
#include "server/store/LeaderboardStore.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace korveld::server
{

namespace
{

// The order here is a contract with ReadRecord, which reads by position. A column added or moved
// here needs the same change there.
constexpr const char* RECORD_COLUMNS =
    "leaderboard_id, owner_id, username, score, subscore, num_score, metadata, create_time, update_time_ms";

// Turns the current row into a record, relying on the column order of RECORD_COLUMNS. Rank is not
// stored, so it stays 0 until the caller fills it in.
LeaderboardRecordRow ReadRecord(const Statement& row)
{
    LeaderboardRecordRow record;
    record.LeaderboardId = row.Text(0);
    record.OwnerId = row.Text(1);
    record.Username = row.Text(2);
    record.Score = row.Int(3);
    record.Subscore = row.Int(4);
    record.NumScore = row.Int(5);
    record.Metadata = row.Text(6);
    record.CreateTime = row.Int(7);
    record.UpdateTimeMs = row.Int(8);
    return record;
}

// Offsets are the cursor: "o" + the position of the next record.
std::string MakeCursor(std::int64_t offset)
{
    return "o" + std::to_string(offset);
}

// Accepts only what MakeCursor can produce in shape: "o20" gives 20, while "o", "20", "o-5" and
// "o20x" are refused.
bool ParseCursor(std::string_view cursor, std::int64_t& offset)
{
    if (cursor.size() < 2 || cursor.front() != 'o')
    {
        return false;
    }
    auto parsed = std::from_chars(cursor.data() + 1, cursor.data() + cursor.size(), offset);
    // Comparing the end pointer rejects trailing characters, which from_chars would otherwise
    // leave unread without an error.
    return parsed.ec == std::errc() && parsed.ptr == cursor.data() + cursor.size() && offset >= 0;
}

// Strict comparison by the board's sort direction; the subscore decides only when the scores are
// equal. A full tie is not better, so Write then keeps the stored record. Descending, 50/5 beats
// 50/3 but not 50/5.
bool Better(bool descending, std::int64_t score, std::int64_t subscore, const LeaderboardRecordRow& than)
{
    if (score != than.Score)
    {
        return descending ? score > than.Score : score < than.Score;
    }
    return descending ? subscore > than.Subscore : subscore < than.Subscore;
}

} // namespace

std::optional<ApiError> LeaderboardStore::Create(const LeaderboardInfo& info, std::int64_t now)
{
    if (info.Id.empty() || info.Id.size() > 128)
    {
        return ApiError{ApiCode::InvalidArgument, "Leaderboard ID must be set and at most 128 bytes."};
    }
    // With exceptions switched off, bad JSON comes back as a discarded value, which is tested
    // together with the object check.
    nlohmann::json metadata = nlohmann::json::parse(info.Metadata, nullptr, false);
    if (metadata.is_discarded() || !metadata.is_object())
    {
        return ApiError{ApiCode::InvalidArgument, "Leaderboard metadata must be a JSON object."};
    }
    // A conflict on the id makes the insert do nothing and still finish as Done, so success does
    // not tell the caller whether the leaderboard is new or its settings were taken over.
    Statement insert = mDb.Prepare(
        "INSERT INTO leaderboard (id, authoritative, sort_order, operator, reset_schedule, metadata, create_time) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO NOTHING");
    insert.Bind(1, info.Id)
        .Bind(2, static_cast<std::int64_t>(info.Authoritative ? 1 : 0))
        .Bind(3, static_cast<std::int64_t>(info.Descending ? 1 : 0))
        .Bind(4, static_cast<std::int64_t>(info.Operator))
        .Bind(5, info.ResetSchedule)
        .Bind(6, metadata.dump())
        .Bind(7, now);
    if (insert.Run() != StepResult::Done)
    {
        return ApiError{ApiCode::Internal, "Error creating leaderboard."};
    }
    return std::nullopt;
}

std::optional<LeaderboardInfo> LeaderboardStore::Find(std::string_view id)
{
    Statement query = mDb.Prepare(
        "SELECT id, authoritative, sort_order, operator, reset_schedule, metadata FROM leaderboard WHERE id = ?1");
    query.Bind(1, id);
    if (query.Step() != StepResult::Row)
    {
        return std::nullopt;
    }
    LeaderboardInfo info;
    info.Id = query.Text(0);
    info.Authoritative = query.Int(1) != 0;
    info.Descending = query.Int(2) != 0;
    // The enum is stored as its number, so the values of LeaderboardOperator are part of the data
    // format. Renumbering them would change the meaning of existing rows.
    info.Operator = static_cast<LeaderboardOperator>(query.Int(3));
    info.ResetSchedule = query.Text(4);
    info.Metadata = query.Text(5);
    return info;
}

// Looks up the single record that the primary key allows for this leaderboard and owner. The rank
// is left at 0, because it needs a second query that not every caller wants.
std::optional<LeaderboardRecordRow> LeaderboardStore::FindRecord(std::string_view id, std::string_view ownerId)
{
    static const std::string sql = std::string("SELECT ") + RECORD_COLUMNS +
                                   " FROM leaderboard_record WHERE leaderboard_id = ?1 AND owner_id = ?2";
    Statement query = mDb.Prepare(sql);
    query.Bind(1, id).Bind(2, ownerId);
    if (query.Step() != StepResult::Row)
    {
        return std::nullopt;
    }
    return ReadRecord(query);
}

// Expects a record as it is stored, since all its ordering fields go into the comparison. Because
// the owner id breaks the last tie, the record never counts itself and no two records share a
// rank. Descending with 90, an earlier 80 and this record's 80, two rows come before it and the
// rank is 3.
std::int64_t LeaderboardStore::RankOf(const LeaderboardInfo& info, const LeaderboardRecordRow& record)
{
    // 1 + the records ordered before this one: a better score, or the same score written earlier.
    Statement count = mDb.Prepare(
        info.Descending
            ? "SELECT COUNT(*) FROM leaderboard_record WHERE leaderboard_id = ?1 AND (score > ?2 OR (score = ?2 AND "
              "(subscore > ?3 OR (subscore = ?3 AND (update_time_ms < ?4 OR (update_time_ms = ?4 AND owner_id < ?5))))))"
            : "SELECT COUNT(*) FROM leaderboard_record WHERE leaderboard_id = ?1 AND (score < ?2 OR (score = ?2 AND "
              "(subscore < ?3 OR (subscore = ?3 AND (update_time_ms < ?4 OR (update_time_ms = ?4 AND owner_id < "
              "?5))))))");
    count.Bind(1, info.Id)
        .Bind(2, record.Score)
        .Bind(3, record.Subscore)
        .Bind(4, record.UpdateTimeMs)
        .Bind(5, record.OwnerId);
    if (count.Step() != StepResult::Row)
    {
        // 0 lies outside the 1-based ranks and so marks a count that could not be made.
        return 0;
    }
    return count.Int(0) + 1;
}

std::variant<LeaderboardRecordRow, ApiError> LeaderboardStore::Write(
    std::string_view id, std::string_view ownerId, std::string_view username, std::int64_t score,
    std::int64_t subscore, std::string_view metadata, std::optional<LeaderboardOperator> overrideOperator,
    std::int64_t nowMs)
{
    std::optional<LeaderboardInfo> info = Find(id);
    if (!info)
    {
        return ApiError{ApiCode::NotFound, "Leaderboard not found."};
    }
    if (ownerId.empty())
    {
        return ApiError{ApiCode::InvalidArgument, "Expects owner ID to be set."};
    }
    // Empty metadata stands for an empty object, so callers may leave it out.
    nlohmann::json meta = nlohmann::json::parse(metadata.empty() ? std::string_view("{}") : metadata, nullptr, false);
    if (meta.is_discarded() || !meta.is_object())
    {
        return ApiError{ApiCode::InvalidArgument, "Metadata value must be a JSON object."};
    }
    // The override applies to this submission only; the leaderboard's own operator is not changed.
    const LeaderboardOperator op = overrideOperator.value_or(info->Operator);
    std::optional<LeaderboardRecordRow> existing = FindRecord(id, ownerId);
    LeaderboardRecordRow record;
    record.LeaderboardId = std::string(id);
    record.OwnerId = std::string(ownerId);
    record.Username = std::string(username);
    record.Metadata = meta.dump();
    // The creation time is in seconds while the update time is in milliseconds, hence the
    // division. A later submission carries the first creation time over, so the answered record
    // agrees with the row.
    record.CreateTime = existing ? existing->CreateTime : nowMs / 1000;
    record.NumScore = existing ? existing->NumScore + 1 : 1;
    record.UpdateTimeMs = nowMs;
    record.Score = score;
    record.Subscore = subscore;
    // The operator matters only when there is something to combine with. A first submission is
    // stored with the numbers as given.
    if (existing)
    {
        switch (op)
        {
        case LeaderboardOperator::Best:
            // Restoring the old update time matters for ties: a weaker or equal submission must
            // not cost the owner the place earned by being earlier. The username is still
            // refreshed.
            if (!Better(info->Descending, score, subscore, *existing))
            {
                // Not better: the stored score and its time stay, only the submission count grows.
                record.Score = existing->Score;
                record.Subscore = existing->Subscore;
                record.Metadata = existing->Metadata;
                record.UpdateTimeMs = existing->UpdateTimeMs;
            }
            break;
        case LeaderboardOperator::Set:
            break;
        case LeaderboardOperator::Increment:
            record.Score = existing->Score + score;
            record.Subscore = existing->Subscore + subscore;
            break;
        case LeaderboardOperator::Decrement:
            record.Score = existing->Score - score;
            record.Subscore = existing->Subscore - subscore;
            break;
        }
    }
    // On conflict everything but create_time is replaced, so the row keeps the time of the owner's
    // first submission.
    Statement upsert = mDb.Prepare(
        "INSERT INTO leaderboard_record (leaderboard_id, owner_id, username, score, subscore, num_score, metadata, "
        "create_time, update_time_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (leaderboard_id, "
        "owner_id) DO UPDATE SET username = excluded.username, score = excluded.score, subscore = excluded.subscore, "
        "num_score = excluded.num_score, metadata = excluded.metadata, update_time_ms = excluded.update_time_ms");
    upsert.Bind(1, record.LeaderboardId)
        .Bind(2, record.OwnerId)
        .Bind(3, record.Username)
        .Bind(4, record.Score)
        .Bind(5, record.Subscore)
        .Bind(6, record.NumScore)
        .Bind(7, record.Metadata)
        .Bind(8, record.CreateTime)
        .Bind(9, record.UpdateTimeMs);
    if (upsert.Run() != StepResult::Done)
    {
        return ApiError{ApiCode::Internal, "Error writing leaderboard record."};
    }
    // Counted after the upsert, so the rank reflects the values now stored, also when the old
    // score was kept.
    record.Rank = RankOf(*info, record);
    return record;
}

std::variant<LeaderboardPage, ApiError> LeaderboardStore::List(std::string_view id,
                                                               const std::vector<std::string>& owners, int limit,
                                                               std::string_view cursor)
{
    std::optional<LeaderboardInfo> info = Find(id);
    if (!info)
    {
        return ApiError{ApiCode::NotFound, "Leaderboard not found."};
    }
    if (limit < 1 || limit > 1000)
    {
        return ApiError{ApiCode::InvalidArgument, "Invalid limit - limit must be between 1 and 1000."};
    }
    std::int64_t offset = 0;
    if (!cursor.empty() && !ParseCursor(cursor, offset))
    {
        return ApiError{ApiCode::InvalidArgument, "Malformed cursor was used."};
    }
    static const std::string desc = std::string("SELECT ") + RECORD_COLUMNS +
                                    " FROM leaderboard_record WHERE leaderboard_id = ?1 ORDER BY score DESC, subscore "
                                    "DESC, update_time_ms, owner_id LIMIT ?2 OFFSET ?3";
    static const std::string asc = std::string("SELECT ") + RECORD_COLUMNS +
                                   " FROM leaderboard_record WHERE leaderboard_id = ?1 ORDER BY score, subscore, "
                                   "update_time_ms, owner_id LIMIT ?2 OFFSET ?3";
    Statement query = mDb.Prepare(info->Descending ? desc : asc);
    // One row more than the page is requested, purely to learn whether another page follows.
    query.Bind(1, id).Bind(2, static_cast<std::int64_t>(limit) + 1).Bind(3, offset);
    LeaderboardPage page;
    // The list is ordered like RankOf, so the position is the rank and no count per row is needed.
    // At offset 20 the first record gets rank 21.
    std::int64_t rank = offset;
    while (query.Step() == StepResult::Row)
    {
        // Reached only by the extra row, which is dropped. With offset 2 and limit 2, the third
        // row sets the next cursor to "o4"; without it the cursor stays empty and marks the end.
        if (static_cast<int>(page.Records.size()) == limit)
        {
            page.NextCursor = MakeCursor(offset + limit);
            break;
        }
        LeaderboardRecordRow record = ReadRecord(query);
        record.Rank = ++rank;
        page.Records.push_back(std::move(record));
    }
    if (offset > 0)
    {
        // Clamped at the start: offset 5 with limit 2 leads back to "o3", offset 1 with limit 2 to
        // "o0".
        page.PrevCursor = MakeCursor(offset > limit ? offset - limit : 0);
    }
    // These records are fetched separately from the page, so each needs its own rank query. Owners
    // without a record are left out, and the answer can be shorter than the request.
    for (const std::string& owner : owners)
    {
        if (std::optional<LeaderboardRecordRow> record = FindRecord(id, owner))
        {
            record->Rank = RankOf(*info, *record);
            page.OwnerRecords.push_back(std::move(*record));
        }
    }
    return page;
}

// Deleting a record that does not exist also succeeds. Nothing has to be renumbered afterwards,
// because ranks are computed on reading.
std::optional<ApiError> LeaderboardStore::Delete(std::string_view id, std::string_view ownerId)
{
    Statement remove = mDb.Prepare("DELETE FROM leaderboard_record WHERE leaderboard_id = ?1 AND owner_id = ?2");
    remove.Bind(1, id).Bind(2, ownerId);
    if (remove.Run() != StepResult::Done)
    {
        return ApiError{ApiCode::Internal, "Error deleting leaderboard record."};
    }
    return std::nullopt;
}

} // namespace korveld::server
