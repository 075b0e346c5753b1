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

Result<fs::path> BundleCache::Store(std::string_view fullName, std::span<const uint8_t> bytes)
{
    BundleFileName parts = BundleFileName::Parse(fullName);
    if (!parts.hasHash || !IsSafeName(parts.name))
        return Result<fs::path>::Fail("bundle name has no content hash: " + std::string(fullName));
    if (Hash128::Of(bytes) != parts.hash)
        return Result<fs::path>::Fail("bundle content does not match its hash: " + std::string(fullName));
    fs::path path = PathOf(parts);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return Result<fs::path>::Fail("cannot create cache folder " + path.parent_path().string() + ": " + ec.message());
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
    std::error_code ec;
    if (!fs::exists(path, ec))
        return std::nullopt;
    auto contents = AtomicFile::Read(path, MAX_BUNDLE_SIZE);
    if (!contents || !contents.Value().exists)
        return std::nullopt;
    const std::string& text = contents.Value().bytes;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (Hash128::Of(bytes) != parts.hash)
    {
        Log::Warning("removing damaged cached bundle " + std::string(fullName));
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
    std::error_code ec;
    return fs::exists(PathOf(parts), ec);
}

bool BundleCache::ClearOtherVersions(std::string_view name, const Hash128& keep)
{
    if (!IsSafeName(name))
        return false;
    fs::path folder = mRoot / std::string(name);
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return true;
    bool ok = true;
    std::string kept = keep.ToHex();
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        if (entry.path().filename().string() != kept)
        {
            std::error_code removeError;
            fs::remove_all(entry.path(), removeError);
            ok = ok && !removeError;
        }
    }
    return ok && !ec;
}

bool BundleCache::ClearAll()
{
    std::error_code ec;
    if (!fs::exists(mRoot, ec))
        return true;
    fs::remove_all(mRoot, ec);
    return !ec;
}

} // namespace korveld::engine
