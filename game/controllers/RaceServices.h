#pragma once

#include "game/race/IRaceServices.h"

namespace korveld
{

class StateService;

/// The application state the race driver reads, taken from the state holder: the user settings, the application
/// constant "CurrentSeason", the logged-in player, the installation's version and the area catalogue entry of the
/// current area.
class RaceServices final : public IRaceServices
{
public:
    explicit RaceServices(StateService* state) : mState(state) {}

    bool HideRaceGhost() const override;
    bool ExperimentalPhysics() const override;
    std::int32_t CurrentSeason() const override;
    std::string LoggedInPlayerId() const override;
    std::string LoggedInPlayerName() const override;
    std::string AppVersion() const override;
    bool GetAreaVersion(std::int32_t& version) const override;
    /// Skier models carry no outfit slots yet: every racer keeps the template's own look, and the answer is
    /// success so the race goes on.
    engine::Task<engine::Result<void>> SetupOutfit(PlayerLogicBase& racer) override;

private:
    StateService* mState = nullptr;
};

} // namespace korveld
