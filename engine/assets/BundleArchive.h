#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace korveld::engine
{

/// The file container of an asset bundle: a zip archive of named entries.
/// Writing is deterministic (entries in name order, fixed time stamps, fixed compression), so the
/// same entries always give the same bytes and therefore the same content hash.
class BundleArchive
{
public:
    /// Largest uncompressed entry accepted when reading (256 MiB: a heightfield of the largest resolution).
    static constexpr uint64_t MAX_ENTRY_SIZE = 256ull << 20;
    /// Largest sum of uncompressed entries accepted when reading (512 MiB, the largest bundle file), so a small
    /// archive announcing huge entries is refused before anything is inflated.
    static constexpr uint64_t MAX_TOTAL_SIZE = 512ull << 20;
    /// Most entries accepted when reading; fewer when the archive is too small to hold them (each entry takes at
    /// least MIN_ENTRY_BYTES of directory and header).
    static constexpr uint64_t MAX_ENTRIES = 100000;
    static constexpr uint64_t MIN_ENTRY_BYTES = 46 + 30;

    /// Adds or replaces an entry.
    void Put(const std::string& path, std::vector<uint8_t> data);
    void PutText(const std::string& path, std::string_view text);
    bool Has(const std::string& path) const;
    /// The entry's bytes, or nullptr when there is none.
    const std::vector<uint8_t>* Get(const std::string& path) const;
    /// Entries by name, in name order.
    const std::map<std::string, std::vector<uint8_t>>& Entries() const { return mEntries; }

    /// The zip bytes of this archive.
    Result<std::vector<uint8_t>> Write() const;
    /// Reads zip bytes; a damaged archive, an entry over MAX_ENTRY_SIZE, entries over MAX_TOTAL_SIZE together or
    /// more entries than the bytes can hold answer an error.
    static Result<BundleArchive> Read(std::span<const uint8_t> zipBytes);

private:
    std::map<std::string, std::vector<uint8_t>> mEntries;
};

} // namespace korveld::engine
