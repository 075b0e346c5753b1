#pragma once

#include "engine/assets/AssetCodecs.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/SceneArchive.h"
#include "engine/async/AsyncOperation.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korveld::engine
{

class GameObject;
class Scene;

/// A loaded asset bundle: one zip archive named "<name>_<hash>" with a manifest, scene and template files,
/// meshes, materials, textures, heightfields and text assets.
///
/// Layout inside the archive:
///   manifest.json        { "format": 1, "name": ..., "scenes": [names], "assets": { name: path } }
///   scenes/<name>.json   scene files (SceneFile)
///   templates/<name>.json object trees copied with Instantiate
///   meshes/*.mesh, materials/*.json, textures/*.png, heightfields/*.hf, text/*
///
/// Assets are decoded on first use and shared; Unload(true) drops them and the bundle's templates.
class AssetBundle : public IAssetSource
{
public:
    static constexpr int FORMAT = 1;

    ~AssetBundle() override;

    /// Opens a bundle from its bytes. When `fullName` carries a content hash ("<name>_<hash>") the bytes must hash
    /// to it; otherwise the bundle is refused.
    static Result<std::shared_ptr<AssetBundle>> LoadFromMemory(const std::string& fullName,
                                                               std::span<const uint8_t> bytes);
    /// Reads a bundle file; its file name is the full bundle name.
    static Result<std::shared_ptr<AssetBundle>> LoadFromFile(const std::filesystem::path& path);

    /// Starts reading a bundle file; the operation completes on the main thread in a later frame with the bundle
    /// or the error (as LoadFromFile answers it). Progress is 0 until done.
    static AsyncOperation<Result<std::shared_ptr<AssetBundle>>> LoadFromFileAsync(const std::filesystem::path& path,
                                                                                 Scheduler& scheduler);

    /// Every bundle currently open, in load order.
    static std::vector<AssetBundle*> AllLoaded();
    /// The open bundle that lists scene `name`, latest first, or nullptr.
    static AssetBundle* FindSceneBundle(const std::string& sceneName);

    const std::string& GetName() const { return mName; }
    const std::string& GetFullName() const { return mFullName; }
    const std::vector<std::string>& GetAllScenePaths() const { return mScenes; }
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& assetName) const;

    /// Assets by manifest name or by path inside the archive; nullptr when missing or damaged (logged).
    std::shared_ptr<Mesh> LoadMesh(const std::string& name);
    std::shared_ptr<Material> LoadMaterial(const std::string& name);
    std::shared_ptr<Texture2D> LoadTexture(const std::string& name);
    std::shared_ptr<TextAsset> LoadText(const std::string& name);
    std::shared_ptr<HeightfieldAsset> LoadHeightfield(const std::string& name);
    /// The root of a template tree (kept in a scene that is not loaded, so it never runs), or nullptr.
    GameObject* LoadTemplate(const std::string& name);

    /// Reads scene `name` into a new scene that is not loaded yet.
    Result<std::unique_ptr<Scene>> ReadScene(const std::string& name);

    /// Closes the bundle. With unloadAllLoadedObjects, decoded assets and templates are dropped too (users holding
    /// shared assets keep their copies alive).
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return mUnloaded; }

    std::shared_ptr<void> LoadAsset(AssetKind kind, const std::string& path) override;

private:
    AssetBundle() = default;
    std::string ResolvePath(const std::string& name) const;
    const std::vector<uint8_t>* Entry(const std::string& path) const;

    std::string mName;
    std::string mFullName;
    BundleArchive mArchive;
    std::vector<std::string> mScenes;
    std::map<std::string, std::string> mAssetPaths;
    std::map<std::string, std::shared_ptr<void>> mDecoded;
    std::unique_ptr<Scene> mTemplates;
    std::map<std::string, GameObject*> mTemplateRoots;
    bool mUnloaded = false;
};

} // namespace korveld::engine
