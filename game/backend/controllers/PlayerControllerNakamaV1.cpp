/*
 * Keeps the player's inventory and outfit in the shared player state in line with the server and
 * answers questions about them from that local copy. UpdatePlayerInventory loads the inventory
 * first and the outfit second, since the outfit is checked against the items owned. Local data is
 * replaced only once a reply has been read, and failures are logged or passed to the callback. The
 * back-office calls send nothing and answer with a refusal. Init has to run before anything that
 * touches the state or the backend.
 */
#include "game/backend/controllers/PlayerControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/controllers/ReplyReader.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"

namespace korveld
{

namespace
{
constexpr const char* NOT_ALLOWED = "not allowed";

void Answer(const IPlayerController::ResultCallback& callback, bool success, const std::string& message)
{
    if (callback)
    {
        callback(success, message);
    }
}
} // namespace

void PlayerControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

const PlayerItem* PlayerControllerNakamaV1::GetItem(std::int32_t itemId)
{
    const PlayerItemDB* catalogue = PlayerItemDB::Get();
    return catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
}

std::vector<PlayerInventory::Entry> PlayerControllerNakamaV1::GetInventoryItemsOfType(EPlayerItemType itemType)
{
    // The entries are copied, so the caller's list stays valid when the inventory is later cleared
    // and refilled.
    std::vector<PlayerInventory::Entry> entries;
    for (const PlayerInventory::Entry* entry : mState->PlayerState.Inventory.GetInventoryEntriesOfItemType(itemType))
    {
        entries.push_back(*entry);
    }
    return entries;
}

const PlayerItem* PlayerControllerNakamaV1::GetEquippedItemOfType(EPlayerItemType itemType)
{
    const PlayerData& player = mState->PlayerState;
    const std::int32_t worn = player.Settings.PlayerOutfit.GetPart(itemType);
    // The worn id is checked against the inventory, and the item looked up is the one AssertItem
    // answers, which may differ from the worn one. The outfit itself is not corrected here.
    const std::int32_t itemId = player.Inventory.AssertItem(worn, itemType);
    if (itemId == -1)
    {
        engine::Log::Error(std::string("error, player has no item for category ") + ToString(itemType));
        return nullptr;
    }
    return GetItem(itemId);
}

void PlayerControllerNakamaV1::SetEquippedItemType(EPlayerItemType itemType, std::int32_t itemId)
{
    PlayerData& player = mState->PlayerState;
    // An item the player does not own is ignored without a message. An accepted change stays local
    // until SavePlayerOutfit sends it.
    if (player.Inventory.HasItem(itemId))
    {
        player.Settings.PlayerOutfit.SetPart(itemType, itemId);
    }
}

std::string PlayerControllerNakamaV1::ConsumePayload(std::int32_t itemId, std::int32_t count)
{
    // Both numbers travel as quoted strings, and digits need no escaping in JSON. Two of item 7
    // give { "itemid": "7", "itemcount": "2"}.
    return "{ \"itemid\": \"" + std::to_string(itemId) + "\", \"itemcount\": \"" + std::to_string(count) + "\"}";
}

void PlayerControllerNakamaV1::ConsumeItem(std::int32_t itemId, std::int32_t count, ResultCallback callback)
{
    mBackend->CallRpc("inventory_consume", ConsumePayload(itemId, count), std::move(callback));
}

engine::Task<void> PlayerControllerNakamaV1::UpdatePlayerInventory(ResultCallback callback)
{
    const BackendReply reply = co_await mBackend->CallRpcAsync("inventory_get", std::string("{}"));
    if (!reply.Success())
    {
        engine::Log::Error("Could not get player inventory from server");
        Answer(callback, false, reply.Message());
        co_return;
    }
    const auto elements = ReplyReader::ObjectArray(reply.Message());
    if (!elements)
    {
        engine::Log::Error("Could not get player inventory from server: the reply is not a list");
        Answer(callback, false, ReplyReader::BAD_REPLY);
        co_return;
    }
    PlayerInventory& inventory = mState->PlayerState.Inventory;
    // Cleared only after the reply has proved to be a list, and refilled without a suspension in
    // between, so no other coroutine on the same loop sees it half filled.
    inventory.Clear();
    for (const JsonHelper::ParsedObject& element : *elements)
    {
        const std::int32_t itemId = element.Get("itemid", std::int32_t{0});
        // An element without a count stands for one item.
        const std::int32_t count = element.Get("count", std::int32_t{1});
        if (itemId < 0)
        {
            continue;
        }
        inventory.AddItem(itemId, count);
    }

    // The new inventory is kept even when this second request fails, although the caller is then
    // told that the update failed.
    const BackendReply stored = co_await mBackend->GetPlayerData(OUTFIT_KEY);
    if (!stored.Success())
    {
        engine::Log::Error("could not get player data");
        Answer(callback, false, "could not get player data");
        co_return;
    }
    PlayerData& player = mState->PlayerState;
    PlayerOutfitDefinition& outfit = player.Settings.PlayerOutfit;
    // Nothing stored reads as an outfit without parts, which the repair fills from the inventory. Text that does
    // not parse leaves the outfit as it was and is not overwritten by a guess.
    bool readable = true;
    const std::string& text = stored.Message();
    if (auto read = outfit.FromJson(text.empty() ? std::string_view("{}") : std::string_view(text)); !read)
    {
        engine::Log::Error("stored outfit could not be read: " + read.Error());
        readable = false;
    }

    bool changed = false;
    for (EPlayerItemType part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        const std::int32_t storedId = outfit.GetPart(part);
        // If the outfit names item 12 and AssertItem answers 15, the part becomes 15 and the
        // outfit counts as changed. If both ids are -1 the part is logged as missing, but causes
        // no write.
        const std::int32_t owned = player.Inventory.AssertItem(storedId, part);
        if (owned == -1)
        {
            engine::Log::Error(std::string("error, player has no item for category ") + ToString(part));
        }
        else
        {
            outfit.SetPart(part, owned);
        }
        // An answer of -1 for a part that named an item counts as a change, as the stored text then differs.
        if (owned != storedId)
        {
            changed = true;
        }
    }
    if (changed && readable)
    {
        const BackendReply saved = co_await mBackend->SetPlayerData(OUTFIT_KEY, outfit.ToJson());
        // A failed write is only logged: the outfit in memory is already repaired, so the caller
        // still gets "ok".
        if (!saved.Success())
        {
            engine::Log::Error("could not store the repaired outfit: " + saved.Message());
        }
    }
    Answer(callback, true, "ok");
}

engine::Task<void> PlayerControllerNakamaV1::SavePlayerOutfit()
{
    const PlayerData& player = mState->PlayerState;
    // Nothing is sent for a guest, and the task simply ends.
    if (player.IsGuest())
    {
        co_return;
    }
    // The outfit is turned into text before the wait, so edits made while the request is under way
    // are not part of this save.
    const BackendReply reply = co_await mBackend->SetPlayerData(OUTFIT_KEY, player.Settings.PlayerOutfit.ToJson());
    if (!reply.Success())
    {
        engine::Log::Error("could not save the outfit: " + reply.Message());
    }
}

void PlayerControllerNakamaV1::UseCreationpoint(ResultCallback callback)
{
    if (!mTasks.Start(RunUseCreationpoint(callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

engine::Task<void> PlayerControllerNakamaV1::RunUseCreationpoint(ResultCallback callback)
{
    const BackendReply reply = co_await mBackend->CallRpcAsync("creationpoint_consume", std::string("{}"));
    if (!reply.Success())
    {
        Answer(callback, false, reply.Message());
        co_return;
    }
    const auto elements = ReplyReader::ObjectArray(reply.Message());
    if (!elements)
    {
        // The local count stays: an unreadable answer says nothing about what the server holds.
        Answer(callback, false, ReplyReader::BAD_REPLY);
        co_return;
    }
    // The first element carries the server's count. An empty list, or an element without a count,
    // reads as -1 and so ends in the failure below.
    const std::int32_t serverCount = elements->empty() ? -1 : elements->front().Get("count", std::int32_t{-1});
    PlayerInventory::Entry* entry = mState->PlayerState.Inventory.GetEntry(PlayerItemDB::ITEMID_CREATIONPOINT);
    if (entry == nullptr)
    {
        Answer(callback, false, "no creation points available");
        co_return;
    }
    // The lower count wins, so the local count never rises here: 3 held and 2 on the server give 2
    // and the answer "2". A result of 0 still succeeds; a negative one is stored as well, but
    // reported as none left.
    entry->Count = std::min(entry->Count, serverCount);
    if (entry->Count < 0)
    {
        Answer(callback, false, "no creation points left");
        co_return;
    }
    Answer(callback, true, std::to_string(entry->Count));
}

std::int32_t PlayerControllerNakamaV1::Creationpoints()
{
    PlayerData& player = mState->PlayerState;
    if (player.IsGuest())
    {
        return 0;
    }
    const auto entries = player.Inventory.GetInventoryEntriesOfItemType(EPlayerItemType::Creationpoints);
    if (entries.empty())
    {
        return 0;
    }
    // With several entries it is unclear which count applies, so the case is logged and treated as
    // having none.
    if (entries.size() > 1)
    {
        engine::Log::Error("multiple creationpoint entries found in player inventory");
        return 0;
    }
    return entries.front()->Count;
}

bool PlayerControllerNakamaV1::IsTester()
{
    return mState->PlayerState.Inventory.HasItem(PlayerItemDB::ITEMID_TEST_TOKEN);
}

// Waiting for the end of the frame keeps the callback from firing inside the caller's own call, so
// a refusal arrives later, much as a reply would.
template <class T> engine::Task<void> PlayerControllerNakamaV1::RefuseList(ListCallback<T> callback)
{
    co_await engine::EndOfFrame();
    if (callback)
    {
        callback(std::nullopt, NOT_ALLOWED);
    }
}

void PlayerControllerNakamaV1::GetPlayerList(std::int32_t, std::int32_t, ListCallback<PlayerBackofficeData> callback)
{
    // If the task does not start, the refusal is given at once, inside this call, so a caller with
    // a callback hears it either way.
    if (!mTasks.Start(RefuseList<PlayerBackofficeData>(callback)) && callback)
    {
        callback(std::nullopt, NOT_ALLOWED);
    }
}

void PlayerControllerNakamaV1::SearchForPlayer(std::string, ListCallback<PlayerBackofficeData> callback)
{
    // The zeros carry no meaning, as GetPlayerList ignores its offset and count.
    GetPlayerList(0, 0, std::move(callback));
}

void PlayerControllerNakamaV1::GetTrackList(std::string, ListCallback<PlayerBackofficeTracks> callback)
{
    if (!mTasks.Start(RefuseList<PlayerBackofficeTracks>(callback)) && callback)
    {
        callback(std::nullopt, NOT_ALLOWED);
    }
}

void PlayerControllerNakamaV1::GetReplaysList(std::string, ListCallback<PlayerBackofficeReplays> callback)
{
    if (!mTasks.Start(RefuseList<PlayerBackofficeReplays>(callback)) && callback)
    {
        callback(std::nullopt, NOT_ALLOWED);
    }
}

void PlayerControllerNakamaV1::ExecutePlayerAction(std::string, std::string, std::string, ResultCallback callback)
{
    // Unlike the list calls, this one answers before it returns.
    Answer(callback, false, NOT_ALLOWED);
}

engine::Task<void> PlayerControllerNakamaV1::GetInventory(std::string, InventoryCallback callback)
{
    // The caller holds this task itself, so it is not started through mTasks and needs no fallback
    // answer.
    co_await engine::EndOfFrame();
    if (callback)
    {
        callback(std::nullopt, NOT_ALLOWED);
    }
}

engine::Task<DefaultResult> PlayerControllerNakamaV1::CreditItem(std::string, std::int32_t, std::int32_t)
{
    co_await engine::EndOfFrame();
    co_return DefaultResult{false, NOT_ALLOWED};
}

engine::Task<DefaultResult> PlayerControllerNakamaV1::DeleteItem(std::string, std::int32_t)
{
    co_await engine::EndOfFrame();
    co_return DefaultResult{false, NOT_ALLOWED};
}

} // namespace korveld
