#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <string>

namespace korveld
{

class PlayerLogicBase;

/// The application state and settings the race driver and its racers read (user settings, application
/// constants, the logged-in player, outfits). The race controller hands it to the driver; without one the driver
/// uses the defaults noted below.
class IRaceServices
{
public:
    virtual ~IRaceServices() = default;

    /// User setting: ghosts are hidden in live races (default false).
    virtual bool HideRaceGhost() const = 0;
    /// User setting: the live racer may use an experimental physics (default false).
    virtual bool ExperimentalPhysics() const = 0;
    /// Application constant "CurrentSeason" as an integer (default 0).
    virtual std::int32_t CurrentSeason() const = 0;
    /// The logged-in player's id and display name (default empty).
    virtual std::string LoggedInPlayerId() const = 0;
    virtual std::string LoggedInPlayerName() const = 0;
    /// The application's version string, e.g. "1.4.27" (default empty).
    virtual std::string AppVersion() const = 0;
    /// `Version` of the area catalogue entry of the current area; false when there is no entry.
    virtual bool GetAreaVersion(std::int32_t& version) const = 0;
    /// Loads and applies the outfit of `racer` onto its skier model: the player's own outfit instance for the live
    /// racer and for a ghost of the player's own outfit and name, the cached ghost outfit for any other ghost.
    virtual engine::Task<engine::Result<void>> SetupOutfit(PlayerLogicBase& racer) = 0;
};

} // namespace korveld
