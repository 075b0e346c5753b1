#pragma once

#include "engine/scene/Component.h"
#include "game/model/IAdController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

/// The advert pictures a scene brings along, by slot id: what the boards show until the online advert controller
/// serves them. Scene data.
class LocalAdImages : public engine::Component
{
public:
    KV_COMPONENT_CLONE(LocalAdImages)

    /// Parallel lists: slot id i shows picture i.
    std::vector<std::int32_t> SlotIds;
    std::vector<std::shared_ptr<engine::Texture2D>> Images;

    /// The picture of a slot, or null.
    std::shared_ptr<engine::Texture2D> ImageFor(std::int32_t slotId) const;
};

/// An advert controller that serves the pictures of a LocalAdImages component, the same for every course,
/// competition, area and country. It caches the generated textures; a slot counts as changed until it was first
/// prepared.
class LocalAdController final : public IAdController
{
public:
    /// `images` may be null (every slot empty); not owned, must outlive the controller.
    explicit LocalAdController(const LocalAdImages* images) : mImages(images) {}

    void Init(IBackendService* /*backendService*/, StateService* /*stateService*/) override {}
    void OnConfigStateChanged() override {}

    bool CacheGeneratedTextures() override { return true; }
    engine::Task<bool> CheckForChangedTextures(std::vector<std::int32_t> slotIds, std::string trackId,
                                               std::string challengeId, std::int32_t areaId,
                                               std::string countryCode) override;
    engine::Task<void> PrepareTextures(std::vector<std::int32_t> slotIds, std::string trackId, std::string challengeId,
                                       std::int32_t areaId, std::string countryCode) override;
    engine::Texture2D* GetAdSourceImageForSlotId(std::int32_t slotId) override;
    void ReleaseTextureSourceImages(const std::vector<std::int32_t>& slotIds) override;

    /// Slots whose pictures are loaded now.
    const std::map<std::int32_t, std::shared_ptr<engine::Texture2D>>& Loaded() const { return mLoaded; }

private:
    const LocalAdImages* mImages;
    std::set<std::int32_t> mPrepared;
    std::map<std::int32_t, std::shared_ptr<engine::Texture2D>> mLoaded;
};

} // namespace korveld
