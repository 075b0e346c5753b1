#pragma once

#include "engine/assets/AssetCodecs.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/SceneArchive.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Scene;
} // namespace korveld::engine

namespace korveld::content
{

/// Collects the scenes, templates and assets of one bundle and writes it as "<name>_<hash>".
/// Assets met while writing scenes are stored once each, under paths made from their names, so the same
/// sources always produce the same archive bytes.
class BundleBuilder final : public engine::IAssetSink
{
public:
    explicit BundleBuilder(std::string name);

    void AddScene(const engine::Scene& scene);
    void AddTemplate(const std::string& name, const engine::GameObject& root);
    void AddText(const std::string& name, const std::string& text);
    void AddHeightfield(const std::string& name, const engine::HeightfieldAsset& field);
    /// Stores a material that no scene refers to under a manifest name; answers its path in the bundle.
    std::string AddMaterial(const std::string& name, const std::shared_ptr<engine::Material>& material);

    std::string StoreAsset(engine::AssetKind kind, const std::shared_ptr<void>& asset) override;

    /// Writes the bundle into `folder`; answers the full file name.
    engine::Result<std::string> Write(const std::filesystem::path& folder);

private:
    std::string UniquePath(const std::string& folder, const std::string& base, const std::string& extension);

    std::string mName;
    engine::BundleArchive mArchive;
    std::vector<std::string> mScenes;
    std::map<std::string, std::string> mAssetNames;
    std::map<const void*, std::string> mStored;
    std::vector<std::shared_ptr<void>> mHeld;
};

} // namespace korveld::content
