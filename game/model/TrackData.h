#pragma once

#include "engine/core/Result.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackDefinition.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korveld
{

/// Course flags, a bit set.
enum class TrackFlags : std::int32_t
{
    None = 0,
    /// A run was finished on the course while it was still unpublished.
    HadTrialRun = 1,
};

constexpr TrackFlags operator|(TrackFlags a, TrackFlags b)
{
    return static_cast<TrackFlags>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr TrackFlags operator&(TrackFlags a, TrackFlags b)
{
    return static_cast<TrackFlags>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
/// True when every bit of `flag` is set in `flags`.
constexpr bool HasFlag(TrackFlags flags, TrackFlags flag)
{
    return (flags & flag) == flag;
}

/// Listing record of one course as the server describes it; every field zero, false or empty by default.
class TrackData
{
public:
    /// An empty record.
    TrackData() = default;
    /// A free-ride record: `Id` is the start id as decimal text, `TrackName` the name, `StartId` the start id.
    TrackData(std::int32_t startId, std::string name);

    /// A new definition on every call (callers keep the answer when they need it more than once):
    /// for `Free` the empty definition tied to `StartId` (whatever `Data` holds); otherwise null when `Data` is
    /// empty, else the course decoded from `Data`. Undecodable data answers the decoder's error.
    engine::Result<std::unique_ptr<korveld::TrackDefinition>> TrackDefinition() const;
    /// True when `TrackDefinition()` yields a definition whose version is below 5.
    bool IsSupportedVersion() const;

    /// The server's course id; for a free-ride record the start position id as decimal text.
    std::string Id;
    std::string CreatorUserId;
    std::string CreatorUserName;
    /// Ski area id.
    std::int32_t AreaId = 0;
    TrackRaceType RaceType = TrackRaceType::Downhill;
    bool IsPublished = false;
    std::int32_t RaceCount = 0;
    float Rating = 0.0f;
    std::string TrackName;
    std::string Description;
    TrackFlags Flags = TrackFlags::None;
    DateTime PublishDate;
    /// The encoded course (Base64 text of the course format).
    std::string Data;
    /// Format version as the server lists it.
    std::int32_t Version = 0;
    /// Metres; 0 for records the game builds itself.
    float HeightDifference = 0.0f;
    /// Metres; 0 for records the game builds itself.
    float Length = 0.0f;
    bool IsBookmarked = false;
    /// The server's hash of `Data`, checked by the course cache.
    std::string Hash;
    /// Start position id of a free-ride record.
    std::int32_t StartId = 0;
};

} // namespace korveld
