#pragma once

#include "engine/core/Result.h"
#include "game/model/PlayerItem.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
}

namespace korveld::content
{

/// The icons of the outfit items, one 256 x 256 PNG per item in `builtin` under the item's icon name (where the
/// game's item catalogue looks icons up): our own skier model dressed in each item in turn, framed by a camera per
/// outfit part and captured off screen (Mesa's software OpenGL) by the item icon capture tool. `materials` holds
/// each outfit item's material by item id. Without an OpenGL context the icons are left out with a log line (the
/// screens then show their placeholder); a refused output path or a failed write fails the build.
engine::Result<void> BuildItemIcons(const std::vector<PlayerItem>& items,
                                    const std::map<std::int32_t, std::shared_ptr<engine::Material>>& materials,
                                    const std::filesystem::path& builtin);

} // namespace korveld::content
