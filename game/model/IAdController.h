#pragma once

#include "engine/async/Task.h"
#include "game/model/IController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

/// The advert-texture controller as the advert boards use it: resolves and loads the picture of each board slot
/// for a course, competition, area and country.
class IAdController : public IController
{
public:
    /// True when the application constant "CacheGeneratedTextures" is "1".
    virtual bool CacheGeneratedTextures() = 0;
    /// Resolves each slot's picture address and records it in the game state's advert texture list; true when a
    /// slot was new or its address changed.
    virtual engine::Task<bool> CheckForChangedTextures(std::vector<std::int32_t> slotIds, std::string trackId,
                                                       std::string challengeId, std::int32_t areaId,
                                                       std::string countryCode) = 0;
    /// Loads the picture of each slot recorded in the advert texture list into that entry.
    virtual engine::Task<void> PrepareTextures(std::vector<std::int32_t> slotIds, std::string trackId,
                                               std::string challengeId, std::int32_t areaId,
                                               std::string countryCode) = 0;
    /// The loaded picture of the slot, or null (not owned).
    virtual engine::Texture2D* GetAdSourceImageForSlotId(std::int32_t slotId) = 0;
    /// Unloads the loaded pictures of these slots and forgets them.
    virtual void ReleaseTextureSourceImages(const std::vector<std::int32_t>& slotIds) = 0;
};

} // namespace korveld
