#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

/// Advert textures already fetched, by board slot.
class AdTextureData
{
public:
    class AdTextureItem
    {
    public:
        AdTextureItem(std::int32_t id, std::string name, std::shared_ptr<engine::Texture2D> texture)
            : Id(id), Name(std::move(name)), Texture(std::move(texture))
        {
        }

        /// The slot.
        std::int32_t Id = 0;
        /// Address of the picture the texture was fetched from.
        std::string Name;
        /// The downloaded texture, or null while it is fetched.
        std::shared_ptr<engine::Texture2D> Texture;
    };

    /// The first item of that slot, or null.
    AdTextureItem* GetItem(std::int32_t id)
    {
        for (AdTextureItem& item : Items)
        {
            if (item.Id == id)
            {
                return &item;
            }
        }
        return nullptr;
    }

    std::vector<AdTextureItem> Items;
};

} // namespace korveld
