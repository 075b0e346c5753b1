/*
 * Resolves an outfit definition to seven catalogue item ids and holds a material reference for
 * each one that loads. ResolveParts supplies the ids, mParts stores them, and LoadSlot and
 * ReleaseSlot take and give back the reference of a single slot; Load, ChangeTo and Release build
 * on these two. A slot must be released before its itemId changes, since the reference is given
 * back by that id. mIsLoaded is set once a whole load or change has ended, while each slot's held
 * flag tracks the references one by one.
 */
#include "game/model/PlayerOutfitInstance.h"

#include "engine/core/Log.h"
#include "game/model/PlayerItemDB.h"

namespace korveld
{

PlayerOutfitInstance::~PlayerOutfitInstance()
{
    // Release does nothing while mIsLoaded is false, hence the second call; after a full Release
    // that call finds no held slot.
    Release();
    // A load cut short (never finished) may still hold part of its references.
    ReleaseHeld();
}

const PlayerOutfitInstance::PartSlot& PlayerOutfitInstance::Slot(EPlayerItemType part) const
{
    for (const PartSlot& slot : mParts)
    {
        if (slot.part == part)
        {
            return slot;
        }
    }
    // Only called with outfit parts.
    return mParts[0];
}

PlayerOutfitInstance::PartSlot& PlayerOutfitInstance::Slot(EPlayerItemType part)
{
    // Shares the search of the const overload; the cast is valid because this object is not const
    // here.
    return const_cast<PartSlot&>(static_cast<const PlayerOutfitInstance*>(this)->Slot(part));
}

std::int32_t PlayerOutfitInstance::ItemId(EPlayerItemType part) const
{
    // The type check must come first, because Slot answers the dress slot for a type it does not
    // find.
    return PlayerItem::IsOutfitItemType(part) ? Slot(part).itemId : -1;
}

std::array<std::int32_t, 7> PlayerOutfitInstance::ResolveParts(const PlayerOutfitDefinition& definition)
{
    std::array<std::int32_t, 7> ids;
    // Without a catalogue the result stays -1 throughout, which LoadSlot treats as nothing to
    // load.
    ids.fill(-1);
    const PlayerItemDB* db = PlayerItemDB::Get();
    if (db == nullptr)
    {
        return ids;
    }
    for (std::size_t i = 0; i < LOAD_ORDER.size(); ++i)
    {
        const PlayerItem* item = db->GetItemOrDefault(definition.GetPart(LOAD_ORDER[i]), LOAD_ORDER[i]);
        ids[i] = item != nullptr ? item->Id : -1;
    }
    return ids;
}

bool PlayerOutfitInstance::Equals(const TrackPlayerSettings& settings, const std::string& playerName) const
{
    const std::array<std::int32_t, 7> ids = ResolveParts(settings.PlayerOutfit);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // LOAD_ORDER and mParts list the parts in the same order, so index i means the same part
        // in both.
        if (ids[i] != mParts[i].itemId)
        {
            return false;
        }
    }
    const PlayerOutfitDefinition& outfit = settings.PlayerOutfit;
    return outfit.StartNumber == mStartNumber && outfit.CountryCode == mCountryCode && playerName == mPlayerName &&
           outfit.Sex == mSex;
}

void PlayerOutfitInstance::SetDisplayValues(const TrackPlayerSettings& settings, const std::string& playerName)
{
    mStartNumber = settings.PlayerOutfit.StartNumber;
    mCountryCode = settings.PlayerOutfit.CountryCode;
    mPlayerName = playerName;
    mColor = settings.PlayerOutfit.SecondaryColor;
    mSex = settings.PlayerOutfit.Sex;
}

void PlayerOutfitInstance::SetSettings(const TrackPlayerSettings& settings, const std::string& playerName)
{
    const std::array<std::int32_t, 7> ids = ResolveParts(settings.PlayerOutfit);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        mParts[i].itemId = ids[i];
    }
    SetDisplayValues(settings, playerName);
}

engine::Task<void> PlayerOutfitInstance::Load(TrackPlayerSettings settings, std::string playerName)
{
    if (mIsLoaded)
    {
        engine::Log::Warning("loading outfit instance, but materials are already loaded.");
        // The first set is given back before the new one is taken, so no reference is lost.
        Release();
    }
    // Overwrites the stored ids, which Release above still needs in order to give back the old
    // materials.
    SetSettings(settings, playerName);
    co_await Load();
}

engine::Task<void> PlayerOutfitInstance::LoadSlot(std::size_t index)
{
    PartSlot& slot = mParts[index];
    // Expects a slot already released: clearing held here would otherwise lose its reference. It
    // also keeps the slot empty while the load is pending.
    slot.material = nullptr;
    slot.held = false;
    PlayerItemDB* db = PlayerItemDB::Get();
    if (db == nullptr || slot.itemId < 0)
    {
        co_return;
    }
    engine::Material* material = co_await db->LoadItemAsset<engine::Material>(slot.itemId);
    // A part whose material cannot be loaded has none, and no reference to give back.
    mParts[index].material = material;
    mParts[index].held = material != nullptr;
}

void PlayerOutfitInstance::ReleaseSlot(std::size_t index)
{
    PartSlot& slot = mParts[index];
    slot.material = nullptr;
    if (!slot.held)
    {
        return;
    }
    // Cleared before the reference is given back, so a second call for this slot returns early.
    slot.held = false;
    if (PlayerItemDB* db = PlayerItemDB::Get())
    {
        db->ReleaseItemAsset(slot.itemId);
    }
}

void PlayerOutfitInstance::ReleaseHeld()
{
    for (std::size_t i = 0; i < mParts.size(); ++i)
    {
        ReleaseSlot(i);
    }
}

engine::Task<void> PlayerOutfitInstance::Load()
{
    // Anything still held (a Load without Release in between) is given back first.
    ReleaseHeld();
    for (std::size_t i = 0; i < mParts.size(); ++i)
    {
        co_await LoadSlot(i);
    }
    mIsLoaded = true;
}

engine::Task<void> PlayerOutfitInstance::ChangeTo(TrackPlayerSettings settings, std::string playerName)
{
    const std::array<std::int32_t, 7> ids = ResolveParts(settings.PlayerOutfit);
    // The dress first (it carries the logo), then the display values, then the other parts.
    if (ids[0] != mParts[0].itemId)
    {
        engine::Log::Info("dress item changed from " + std::to_string(mParts[0].itemId) + " to " +
                          std::to_string(ids[0]));
        // The old id is released before the new one is stored: going from 12 to 15 gives back 12,
        // then loads 15. A new id of -1 leaves the slot empty.
        ReleaseSlot(0);
        mParts[0].itemId = ids[0];
        co_await LoadSlot(0);
    }
    SetDisplayValues(settings, playerName);
    for (std::size_t i = 1; i < mParts.size(); ++i)
    {
        if (ids[i] != mParts[i].itemId)
        {
            ReleaseSlot(i);
            mParts[i].itemId = ids[i];
            co_await LoadSlot(i);
        }
    }
    mIsLoaded = true;
}

void PlayerOutfitInstance::Release()
{
    if (!mIsLoaded)
    {
        return;
    }
    engine::Log::Info("releasing PlayerOutfitInstance data");
    ReleaseHeld();
    mIsLoaded = false;
}

} // namespace korveld
