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

/// How a new score combines with the stored one.
enum class LeaderboardOperator
{
    /// Keep the better of the two (by the sort order).
    Best = 0,
    /// Replace.
    Set = 1,
    /// Add to the stored score and subscore.
    Increment = 2,
    /// Subtract from them.
    Decrement = 3,
};

/// One leaderboard's settings.
struct LeaderboardInfo
{
    std::string Id;
    bool Authoritative = false;
    /// True: higher scores rank first.
    bool Descending = true;
    LeaderboardOperator Operator = LeaderboardOperator::Best;
    std::string ResetSchedule;
    std::string Metadata = "{}";
};

/// One record with its 1-based rank.
struct LeaderboardRecordRow
{
    std::string LeaderboardId;
    std::string OwnerId;
    std::string Username;
    std::int64_t Score = 0;
    std::int64_t Subscore = 0;
    std::int64_t NumScore = 0;
    std::string Metadata = "{}";
    std::int64_t CreateTime = 0;
    std::int64_t UpdateTimeMs = 0;
    std::int64_t Rank = 0;
};

/// A page of records.
struct LeaderboardPage
{
    std::vector<LeaderboardRecordRow> Records;
    std::vector<LeaderboardRecordRow> OwnerRecords;
    std::string NextCursor;
    std::string PrevCursor;
};

/// Leaderboards and their records. Ties rank by the earlier update first, then by owner id, so ranks are a total
/// order.
class LeaderboardStore
{
public:
    explicit LeaderboardStore(Database& db) : mDb(db) {}

    /// Creates the leaderboard; an existing one of that id is kept as it is.
    std::optional<ApiError> Create(const LeaderboardInfo& info, std::int64_t now);
    std::optional<LeaderboardInfo> Find(std::string_view id);
    /// Writes with the leaderboard's operator (or `overrideOperator`) and answers the stored record with its rank.
    std::variant<LeaderboardRecordRow, ApiError> Write(std::string_view id, std::string_view ownerId,
                                                       std::string_view username, std::int64_t score,
                                                       std::int64_t subscore, std::string_view metadata,
                                                       std::optional<LeaderboardOperator> overrideOperator,
                                                       std::int64_t nowMs);
    /// `limit` 1..1000 records from `cursor` on, and the records of `owners` wherever they rank.
    std::variant<LeaderboardPage, ApiError> List(std::string_view id, const std::vector<std::string>& owners,
                                                 int limit, std::string_view cursor);
    std::optional<ApiError> Delete(std::string_view id, std::string_view ownerId);

private:
    std::optional<LeaderboardRecordRow> FindRecord(std::string_view id, std::string_view ownerId);
    std::int64_t RankOf(const LeaderboardInfo& info, const LeaderboardRecordRow& record);

    Database& mDb;
};

} // namespace korveld::server
