/*
 * Finds built-in resources on disk and loads them as text, pictures or raw bytes. Each load passes
 * its list of extensions to Resolve, which answers the first existing file under the root or an
 * empty path, and the file is then read whole up to one size cap. The root and the streaming
 * folder are process-wide values without a lock, so they are set before the first load. With no
 * root set, each lookup finds nothing.
 */
#include "engine/assets/Resources.h"

#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Texture2D.h"

namespace korveld::engine
{

namespace fs = std::filesystem;

namespace
{
// A function-local static is built on first use, so this works even when called from another
// static's initializer.
fs::path& RootPath()
{
    static fs::path root;
    return root;
}

fs::path& StreamingPath()
{
    static fs::path path;
    return path;
}

// 64 * 1,048,576 = 67,108,864 bytes.
constexpr size_t MAX_RESOURCE_SIZE = 64u << 20;
// Tried in order up to the nullptr. The empty entry takes the path as given, so "lists/menu.json"
// is tried as menu.json.txt, menu.json.json and then menu.json.
const char* const TEXT_EXTENSIONS[] = {".txt", ".json", "", nullptr};
const char* const PICTURE_EXTENSIONS[] = {".png", nullptr};
const char* const BINARY_EXTENSIONS[] = {".ttf", ".bin", nullptr};

// Compares whole path parts: "a/../b" is refused although it would stay inside the root, while
// "a..b" is an ordinary name.
bool IsSafeRelative(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (const auto& part : fs::path(path))
    {
        if (part == "..")
            return false;
    }
    return true;
}
} // namespace

void Resources::SetRoot(fs::path root)
{
    RootPath() = std::move(root);
}

const fs::path& Resources::Root()
{
    return RootPath();
}

fs::path Resources::Resolve(const std::string& path, const char* const* extensions)
{
    if (!IsSafeRelative(path) || RootPath().empty())
        return {};
    for (const char* const* ext = extensions; *ext != nullptr; ++ext)
    {
        // The extension is appended, not replaced: "v1.2" becomes "v1.2.png".
        fs::path candidate = RootPath() / (path + *ext);
        // With the error code, a failed file check counts as "no such file" instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path)
{
    fs::path file = Resolve(path, TEXT_EXTENSIONS);
    if (file.empty())
        return nullptr;
    auto contents = AtomicFile::Read(file, MAX_RESOURCE_SIZE);
    if (!contents || !contents.Value().exists)
    {
        Log::Warning("cannot read built-in resource " + path);
        return nullptr;
    }
    // The asset is named by the last path part ("lists/menu" gives "menu"); textures take the
    // whole path.
    return std::make_shared<TextAsset>(fs::path(path).filename().string(), std::move(contents.Value().bytes));
}

std::shared_ptr<Texture2D> Resources::LoadTexture(const std::string& path)
{
    fs::path file = Resolve(path, PICTURE_EXTENSIONS);
    if (file.empty())
        return nullptr;
    auto contents = AtomicFile::Read(file, MAX_RESOURCE_SIZE);
    if (!contents || !contents.Value().exists)
        return nullptr;
    const std::string& bytes = contents.Value().bytes;
    auto texture = std::make_shared<Texture2D>(2, 2);
    auto loaded =
        texture->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!loaded)
    {
        Log::Warning("built-in picture " + path + " is damaged: " + loaded.Error());
        return nullptr;
    }
    texture->SetName(path);
    return texture;
}

// An empty file gives an empty vector; nullopt is kept for a missing or unreadable one.
std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& path)
{
    fs::path file = Resolve(path, BINARY_EXTENSIONS);
    if (file.empty())
        return std::nullopt;
    auto contents = AtomicFile::Read(file, MAX_RESOURCE_SIZE);
    if (!contents || !contents.Value().exists)
    {
        Log::Warning("cannot read built-in resource " + path);
        return std::nullopt;
    }
    const std::string& bytes = contents.Value().bytes;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Only looks for a file and does not open it, so a damaged picture still exists. True does not
// tell which of the loads will find it.
bool Resources::Exists(const std::string& path)
{
    return !Resolve(path, TEXT_EXTENSIONS).empty() || !Resolve(path, PICTURE_EXTENSIONS).empty() ||
           !Resolve(path, BINARY_EXTENSIONS).empty();
}

// The callback holds its own copy of the operation because it may run after this function has
// returned; mutable lets it call Complete on that copy.
AsyncOperation<void> Resources::UnloadUnusedAssets(Scheduler& scheduler)
{
    AsyncOperation<void> operation;
    // Shared assets are freed as soon as their last user lets go; the sweep only has to let a frame pass.
    scheduler.Post([operation]() mutable { operation.Complete(); });
    return operation;
}

void ContentPaths::SetStreamingAssets(fs::path folder)
{
    StreamingPath() = std::move(folder);
}

const fs::path& ContentPaths::StreamingAssets()
{
    return StreamingPath();
}

} // namespace korveld::engine
