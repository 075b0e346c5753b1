/*
 * Runs the player screen: it dresses the menu skier in the current outfit, hands out item icons
 * and sends redeem codes to the server. Icons are taken from the item catalogue on demand,
 * remembered in mLoadedIcons and given back through ReleaseIcons, so that map is the record of
 * what must be released. Leaving the screen goes through UnloadPlayerScene, which tries to save
 * the outfit before it lets go of icons and resources. Generating codes, listing them and
 * unlocking items are refused without asking the server.
 */
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/ControllerManager.h"
#include "game/core/IMenuHost.h"
#include "game/core/IMenuSkier.h"
#include "game/core/ResourceService.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"

#include <set>

namespace korveld
{

namespace
{
constexpr const char* OPERATION_NOT_ALLOWED = "operation not allowed";

/// The ten item types in ascending order (the three that are no outfit part answer item 0 in an outfit).
constexpr EPlayerItemType ALL_ITEM_TYPES[] = {
    EPlayerItemType::Dress,       EPlayerItemType::Helmet,         EPlayerItemType::Boots, EPlayerItemType::Ski,
    EPlayerItemType::Gloves,      EPlayerItemType::Startpoints,    EPlayerItemType::Creationpoints,
    EPlayerItemType::Token,       EPlayerItemType::Goggles,        EPlayerItemType::Sticks,
};

// Null when there is no menu host, so callers test the result and skip the skier.
IMenuSkier* MenuSkier()
{
    IMenuHost* menu = IMenuHost::Instance();
    return menu != nullptr ? menu->GetMenuSkier() : nullptr;
}

/// Clears the application's loading flag however the holder's task ends.
class LoadingFlag
{
public:
    // The shared pointer keeps the game state alive until the destructor has written to it. The
    // constructor does not look whether the flag is already set, so a holder must first wait until
    // it is clear.
    explicit LoadingFlag(std::shared_ptr<GameStateData> game) : mGame(std::move(game)) { mGame->IsLoading = true; }
    ~LoadingFlag() { mGame->IsLoading = false; }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    std::shared_ptr<GameStateData> mGame;
};
} // namespace

PlayerScreenControllerNakamaV1::~PlayerScreenControllerNakamaV1()
{
    // Passing false also makes this work when Init was never called, because the outfit in mState
    // is then not read.
    ReleaseIcons(false);
}

void PlayerScreenControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
    mLoadedIcons.clear();
}

engine::Task<void> PlayerScreenControllerNakamaV1::UpdatePlayerVisuals()
{
    LoadPlayerItemIcons();
    PlayerData& player = mState->PlayerState;
    if (player.OutfitInstance.IsLoaded())
    {
        engine::Log::Info("changing outfit");
        co_await player.OutfitInstance.ChangeTo(player.Settings, player.Name.value_or(""));
    }
    else
    {
        co_await player.OutfitInstance.Load(player.Settings, player.Name.value_or(""));
    }
    // Looked up after the wait, since the menu may have changed while the outfit was loading.
    if (IMenuSkier* skier = MenuSkier())
    {
        skier->SetOutfit(player.OutfitInstance);
    }
}

void PlayerScreenControllerNakamaV1::UpdatePlayerColors()
{
    if (IMenuSkier* skier = MenuSkier())
    {
        skier->UpdateColors(mState->PlayerState.Settings);
    }
}

engine::Task<void> PlayerScreenControllerNakamaV1::UnloadPlayerScene()
{
    // The loading flag is a one-holder lock shared by every loading operation of the application.
    while (mState->GameStateData->IsLoading)
    {
        co_await engine::NextFrame();
    }
    // No suspension lies between the last check and this line, so another coroutine of the same
    // loop cannot take the flag in between. It stays set through the waits below and is cleared
    // when the coroutine ends, even by an exception.
    LoadingFlag flag(mState->GameStateData);
    if (auto* players = ControllerManager::GetController<IPlayerController>())
    {
        co_await players->SavePlayerOutfit();
    }
    ReleaseIcons(false);
    if (ResourceService* resources = ResourceService::Instance())
    {
        co_await resources->ReleaseResources();
    }
}

std::string PlayerScreenControllerNakamaV1::RedeemPayload(const std::string& code)
{
    std::string payload = "{ \"code\": \"";
    // The code is free text, and an unescaped quote or backslash in it would break the JSON. The
    // code AB12 gives { "code": "AB12"}.
    RpcParams::AppendEscaped(payload, code);
    payload += "\"}";
    return payload;
}

void PlayerScreenControllerNakamaV1::RedeemCode(std::string code, ResultCallback callback)
{
    // The server checks the code and grants its items; the client makes no check of its own.
    mBackend->CallRpc("code_redeem", RedeemPayload(code), std::move(callback));
}

void PlayerScreenControllerNakamaV1::GenerateCode(std::int32_t, std::int32_t, std::int32_t, ResultCallback callback)
{
    if (callback)
    {
        callback(false, OPERATION_NOT_ALLOWED);
    }
}

void PlayerScreenControllerNakamaV1::GetCodeList(CodeListCallback callback)
{
    // The refusal normally comes at the end of the frame; if the task does not start, it is given
    // at once.
    if (!mTasks.Start(AnswerCodeListAtEndOfFrame(callback)) && callback)
    {
        callback(std::nullopt, OPERATION_NOT_ALLOWED);
    }
}

engine::Task<void> PlayerScreenControllerNakamaV1::AnswerCodeListAtEndOfFrame(CodeListCallback callback)
{
    co_await engine::EndOfFrame();
    if (callback)
    {
        callback(std::nullopt, OPERATION_NOT_ALLOWED);
    }
}

void PlayerScreenControllerNakamaV1::UnlockItem(std::int32_t, std::int32_t, ResultCallback callback)
{
    if (callback)
    {
        callback(false, OPERATION_NOT_ALLOWED);
    }
}

// Takes a sprite from the catalogue and records it. ReleaseIcons gives back one sprite per entry,
// so check mLoadedIcons before calling: a second take for the same id would overwrite the entry
// and still be released only once.
engine::Sprite* PlayerScreenControllerNakamaV1::LoadIcon(std::int32_t itemId, bool logMissingItem)
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    const PlayerItem* item = catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
    if (item == nullptr)
    {
        if (logMissingItem)
        {
            engine::Log::Error("could not find item " + std::to_string(itemId) + " in itemDB");
        }
        return nullptr;
    }
    engine::Sprite* icon = catalogue->GetSpriteInstance(itemId);
    if (icon == nullptr)
    {
        // Nothing was taken, so nothing is cached: the next request looks again.
        engine::Log::Error("could not load item icon file " + item->IconFilename());
        return nullptr;
    }
    mLoadedIcons[itemId] = icon;
    return icon;
}

void PlayerScreenControllerNakamaV1::LoadPlayerItemIcons()
{
    const PlayerOutfitDefinition& outfit = mState->PlayerState.Settings.PlayerOutfit;
    for (EPlayerItemType type : ALL_ITEM_TYPES)
    {
        const std::int32_t itemId = outfit.GetPart(type);
        // Skipping ids already held also covers several types that answer the same id.
        if (mLoadedIcons.contains(itemId))
        {
            continue;
        }
        PlayerItemDB* catalogue = PlayerItemDB::Get();
        const PlayerItem* item = catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
        if (item == nullptr)
        {
            engine::Log::Error("could not find item " + std::to_string(itemId) + " in itemDB");
            continue;
        }
        // Items that are not worn get no icon here; GetIconForItem fetches theirs when asked.
        if (item->IsOutfitItem())
        {
            LoadIcon(itemId, false);
        }
    }
}

void PlayerScreenControllerNakamaV1::LoadCategoryItemIcons(EPlayerItemType itemType)
{
    for (const PlayerItem* item : mState->PlayerState.Inventory.GetItemsOfType(itemType))
    {
        if (!mLoadedIcons.contains(item->Id))
        {
            LoadIcon(item->Id, false);
        }
    }
}

engine::Sprite* PlayerScreenControllerNakamaV1::GetIconForItem(std::int32_t itemId)
{
    if (auto found = mLoadedIcons.find(itemId); found != mLoadedIcons.end())
    {
        return found->second;
    }
    // Only this path asks LoadIcon to log an unknown item. A null result is not remembered, so a
    // later request tries again.
    return LoadIcon(itemId, true);
}

void PlayerScreenControllerNakamaV1::ReleaseIcons(bool keepPlayerIcons)
{
    // While this set is empty, every icon goes. With keepPlayerIcons the ids of the current outfit
    // stay: if icons 3, 5 and 8 are held and the outfit names 3 and 8, only 5 is released.
    std::set<std::int32_t> kept;
    if (keepPlayerIcons && mState != nullptr)
    {
        const PlayerOutfitDefinition& outfit = mState->PlayerState.Settings.PlayerOutfit;
        for (EPlayerItemType type : ALL_ITEM_TYPES)
        {
            kept.insert(outfit.GetPart(type));
        }
    }
    // With no icons held the catalogue is not asked for. If there is no catalogue, the entries are
    // still erased, just without a release call.
    PlayerItemDB* catalogue = mLoadedIcons.empty() ? nullptr : PlayerItemDB::Get();
    for (auto it = mLoadedIcons.begin(); it != mLoadedIcons.end();)
    {
        if (kept.contains(it->first))
        {
            ++it;
            continue;
        }
        if (catalogue != nullptr)
        {
            catalogue->ReleaseSpriteInstance(it->first);
        }
        // Erasing returns the next element, so the loop goes on without using the iterator that
        // was just invalidated.
        it = mLoadedIcons.erase(it);
    }
}

} // namespace korveld
