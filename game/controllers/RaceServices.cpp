#include "game/controllers/RaceServices.h"

#include "game/core/AreaDB.h"
#include "game/core/InstallationSettings.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/ISkierAppearence.h"
#include "game/race/PlayerLogicBase.h"

#include <memory>
#include <utility>

namespace korveld
{

using engine::Log;

namespace
{

/// The parts of an outfit that name an item the catalogue does not have as that part ("Helmet 57, Ski 99"); empty
/// when every named item is known. A part without a value names nothing and is not listed: it gets the default
/// item silently. Besides none and -1 that is 0, which outfits and replays write for a part that was never set.
std::string UnknownItems(const PlayerOutfitDefinition& outfit, const PlayerItemDB& catalogue)
{
    std::string unknown;
    for (const auto& [part, itemId] : outfit.OutfitValues)
    {
        if (!PlayerItem::IsOutfitItemType(part) || itemId <= 0)
        {
            continue;
        }
        const PlayerItem* item = catalogue.Get(itemId);
        if (item != nullptr && item->OutfitPart == part)
        {
            continue;
        }
        unknown += (unknown.empty() ? "" : ", ") + std::string(ToString(part)) + " " + std::to_string(itemId);
    }
    return unknown;
}

/// The instance shows exactly this look, colour included (its Equals leaves the colour out).
bool ShowsLook(const PlayerOutfitInstance& instance, const TrackPlayerSettings& settings, const std::string& name)
{
    return instance.IsLoaded() && instance.Equals(settings, name) &&
           instance.Color() == settings.PlayerOutfit.SecondaryColor;
}

/// Brings an outfit instance to this look: a loaded one swaps only the parts whose item differs (none when the
/// items are equal) and takes over the colour and logo values; one not loaded loads it all. The instance must
/// outlive the task.
engine::Task<void> BringTo(PlayerOutfitInstance& outfit, TrackPlayerSettings settings, std::string name)
{
    if (outfit.IsLoaded())
    {
        engine::Task<void> change = outfit.ChangeTo(std::move(settings), std::move(name));
        co_await change;
    }
    else
    {
        engine::Task<void> load = outfit.Load(std::move(settings), std::move(name));
        co_await load;
    }
}

} // namespace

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

engine::Task<engine::Result<void>> RaceServices::SetupOutfit(PlayerLogicBase& racer)
{
    ISkierAppearence* appearence = racer.SkierOutfit;
    if (mState == nullptr || appearence == nullptr)
    {
        co_return engine::Result<void>::Ok();
    }
    const PlayerItemDB* catalogue = PlayerItemDB::Get();
    if (catalogue == nullptr)
    {
        Log::Warning("no item catalogue: the skier keeps the template's outfit");
        co_return engine::Result<void>::Ok();
    }

    // Everything the loads below need is taken now: the racer may be removed while they are suspended, so after
    // the first co_await only these locals are used, and the model's handle tells whether it still exists.
    const bool live = racer.IsLive;
    const TrackPlayerSettings settings = *racer.Settings;
    const std::string name = racer.PlayerName;
    const engine::Handle<SkierPhysicsBase> model = racer.PlayerInstance;
    // Shared, so a state reset during a load cannot free the cached ghost outfit under it.
    const std::shared_ptr<GameStateData> game = mState->GameStateData;
    PlayerData& player = mState->PlayerState;

    const std::string unknown = UnknownItems(live ? player.Settings.PlayerOutfit : settings.PlayerOutfit, *catalogue);
    if (!unknown.empty())
    {
        Log::Warning(std::string(live ? "the player's" : "a ghost's") + " outfit names unknown items (" + unknown +
                     "), the default items are worn");
    }

    PlayerOutfitInstance* outfit = nullptr;
    if (live)
    {
        outfit = &player.OutfitInstance;
        engine::Task<void> follow = BringTo(*outfit, player.Settings, player.Name.value_or(std::string()));
        co_await follow;
    }
    else if (ShowsLook(player.OutfitInstance, settings, name))
    {
        outfit = &player.OutfitInstance;
    }
    else if (game != nullptr)
    {
        outfit = &game->CachedGhostOutfit;
        engine::Task<void> follow = BringTo(*outfit, settings, name);
        co_await follow;
    }
    if (outfit == nullptr || !model)
    {
        // No game state to hold a ghost outfit, or the model was removed while the outfit loaded (the racer
        // reports that itself).
        co_return engine::Result<void>::Ok();
    }
    appearence->SetOutfit(*outfit);
    co_return engine::Result<void>::Ok();
}

} // namespace korveld
