// libFuzzer target for bundle lists and hashed bundle names ("<name>_<hash>", one per line). Each line splits the
// same way everywhere it is read, its hash prints back to itself, and the cache answers it without reading or
// writing outside its folder. Seeds: tests/engine/assets/corpus/bundlenames/.

#include "engine/assets/BundleCache.h"
#include "engine/assets/Hash128.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/ResourceService.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace korveld::engine;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    // A cache folder that never exists: nothing may be created or read through a name.
    static BundleCache cache(std::filesystem::temp_directory_path() / "korveld-fuzz-no-cache" / "bundles");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(text.substr(start, end - start));
        start = end + 1;

        const BundleFileName parts = BundleFileName::Parse(line);
        Require(korveld::ResourceService::GetHashPart(line) == parts.hash);
        Require(!parts.hasHash || (line.size() > parts.name.size() && line[parts.name.size()] == '_'));
        if (auto hash = Hash128::FromHex(line))
            Require(Hash128::FromHex(hash->ToHex()) == hash);
        (void)korveld::ResourceService::GetBundleNameFromPath(line);
        Require(!cache.Contains(line));
        Require(!cache.Load(line));
        (void)cache.Store(line, std::span<const std::uint8_t>(data, size));
    }
    Require(!std::filesystem::exists(cache.Root()));
    return 0;
}
