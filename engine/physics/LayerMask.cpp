/*
 * Keeps one process-wide table of 32 layer names and translates between names, numbers and masks.
 * Renaming or resetting layers affects later lookups, while masks already built keep their bits.
 */
#include "engine/physics/LayerMask.h"

#include <array>

#include "engine/core/Log.h"

namespace korveld::engine
{
namespace
{

std::array<std::string, 32> DefaultNames()
{
    std::array<std::string, 32> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

std::array<std::string, 32>& Names()
{
    static std::array<std::string, 32> names = DefaultNames();
    return names;
}

} // namespace

int LayerMask::NameToLayer(std::string_view name)
{
    // Unnamed slots hold empty strings, so without this check an empty name would match the first
    // of them, layer 3 by default.
    if (name.empty())
    {
        return -1;
    }
    const auto& names = Names();
    for (int i = 0; i < 32; ++i)
    {
        // When two layers share a name, the lowest number wins.
        if (names[static_cast<std::size_t>(i)] == name)
        {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer)
{
    if (layer < 0 || layer >= 32)
    {
        return {};
    }
    return Names()[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name)
{
    KV_GUARD_VOID(layer >= 0 && layer < 32, "layer number out of range: " + std::to_string(layer));
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names)
{
    std::uint32_t mask = 0;
    for (std::string_view n : names)
    {
        // An unknown name yields -1, whose Bit is 0; "Water" and "UI" yield 16 | 32 = 48.
        mask |= Bit(NameToLayer(n));
    }
    return mask;
}

void LayerMask::Reset()
{
    Names() = DefaultNames();
}

} // namespace korveld::engine
