#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace korveld::server
{

/// The bundle host: files of the build's bundle folder, asked for by their hashed name ("<name>_<32 hex digits>").
/// Nothing else of the folder, and nothing outside it, is ever served.
class ContentHost
{
public:
    static bool IsBundleName(std::string_view name);
    /// The file of a bundle name in `folder`; none for any other name or a missing file.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& folder, std::string_view name);
};

} // namespace korveld::server
