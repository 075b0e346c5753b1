#pragma once

#include "game/model/ModelEnums.h"
#include "game/model/TrackData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korveld
{

class IMenuSkier;

/// Entry parameters of the race start page.
struct RaceMenuStartParameters
{
    std::int32_t AreaId = 0;
    std::shared_ptr<korveld::TrackData> TrackData;
    /// The competition, or empty.
    std::string ChallengeId;
    /// The player whose replay is watched; empty for a live race.
    std::string ReplayPlayerId;
    WeatherType Weather = WeatherType::Sun;
    korveld::ChallengeFlags ChallengeFlags = korveld::ChallengeFlags::None;
    std::int32_t Season = 0;
    /// Run within a competition race; 0 for none.
    std::int32_t Run = 0;
};

/// How a ranking row of the rankings popup offers its replay.
enum class EScoreboardButtonStyle : std::int32_t
{
    None = 0,
    MovieClapper = 1,
    WholeEntry = 2,
};

/// Entry parameters of the rankings popup: a course ranking, or with an EventId of 0 or more the overall ranking
/// of a competition event.
struct ScoreboardParameters
{
    /// Receives the replay's player id, competition id, course id, weather and season of a replay the player
    /// starts.
    using StartReplayCallback =
        std::function<void(const std::string&, const std::string&, const std::string&, WeatherType, std::int32_t)>;

    std::string TrackId;
    std::string ChallengeId;
    std::string TrackName;
    std::string ChallengeName;
    bool PlayerCentric = false;
    WeatherType Weather = WeatherType::Sun;
    EScoreboardButtonStyle ButtonStyle = EScoreboardButtonStyle::None;
    bool AllowSeasonSwitch = false;
    /// None: the rows offer no replay.
    StartReplayCallback StartReplay;
    /// The competition event whose overall ranking is shown; -1 for a course ranking.
    std::int32_t EventId = -1;
    /// The event's ski area, named in the event ranking's heading.
    std::string AreaName;
};

/// What the controllers ask of the menus: page changes, popups, the message queue, the notice that the
/// configuration changed, and the 3D menu scene's skier. The menu manager provides it and registers itself while
/// it lives; tests register a recording stand-in.
class IMenuHost
{
public:
    virtual ~IMenuHost() = default;

    /// The registered menu, or null while there is none.
    static IMenuHost* Instance();
    /// Registers the menu (null unregisters). Not owned.
    static void SetInstance(IMenuHost* host);

    /// Changes to the race start page with its parameters, without delay.
    virtual void TransitionTo(const RaceMenuStartParameters& parameters) = 0;
    /// Opens the rankings popup with its parameters.
    virtual void OpenPopup(const ScoreboardParameters& parameters) = 0;
    /// Queues a text for the message popup; a critical one empties the queue and returns to the start page.
    virtual void QueuePopupMessage(const std::string& message, bool critical) = 0;
    /// The application configuration changed: the open pages refresh themselves.
    virtual void OnRemoteConfigChanged() = 0;
    /// The 3D menu scene's skier once that scene has registered and holds one, else null.
    virtual IMenuSkier* GetMenuSkier() = 0;
};

} // namespace korveld
