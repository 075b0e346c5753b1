#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korveld::content
{

/// What BuildContent wrote: the full bundle file names, in build order.
struct BuiltContent
{
    std::vector<std::string> bundles;
};

/// Builds every bundle and the built-in resources from `source` into `out` (see main.cpp). Stale bundle files
/// of earlier builds are removed so the folder holds exactly what the lists name.
engine::Result<BuiltContent> BuildContent(const std::filesystem::path& source, const std::filesystem::path& out);

} // namespace korveld::content
