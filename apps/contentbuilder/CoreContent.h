#pragma once

#include "engine/core/Result.h"
#include "game/model/PlayerItem.h"
#include "game/model/StoreDB.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korveld::content
{

/// Builds the application core's content from the sources in `source` (content/core): the menu bundle "menu"
/// (menu manager, ski-area catalogue, server list, audio service, help catalogue), the 3D menu bundle "menu3d",
/// the first scene "Startup" as a built-in scene (builtin/scenes/Startup.json: resource service with its bundle
/// lists, phrase table, start-up component) and the help texts (builtin/help/). The full names of the bundles
/// written are appended to `bundleNames`.
engine::Result<void> BuildCoreContent(const std::filesystem::path& source, const std::filesystem::path& bundles,
                                      const std::filesystem::path& builtin, std::vector<std::string>& bundleNames);

/// The shop's catalogue from its source `file` (content/core/store.json); every entry must grant an item of `items`.
/// Fails naming the file and the first mistake.
engine::Result<std::vector<StoreItem>> ReadStoreCatalogue(const std::filesystem::path& file,
                                                          const std::vector<PlayerItem>& items);

} // namespace korveld::content
