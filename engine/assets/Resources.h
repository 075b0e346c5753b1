#pragma once

#include "engine/async/AsyncOperation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>
#include <memory>
#include <string>

namespace korveld::engine
{

class Scheduler;
class TextAsset;
class Texture2D;

/// Built-in resources: files shipped with the application under its built-in resources folder, looked up by
/// path without extension ("bundlelist" → <root>/bundlelist.txt, "icons/star" → <root>/icons/star.png).
/// Paths are relative and never leave the folder.
class Resources
{
public:
    /// The folder of the built-in resources (the content builder writes it).
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    /// A text resource (".txt", ".json" or no extension), or nullptr.
    static std::shared_ptr<TextAsset> LoadText(const std::string& path);
    /// A picture resource (".png"), or nullptr.
    static std::shared_ptr<Texture2D> LoadTexture(const std::string& path);
    /// The bytes of a binary resource (".ttf" font or ".bin"), or nullopt when there is none.
    static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& path);
    /// True when some resource exists at the path.
    static bool Exists(const std::string& path);

    /// The sweep of unused assets: completes in the next frame.
    static AsyncOperation<void> UnloadUnusedAssets(Scheduler& scheduler);

private:
    static std::filesystem::path Resolve(const std::string& path, const char* const* extensions);
};

/// Folders of the installed content: bundles shipped with the application ("streaming assets") and the
/// built-in resources. Set at start-up from the installation; tests point them at their own folders.
class ContentPaths
{
public:
    static void SetStreamingAssets(std::filesystem::path folder);
    static const std::filesystem::path& StreamingAssets();
};

} // namespace korveld::engine
