#include "engine/assets/BundleCache.h"

#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"


namespace korveld::engine
{

namespace fs = std::filesystem;

namespace
{
// Bundle names become folder names: only plain name characters are accepted.
bool IsSafeName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
    {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

/// What stands at `path`, links not followed.
fs::file_type KindOf(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}
} // namespace

BundleFileName BundleFileName::Parse(std::string_view fullName)
{
    BundleFileName parts;
    size_t cut = fullName.rfind('_');
    if (cut == std::string_view::npos)
    {
        parts.name = std::string(fullName);
        return parts;
    }
    parts.name = std::string(fullName.substr(0, cut));
    std::string_view hex = fullName.substr(cut + 1);
    if (auto hash = Hash128::FromHex(hex); hash && !hex.empty())
    {
        parts.hash = *hash;
        parts.hasHash = true;
    }
    return parts;
}

BundleCache::BundleCache(fs::path root) : mRoot(std::move(root)) {}

fs::path BundleCache::PathOf(const BundleFileName& parts) const
{
    return mRoot / parts.name / parts.hash.ToHex();
}

bool BundleCache::IsUsableFolder(const std::string& name) const
{
    // A link in place of a per-bundle folder would lead reads, writes and deletes out of the cache.
    const fs::file_type kind = KindOf(mRoot / name);
    return kind == fs::file_type::directory || kind == fs::file_type::not_found;
}

Result<fs::path> BundleCache::Store(std::string_view fullName, std::span<const uint8_t> bytes)
{
    BundleFileName parts = BundleFileName::Parse(fullName);
    if (!parts.hasHash || !IsSafeName(parts.name))
        return Result<fs::path>::Fail("bundle name has no content hash: " + std::string(fullName));
    if (Hash128::Of(bytes) != parts.hash)
        return Result<fs::path>::Fail("bundle content does not match its hash: " + std::string(fullName));
    fs::path path = PathOf(parts);
    if (!IsUsableFolder(parts.name))
        return Result<fs::path>::Fail("cache folder " + path.parent_path().string() + " is not a folder; not used");
    if (auto created = AtomicFile::CreateFolders(path.parent_path()); !created)
        return Result<fs::path>::Fail(created.Error());
    auto written = AtomicFile::Write(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
    if (!written)
        return Result<fs::path>::Fail(written.Error());
    return Result<fs::path>::Ok(path);
}

std::optional<std::vector<uint8_t>> BundleCache::Load(std::string_view fullName)
{
    BundleFileName parts = BundleFileName::Parse(fullName);
    if (!parts.hasHash || !IsSafeName(parts.name))
        return std::nullopt;
    fs::path path = PathOf(parts);
    if (!IsUsableFolder(parts.name) || KindOf(path) != fs::file_type::regular)
        return std::nullopt;
    auto contents = AtomicFile::Read(path, MAX_BUNDLE_SIZE);
    if (!contents || !contents.Value().exists)
        return std::nullopt;
    const std::string& text = contents.Value().bytes;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (Hash128::Of(bytes) != parts.hash)
    {
        Log::Warning("removing damaged cached bundle " + std::string(fullName));
        std::error_code ec;
        fs::remove(path, ec);
        return std::nullopt;
    }
    return bytes;
}

bool BundleCache::Contains(std::string_view fullName) const
{
    BundleFileName parts = BundleFileName::Parse(fullName);
    if (!parts.hasHash || !IsSafeName(parts.name))
        return false;
    return IsUsableFolder(parts.name) && KindOf(PathOf(parts)) == fs::file_type::regular;
}

bool BundleCache::ClearOtherVersions(std::string_view name, const Hash128& keep)
{
    if (!IsSafeName(name))
        return false;
    const fs::path folder = mRoot / std::string(name);
    std::error_code ec;
    switch (KindOf(folder))
    {
    case fs::file_type::not_found:
        return true;
    case fs::file_type::directory:
        break;
    default:
        // A link (or anything else) where the bundle's folder belongs: the entry itself goes, never what it
        // points to.
        Log::Warning("bundle cache: " + folder.string() + " is not a folder; removed");
        return fs::remove(folder, ec) && !ec;
    }
    bool ok = true;
    const std::string kept = keep.ToHex();
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        const std::string file = entry.path().filename().string();
        pid_t writer = 0;
        if (AtomicFile::IsTemporaryName(file, writer))
            continue; // a store in progress (or an interrupted one, removed below)
        if (file == kept && KindOf(entry.path()) == fs::file_type::regular)
            continue;
        // remove_all never follows links: a link is removed itself, and a folder's links go with it unfollowed.
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        ok = ok && !removeError;
    }
    AtomicFile::RemoveStaleTemporariesIn(folder);
    return ok && !ec;
}

bool BundleCache::ClearAll()
{
    std::error_code ec;
    if (KindOf(mRoot) == fs::file_type::not_found)
        return true;
    // remove_all does not follow links, the root's own included: a linked root loses the link only.
    fs::remove_all(mRoot, ec);
    return !ec;
}

} // namespace korveld::engine
