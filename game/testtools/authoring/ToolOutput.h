#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korveld
{

namespace engine
{
class Texture2D;
}

/// Where the authoring tools write their files: a path given to a tool is relative to its output folder and never
/// leaves it.
class ToolOutput
{
public:
    /// `folder` / `relative`, or a failure naming the path when `folder` is empty or `relative` is empty, absolute
    /// (a leading '/' or '\\', a drive or root name) or holds a ".." segment ('/' and '\\' both separate segments).
    static engine::Result<std::filesystem::path> Resolve(const std::filesystem::path& folder,
                                                         const std::string& relative);
    /// Writes `bytes` to `path`, replacing any file of that name, creating the folders on the way; a failure names
    /// the path.
    static engine::Result<void> Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
    /// The PNG encoding of `texture` written to Resolve(folder, relative); answers the path written, or a failure
    /// naming what was refused.
    static engine::Result<std::filesystem::path> SavePng(const std::filesystem::path& folder,
                                                         const std::string& relative,
                                                         const engine::Texture2D& texture);
};

} // namespace korveld
