#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <string>

namespace korveld::server
{

/// The Lua sources of the game's server modules, read once at start from one folder: every "<name>.lua" whose
/// name is lower-case letters, digits and "_". Every worker's Lua state compiles the same texts.
class ModuleSources
{
public:
    /// Largest module file read.
    static constexpr std::size_t MAX_MODULE_BYTES = 1024 * 1024;

    static engine::Result<ModuleSources> LoadFolder(const std::filesystem::path& folder);
    /// Sources given directly (tests).
    static ModuleSources FromTexts(std::map<std::string, std::string> modules);

    /// Module name (without ".lua") to source text, in name order.
    const std::map<std::string, std::string>& Modules() const { return mModules; }
    static bool IsValidName(const std::string& name);

private:
    std::map<std::string, std::string> mModules;
};

} // namespace korveld::server
