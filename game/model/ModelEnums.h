#pragma once

#include <cstdint>
#include <string_view>

// Enumerations shared by the records of the data model and by every subsystem that reads them. Their numbers are
// stored (course lists, replays, caches, server payloads), so each value is fixed explicitly and never reordered.

namespace korveld
{

/// Discipline of a course.
enum class TrackRaceType : std::int32_t
{
    Downhill = 0,
    SuperG = 1,
    Slalom = 2,
    Free = 3,
};

/// "Downhill", "SuperG", "Slalom", "Free" (the names in skier templates, content files and logs); nullptr for a
/// value outside the enumeration.
const char* ToString(TrackRaceType type);
/// The race type named by one of those texts; false (type untouched) for any other text.
bool ParseRaceType(std::string_view text, TrackRaceType& type);

/// Weather of a race or a ski area's look.
enum class WeatherType : std::int32_t
{
    Sun = 0,
    Snow = 1,
    Ice = 2,
};
/// "Sun", "Snow", "Ice" (the names in logs and race reports); "Unknown" for a value outside the enumeration.
const char* WeatherName(WeatherType weather);

/// Kind of a catalogue item: one of the seven outfit parts, a point balance or a token.
enum class EPlayerItemType : std::int32_t
{
    Dress = 0,
    Helmet = 1,
    Boots = 2,
    Ski = 3,
    Gloves = 4,
    Startpoints = 5,
    Creationpoints = 6,
    Token = 7,
    Goggles = 8,
    Sticks = 9,
};

/// The enumeration name of an item type ("Helmet"); "Unknown" for a value outside the enumeration.
const char* ToString(EPlayerItemType type);

/// Kind of a competition.
enum class ChallengeFlags : std::int32_t
{
    None = 0,
    CommunityFeatured = 1,
    CommunityCup = 2,
    OfficialRegular = 3,
    OfficialCup = 4,
    Collection = 5,
    Tutorial = 6,
};

/// Which ghost races against the player.
enum class EReplaySelection : std::int32_t
{
    None = 0,
    NextBest = 1,
    Own = 2,
    Leader = 3,
    Custom = 4,
    Trainer = 5,
};

/// Scene state of the application.
enum class ESceneState : std::int32_t
{
    Menu2d = 0,
    Menu3d = 1,
    Tracks = 2,
    Editor = 3,
    Race = 4,
};

/// How a race is played: live, or a replay watched from the scoreboard or the race start page.
enum class ERacePlayType : std::int32_t
{
    Live = 0,
    ReplayFromScoreboard = 1,
    ReplayFromRaceStart = 2,
};

/// Why a race ended.
enum class RaceEndReason : std::int32_t
{
    Finished = 0,
    Cancelled = 1,
    Crashed = 2,
    ReplayFinished = 3,
    FinishedWithCrashOrFlagMiss = 4,
    Timeout = 5,
    ReplayCrashed = 6,
};

/// Mode of the game camera.
enum class CameraMode : std::int32_t
{
    StartPosition = 0,
    FinishArea = 1,
    TrackSpline = 2,
    PlayerFocused = 3,
    PlayerReplay = 4,
    Free = 5,
    Sequence = 6,
    Preview = 7,
};

/// Filter of the course browser.
enum class TrackFilter : std::int32_t
{
    Popularity = 0,
    Rating = 1,
    Date = 2,
    Own = 3,
    Favourites = 4,
    Search = 5,
    Challenge = 6,
};

} // namespace korveld
