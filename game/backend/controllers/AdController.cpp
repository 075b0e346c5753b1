/*
 * Picks, loads and frees the source pictures of advert slots. CheckForChangedTextures writes the
 * chosen source of each slot into the game state's AdTextures, PrepareTextures turns those stored
 * sources into textures, and ReleaseTextureSourceImages drops the textures again, so a slot that
 * was never checked has no item and is skipped by the other two. Loading goes through LoadSource,
 * which serves built-in resources itself and passes "http" sources to LoadRemote. mHeldResources
 * notes which slot holds a built-in resource, and ReleaseHeld gives it back. Items are looked up
 * by slot id after a wait, because the list can change while a coroutine is suspended.
 */
#include "game/backend/controllers/AdController.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "game/backend/controllers/WebRequest.h"
#include "game/core/ResourceService.h"
#include "game/core/StateService.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/IResourceLoader.h"

namespace korveld
{

namespace
{
using engine::Log;

bool IsRemote(const std::string& source)
{
    return source.rfind("http", 0) == 0;
}

/// A pointer to a texture the resource service owns, without ownership.
std::shared_ptr<engine::Texture2D> Unowned(engine::Texture2D* texture)
{
    // The aliasing constructor with an empty owner yields a pointer that get() can read but that
    // deletes nothing. A null texture comes out equal to nullptr.
    return std::shared_ptr<engine::Texture2D>(std::shared_ptr<void>(), texture);
}
} // namespace

// mCache reads mEnv.ImageFolder, which works because the class declares mEnv before mCache.
AdController::AdController(OnlineEnvironment environment)
    : mEnv(environment.WithDefaults()), mCache(mEnv.ImageFolder)
{
}

AdController::~AdController()
{
    // ReleaseHeld erases the entry on every path once it is found, so the loop ends. It takes the
    // slot id by value, so erasing the map node does not affect it.
    while (!mHeldResources.empty())
    {
        ReleaseHeld(mHeldResources.begin()->first);
    }
}

void AdController::Init(IBackendService*, StateService* stateService)
{
    mState = stateService;
}

StateService* AdController::State() const
{
    // Falls back to the global service when Init has not run or was given a null state.
    return mState != nullptr ? mState : &StateService::Get();
}

engine::Task<void> AdController::UpdateAdPlacementDb()
{
    co_await engine::NextFrame();
}

engine::Texture2D* AdController::GetAdSourceImageForSlotId(std::int32_t slotId)
{
    // The caller gets a bare pointer without ownership, good only until the slot's texture is
    // replaced or released.
    AdTextureData::AdTextureItem* item = State()->GameStateData->AdTextures.GetItem(slotId);
    return item != nullptr ? item->Texture.get() : nullptr;
}

bool AdController::CacheGeneratedTextures()
{
    return State()->AppConfig.GetInt("CacheGeneratedTextures") == 1;
}

engine::Task<bool> AdController::CheckForChangedTextures(std::vector<std::int32_t> slotIds, std::string trackId,
                                                         std::string challengeId, std::int32_t areaId,
                                                         std::string countryCode)
{
    bool changed = false;
    for (std::int32_t slotId : slotIds)
    {
        const AdDefinitionDB* placements = AdDefinitionDB::Get();
        // Without a placement database the source is empty; the slot still gets an item, and
        // LoadSource later yields a null texture for it.
        const std::string source =
            placements != nullptr ? placements->GetMatch(slotId, trackId, challengeId, areaId, countryCode) : "";
        // One frame passes per slot, so checking eight slots takes eight frames. The texture list
        // is fetched only after the wait, so no reference into it is held across the suspension.
        co_await engine::NextFrame();
        AdTextureData& textures = State()->GameStateData->AdTextures;
        AdTextureData::AdTextureItem* item = textures.GetItem(slotId);
        if (item == nullptr)
        {
            // A slot seen for the first time counts as changed even when its source is empty.
            textures.Items.emplace_back(slotId, source, nullptr);
            changed = true;
        }
        else if (item->Name != source)
        {
            // The texture stays until the next load.
            item->Name = source;
            changed = true;
        }
    }
    co_return changed;
}

engine::Task<void> AdController::PrepareTextures(std::vector<std::int32_t> slotIds, std::string, std::string,
                                                 std::int32_t, std::string)
{
    for (std::int32_t slotId : slotIds)
    {
        AdTextureData::AdTextureItem* item = State()->GameStateData->AdTextures.GetItem(slotId);
        if (item == nullptr)
        {
            Log::Warning("warning, no texture url for ad slot id " + std::to_string(slotId));
            continue;
        }
        // Copied because the item pointer may dangle once the list grows during the load.
        const std::string source = item->Name;
        std::shared_ptr<engine::Texture2D> texture = co_await LoadSource(slotId, source);
        // Looked up again: the list may have grown while the image loaded.
        if (AdTextureData::AdTextureItem* current = State()->GameStateData->AdTextures.GetItem(slotId))
        {
            current->Texture = std::move(texture);
        }
        else
        {
            // The item vanished during the load, so nothing would later release this slot's
            // built-in resource; it is given back here.
            ReleaseHeld(slotId);
        }
    }
}

engine::Task<std::shared_ptr<engine::Texture2D>> AdController::LoadSource(std::int32_t slotId, std::string source)
{
    // A slot prepared twice gives back what its first load took.
    ReleaseHeld(slotId);
    if (!IsRemote(source))
    {
        IResourceLoader* loader = IResourceLoader::Instance();
        engine::Texture2D* texture =
            loader != nullptr && !source.empty() ? loader->LoadInstanceFromResource<engine::Texture2D>(source) : nullptr;
        // Only a successful load is noted, so each release matches one reference actually taken.
        if (texture != nullptr)
        {
            mHeldResources[slotId] = source;
        }
        co_return Unowned(texture);
    }
    co_return co_await LoadRemote(std::move(source));
}

engine::Task<std::shared_ptr<engine::Texture2D>> AdController::LoadRemote(std::string address)
{
    const std::string fileName = ImageCache::FileNameFor(address);
    // An unreadable cache file is not final: the code goes on to the download, and the Store below
    // writes the picture again.
    if (mCache.Contains(address))
    {
        auto cached = mCache.Load(address);
        if (cached)
        {
            co_return cached.Value();
        }
        Log::Error("loading cached file " + fileName + " resulted in exception: " + cached.Error());
    }
    const WebResponse response = co_await WebRequest::Get(mEnv.Http, mEnv.Realtime, address,
                                                          WebRequest::DEFAULT_TIMEOUT_SECONDS, MAX_IMAGE_BYTES);
    if (!response.Ok() || response.Body.empty())
    {
        Log::Warning("could not download image " + address + " " +
                     (response.Ok() ? std::string("no data") : response.Error));
        co_return nullptr;
    }
    auto decoded = ImageCache::Decode(response.Body);
    if (!decoded)
    {
        // Not cached: a file in the cache is used whenever it exists, so only pictures go there.
        Log::Warning("could not load texture " + fileName + ": " + decoded.Error());
        co_return nullptr;
    }
    if (auto stored = mCache.Store(address, response.Body); !stored)
    {
        // A failed write costs only another download later; the decoded picture is still returned.
        Log::Warning("could not write image cache file " + fileName + ": " + stored.Error());
    }
    co_return decoded.Value();
}

void AdController::ReleaseHeld(std::int32_t slotId)
{
    auto held = mHeldResources.find(slotId);
    if (held == mHeldResources.end())
    {
        return;
    }
    // Without a loader the entry is still erased, which the destructor's loop relies on to finish.
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        loader->ReleaseResourceInstance(held->second);
    }
    mHeldResources.erase(held);
}

void AdController::ReleaseTextureSourceImages(const std::vector<std::int32_t>& slotIds)
{
    for (std::int32_t slotId : slotIds)
    {
        AdTextureData::AdTextureItem* item = State()->GameStateData->AdTextures.GetItem(slotId);
        if (item == nullptr)
        {
            continue;
        }
        // Downloaded textures are only dropped; the item and its source stay for the next comparison.
        ReleaseHeld(slotId);
        item->Texture = nullptr;
    }
}

} // namespace korveld
