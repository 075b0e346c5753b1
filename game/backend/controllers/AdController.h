#pragma once

#include "game/backend/controllers/ImageCache.h"
#include "game/backend/controllers/OnlineEnvironment.h"
#include "game/model/IAdController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class StateService;

/// The source images of the advert boards: per slot, the address of the most specific matching placement
/// (scene defaults plus the server's "adplacements"), loaded from the built-in resources, from the image cache,
/// or by download (5 s), which fills the cache; released again once the board's composite is rendered.
///
/// The slots' chosen sources live in the game state's advert textures; textures exist only between
/// PrepareTextures and ReleaseTextureSourceImages. A built-in image holds one resource reference from its load to
/// its release, exactly once, even when a slot is prepared twice in a row.
class AdController final : public IAdController
{
public:
    /// Largest advert image downloaded.
    static constexpr std::size_t MAX_IMAGE_BYTES = ImageCache::MAX_IMAGE_BYTES;

    explicit AdController(OnlineEnvironment environment = {});
    ~AdController() override;

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    /// Waits one frame; the placements arrive with the application configuration.
    engine::Task<void> UpdateAdPlacementDb();
    engine::Texture2D* GetAdSourceImageForSlotId(std::int32_t slotId) override;
    engine::Task<bool> CheckForChangedTextures(std::vector<std::int32_t> slotIds, std::string trackId,
                                               std::string challengeId, std::int32_t areaId,
                                               std::string countryCode) override;
    engine::Task<void> PrepareTextures(std::vector<std::int32_t> slotIds, std::string trackId, std::string challengeId,
                                       std::int32_t areaId, std::string countryCode) override;
    void ReleaseTextureSourceImages(const std::vector<std::int32_t>& slotIds) override;
    bool CacheGeneratedTextures() override;

    const ImageCache& Cache() const { return mCache; }

private:
    /// The image of a source: a built-in resource, or the cached or downloaded picture of an "http" address.
    engine::Task<std::shared_ptr<engine::Texture2D>> LoadSource(std::int32_t slotId, std::string source);
    engine::Task<std::shared_ptr<engine::Texture2D>> LoadRemote(std::string address);
    /// Gives back the built-in resource a slot holds, if any.
    void ReleaseHeld(std::int32_t slotId);
    StateService* State() const;

    OnlineEnvironment mEnv;
    ImageCache mCache;
    StateService* mState = nullptr;
    /// Built-in resource held per slot (one reference each).
    std::map<std::int32_t, std::string> mHeldResources;
};

} // namespace korveld
