/*
 * Gathers scenes, templates, texts, heightfields and materials in one archive in memory and writes
 * it under a name that carries its content hash. AddScene and AddTemplate pass this object to the
 * scene writer as its asset sink, so assets met on the way arrive through StoreAsset; a material
 * in turn calls StoreAsset for its textures. mStored maps an asset's address to its path, and
 * mAssetNames collects the names that the manifest lists. Write finishes the bundle, so everything
 * has to be added before it.
 */
#include "apps/contentbuilder/BundleBuilder.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Hash128.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/TextAsset.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"

namespace korveld::content
{

using namespace korveld::engine;
using nlohmann::json;

namespace
{
// Works byte by byte: a two-byte UTF-8 letter becomes two underscores, and an empty name becomes
// "asset".
std::string SafeBase(std::string base)
{
    for (char& c : base)
    {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            c = '_';
    }
    return base.empty() ? "asset" : base;
}
} // namespace

BundleBuilder::BundleBuilder(std::string name) : mName(std::move(name)) {}

std::string BundleBuilder::UniquePath(const std::string& folder, const std::string& base, const std::string& extension)
{
    std::string path = folder + "/" + SafeBase(base) + extension;
    for (int n = 2; mArchive.Has(path); ++n)
        path = folder + "/" + SafeBase(base) + "_" + std::to_string(n) + extension;
    return path;
}

void BundleBuilder::AddScene(const Scene& scene)
{
    std::vector<const GameObject*> roots;
    for (size_t i = 0; i < scene.RootCount(); ++i)
        roots.push_back(scene.GetRoot(i));
    json file = SceneFile::Write(scene.GetName(), roots, this);
    mArchive.PutText("scenes/" + scene.GetName() + ".json", file.dump(1));
    mScenes.push_back(scene.GetName());
}

void BundleBuilder::AddTemplate(const std::string& name, const GameObject& root)
{
    json file = SceneFile::Write(name, {&root}, this);
    std::string path = "templates/" + name + ".json";
    mArchive.PutText(path, file.dump(1));
    mAssetNames[name] = path;
}

void BundleBuilder::AddText(const std::string& name, const std::string& text)
{
    std::string path = "text/" + name;
    mArchive.PutText(path, text);
    mAssetNames[name] = path;
}

void BundleBuilder::AddHeightfield(const std::string& name, const HeightfieldAsset& field)
{
    std::string path = "heightfields/" + SafeBase(name) + ".hf";
    mArchive.Put(path, AssetCodecs::EncodeHeightfield(field));
    mAssetNames[name] = path;
}

std::string BundleBuilder::AddMaterial(const std::string& name, const std::shared_ptr<Material>& material)
{
    const std::string path = StoreAsset(AssetKind::Material, std::static_pointer_cast<void>(material));
    mAssetNames[name] = path;
    return path;
}

// The void pointer must come from the very type that the case for `kind` casts to, Texture2D for
// Texture, because the casts are unchecked. A second call with the same object returns the first
// path without encoding it again.
std::string BundleBuilder::StoreAsset(AssetKind kind, const std::shared_ptr<void>& asset)
{
    if (auto it = mStored.find(asset.get()); it != mStored.end())
        return it->second;
    // Keep every stored asset alive so its address cannot be reused by another one while building.
    mHeld.push_back(asset);
    std::string path;
    switch (kind)
    {
    case AssetKind::Mesh: {
        auto mesh = std::static_pointer_cast<Mesh>(asset);
        path = UniquePath("meshes", mesh->GetName(), ".mesh");
        mArchive.Put(path, AssetCodecs::EncodeMesh(*mesh));
        break;
    }
    case AssetKind::Material: {
        auto material = std::static_pointer_cast<Material>(asset);
        path = UniquePath("materials", material->GetName(), ".json");
        // Runs while the material is still being encoded, so its textures enter the archive before
        // the material does. A texture that is not a Texture2D gets an empty path.
        json node = AssetCodecs::EncodeMaterial(*material, [this](const std::shared_ptr<Texture>& texture) {
            auto as2D = std::dynamic_pointer_cast<Texture2D>(texture);
            return as2D ? StoreAsset(AssetKind::Texture, std::static_pointer_cast<void>(as2D)) : std::string();
        });
        mArchive.PutText(path, node.dump(1));
        break;
    }
    case AssetKind::Texture: {
        auto texture = std::static_pointer_cast<Texture2D>(asset);
        path = UniquePath("textures", texture->GetName(), ".png");
        auto png = texture->EncodeToPNG();
        mArchive.Put(path, png ? png.Value() : std::vector<uint8_t>{});
        break;
    }
    case AssetKind::Text: {
        auto text = std::static_pointer_cast<TextAsset>(asset);
        path = UniquePath("text", text->GetName(), "");
        mArchive.PutText(path, text->GetText());
        break;
    }
    case AssetKind::Heightfield: {
        auto field = std::static_pointer_cast<HeightfieldAsset>(asset);
        path = UniquePath("heightfields", "heightfield", ".hf");
        mArchive.Put(path, AssetCodecs::EncodeHeightfield(*field));
        break;
    }
    }
    mStored[asset.get()] = path;
    return path;
}

Result<std::string> BundleBuilder::Write(const std::filesystem::path& folder)
{
    json manifest;
    manifest["format"] = AssetBundle::FORMAT;
    manifest["name"] = mName;
    manifest["scenes"] = mScenes;
    manifest["assets"] = mAssetNames;
    // Added before the archive is serialised, so the hash below covers the manifest too: a changed
    // asset name alone already leads to another file name.
    mArchive.PutText("manifest.json", manifest.dump(1));
    auto bytes = mArchive.Write();
    if (!bytes)
        return Result<std::string>::Fail(bytes.Error());
    std::string fullName = mName + "_" + Hash128::Of(bytes.Value()).ToHex();
    const auto& data = bytes.Value();
    auto written = AtomicFile::Write(folder / fullName,
                                     std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), 0644);
    if (!written)
        return Result<std::string>::Fail(written.Error());
    return Result<std::string>::Ok(fullName);
}

} // namespace korveld::content
