#include "game/controllers/RaceServices.h"

#include "game/core/AreaDB.h"
#include "game/core/InstallationSettings.h"
#include "game/core/StateService.h"

namespace korveld
{

bool RaceServices::HideRaceGhost() const
{
    return mState != nullptr && mState->ConfigState.HideRaceGhost;
}

bool RaceServices::ExperimentalPhysics() const
{
    return mState != nullptr && mState->ConfigState.ExperimentalPhysics;
}

std::int32_t RaceServices::CurrentSeason() const
{
    return mState != nullptr ? mState->AppConfig.GetInt("CurrentSeason") : 0;
}

std::string RaceServices::LoggedInPlayerId() const
{
    return mState != nullptr ? mState->PlayerState.PlayerId.value_or(std::string()) : std::string();
}

std::string RaceServices::LoggedInPlayerName() const
{
    return mState != nullptr ? mState->PlayerState.Name.value_or(std::string()) : std::string();
}

std::string RaceServices::AppVersion() const
{
    return InstallationSettings::Current().ApplicationVersion;
}

bool RaceServices::GetAreaVersion(std::int32_t& version) const
{
    AreaDB* areas = mState != nullptr ? mState->GetAreaDB() : nullptr;
    const AreaData* area =
        areas != nullptr && mState->GameStateData ? areas->GetById(mState->GameStateData->CurrentAreaId) : nullptr;
    if (area == nullptr)
    {
        return false;
    }
    version = area->Version;
    return true;
}

engine::Task<engine::Result<void>> RaceServices::SetupOutfit(PlayerLogicBase& /*racer*/)
{
    co_return engine::Result<void>::Ok();
}

} // namespace korveld
