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
    /// Dresses the racer's skier model. The live racer wears the logged-in player's outfit instance, brought up to
    /// the player's equipped outfit first (loaded, or only the changed parts swapped). A ghost whose items, start
    /// number, country, name, sex and colour equal that loaded instance wears it too; any other ghost wears the
    /// game state's one cached ghost outfit, changed or loaded to the outfit its run was recorded with. Items the
    /// catalogue does not know give the default item of their part, with one warning per racer. A model without
    /// an appearance, or a game without an item catalogue (logged), keeps the template's own look. Presentation
    /// only: nothing here reaches the simulation. Always answers success, so a look never stops a race.
    engine::Task<engine::Result<void>> SetupOutfit(PlayerLogicBase& racer) override;

private:
    StateService* mState = nullptr;
};

} // namespace korveld
