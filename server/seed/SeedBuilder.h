#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace korveld::server
{

/// The seed of a new installation, put together from content/ (the ski-area catalogue, the sample courses,
/// content/server/seed.json and items.json) and the golden replays of the headless race.
struct SeedDocument
{
    /// The payload of the "bo_seed" RPC.
    nlohmann::json Game;
    /// The news items ({"items": [...]}) and the names of the images the pages serve ({"news": [...],
    /// "ads": [...]}), kept as the server's own storage objects.
    nlohmann::json News;
    nlohmann::json Images;
    /// The two seed accounts as seed.json names them.
    nlohmann::json Trainer;
    nlohmann::json Guest;
};

class SeedBuilder
{
public:
    /// Reads the seed sources below `sourceFolder` (the repository root). `trainerId` becomes the creator of the
    /// sample courses and competitions and the owner of the trainer runs; dates count from `nowMs`.
    static engine::Result<SeedDocument> Build(const std::filesystem::path& sourceFolder, const std::string& trainerId,
                                              std::int64_t nowMs);
    /// Only seed.json's two accounts (needed before the accounts exist).
    static engine::Result<nlohmann::json> ReadSeedFile(const std::filesystem::path& sourceFolder);
};

} // namespace korveld::server
