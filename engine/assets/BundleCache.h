#pragma once

#include "engine/assets/Hash128.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// A bundle file name split into its parts: "<name>_<hash>".
struct BundleFileName
{
    std::string name; ///< the short name (may itself contain "_")
    Hash128 hash;     ///< zero when the file name has no "_"
    bool hasHash = false;

    /// Splits at the last "_"; a last piece that is not hex leaves hasHash false.
    static BundleFileName Parse(std::string_view fullName);
};

/// The cache of downloaded bundles, one file per bundle name and content hash:
/// <root>/<name>/<hash>. Nothing enters the cache unless its bytes hash to the hash in its name,
/// so a damaged or substituted download is never used.
class BundleCache
{
public:
    explicit BundleCache(std::filesystem::path root);

    /// Verifies the bytes against the hash in fullName and stores them atomically.
    /// Fails when the name carries no hash, the hash differs, or the file cannot be written.
    Result<std::filesystem::path> Store(std::string_view fullName, std::span<const uint8_t> bytes);
    /// The cached bytes of fullName, verified again on read; a damaged file is deleted and none answered.
    std::optional<std::vector<uint8_t>> Load(std::string_view fullName);
    bool Contains(std::string_view fullName) const;
    /// Removes every cached version of the bundle except the one with the given hash, and the temporary files of
    /// interrupted stores (not those of a store in progress). Deletes stay inside the cache: links are removed
    /// themselves, never followed, and a link in place of the bundle's folder is removed as such.
    bool ClearOtherVersions(std::string_view name, const Hash128& keep);
    /// Removes every cached bundle (links inside are removed, not followed).
    bool ClearAll();

    /// Largest bundle file read (512 MiB).
    static constexpr size_t MAX_BUNDLE_SIZE = 512u << 20;

    const std::filesystem::path& Root() const { return mRoot; }

private:
    std::filesystem::path PathOf(const BundleFileName& parts) const;
    /// True when the bundle's folder is a real folder or missing (never a link).
    bool IsUsableFolder(const std::string& name) const;
    std::filesystem::path mRoot;
};

} // namespace korveld::engine
