/*
 * Serves advert textures from a fixed slot table through the asynchronous controller interface.
 * PrepareTextures takes a shared reference per slot, GetAdSourceImageForSlotId lends it out as a
 * raw pointer, and ReleaseTextureSourceImages drops it again.
 */
#include "game/world/LocalAdController.h"

#include "engine/render/Texture2D.h"

namespace korveld
{

std::shared_ptr<engine::Texture2D> LocalAdImages::ImageFor(std::int32_t slotId) const
{
    // The shorter list ends the search, so an id without a matching picture yields null; of
    // duplicate ids the first wins.
    for (std::size_t i = 0; i < SlotIds.size() && i < Images.size(); ++i)
    {
        if (SlotIds[i] == slotId)
        {
            return Images[i];
        }
    }
    return nullptr;
}

engine::Task<bool> LocalAdController::CheckForChangedTextures(std::vector<std::int32_t> slotIds, std::string,
                                                              std::string, std::int32_t, std::string)
{
    for (const std::int32_t id : slotIds)
    {
        if (mPrepared.count(id) == 0)
        {
            co_return true;
        }
    }
    co_return false;
}

engine::Task<void> LocalAdController::PrepareTextures(std::vector<std::int32_t> slotIds, std::string, std::string,
                                                      std::int32_t, std::string)
{
    for (const std::int32_t id : slotIds)
    {
        // Recorded even when no picture is found, otherwise an empty slot would be reported as
        // changed on every check.
        mPrepared.insert(id);
        if (mImages != nullptr)
        {
            if (auto image = mImages->ImageFor(id))
            {
                mLoaded[id] = std::move(image);
            }
        }
    }
    co_return;
}

engine::Texture2D* LocalAdController::GetAdSourceImageForSlotId(std::int32_t slotId)
{
    const auto it = mLoaded.find(slotId);
    return it != mLoaded.end() ? it->second.get() : nullptr;
}

void LocalAdController::ReleaseTextureSourceImages(const std::vector<std::int32_t>& slotIds)
{
    for (const std::int32_t id : slotIds)
    {
        // The id stays in mPrepared, so a released slot does not count as changed, yet it answers
        // null until it is prepared again.
        mLoaded.erase(id);
    }
}

} // namespace korveld
