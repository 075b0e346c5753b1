#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The 32 layer names and mask helpers. A mask has bit n set for layer n. Names are project data: the engine names
/// layers 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water" and 5 "UI"; content names the others.
class LayerMask
{
public:
    static constexpr std::uint32_t EVERYTHING = 0xffffffffu;
    static constexpr std::uint32_t NOTHING = 0u;
    static constexpr int IGNORE_RAYCAST_LAYER = 2;

    /// Layer number of `name`, -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    /// Name of layer 0..31; empty for an unnamed layer or one out of range.
    static std::string LayerToName(int layer);
    /// Names layer 0..31 (an empty name clears it); out of range is refused (logged).
    static void SetLayerName(int layer, std::string name);
    /// Mask with the bits of every named layer; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    /// Bit of one layer; 0 for a layer out of range.
    static constexpr std::uint32_t Bit(int layer)
    {
        return (layer >= 0 && layer < 32) ? (1u << static_cast<unsigned>(layer)) : 0u;
    }
    /// True when `layer` is in `mask`.
    static constexpr bool Contains(std::uint32_t mask, int layer) { return (mask & Bit(layer)) != 0u; }
    /// Back to the engine's default names (test fixtures).
    static void Reset();
};

} // namespace korveld::engine
