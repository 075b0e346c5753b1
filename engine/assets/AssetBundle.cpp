/*
 * Opens bundles of assets, templates and scenes and decodes their entries on demand. Loading
 * checks hash, archive and manifest in that order, and only a bundle that passes joins the
 * process-wide list that scene lookup searches. Names are turned into archive paths through the
 * manifest, and decoded assets are then cached by path. Templates live together in one private
 * scene owned by the bundle, whereas ReadScene builds a new scene for the caller each time. Unload
 * shuts off the archive but drops the cached objects only on request.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/BundleCache.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace korveld::engine
{

using nlohmann::json;

namespace
{
// Holds plain pointers that own nothing: LoadFromMemory adds a bundle and Unload takes it out. As
// a function-local static, the list is built on first use, whatever the order of static
// initialisation.
std::vector<AssetBundle*>& OpenBundles()
{
    static std::vector<AssetBundle*> bundles;
    return bundles;
}

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

// Takes the bundle out of the open list, which would otherwise keep a dangling pointer.
AssetBundle::~AssetBundle()
{
    Unload(true);
}

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromMemory(const std::string& fullName,
                                                                std::span<const uint8_t> bytes)
{
    using R = Result<std::shared_ptr<AssetBundle>>;
    BundleFileName parts = BundleFileName::Parse(fullName);
    // The hash comes from the file name, so a name without one skips this check. It runs over the
    // raw bytes before the archive is read.
    if (parts.hasHash && Hash128::Of(bytes) != parts.hash)
        return R::Fail("bundle " + fullName + " does not match its content hash");
    auto archive = BundleArchive::Read(bytes);
    if (!archive)
        return R::Fail("bundle " + fullName + ": " + archive.Error());
    const std::vector<uint8_t>* manifestBytes = archive.Value().Get("manifest.json");
    if (manifestBytes == nullptr)
        return R::Fail("bundle " + fullName + " has no manifest");
    // The last argument turns exceptions off; malformed JSON comes back as a discarded value,
    // which the next test catches.
    json manifest = json::parse(manifestBytes->begin(), manifestBytes->end(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return R::Fail("bundle " + fullName + " has a bad manifest: not a JSON object");
    int format = 0;
    if (JsonFields::Read(manifest, "format", format) != JsonFields::ERead::Read || format != FORMAT)
        return R::Fail("bundle " + fullName + " has a bad manifest: unsupported format");
    // Starts from the name in the file name. Only a manifest name of the wrong type is refused; a
    // missing one is no error.
    std::string name = parts.name;
    if (JsonFields::Read(manifest, "name", name) == JsonFields::ERead::WrongType)
        return R::Fail("bundle " + fullName + " has a bad manifest: its name is " +
                       std::string(JsonFields::TypeName(manifest["name"])) + ", not a text");
    auto scenes = manifest.find("scenes");
    auto assets = manifest.find("assets");
    if (scenes != manifest.end() && !scenes->is_array())
        return R::Fail("bundle " + fullName + " has a bad manifest: its scenes are no list");
    if (assets != manifest.end() && !assets->is_object())
        return R::Fail("bundle " + fullName + " has a bad manifest: its assets are no object");

    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->mFullName = fullName;
    bundle->mName = std::move(name);
    bundle->mArchive = std::move(archive).Value();
    // An entry that is not text costs only itself, not the whole bundle: scenes of ["Town", 5]
    // keep "Town" and count 1 as skipped.
    std::size_t skipped = 0;
    if (scenes != manifest.end())
    {
        for (const json& item : *scenes)
        {
            std::string scene;
            if (JsonFields::As(item, scene))
                bundle->mScenes.push_back(std::move(scene));
            else
                ++skipped;
        }
    }
    if (assets != manifest.end())
    {
        for (auto it = assets->begin(); it != assets->end(); ++it)
        {
            std::string path;
            if (JsonFields::As(*it, path))
                bundle->mAssetPaths[it.key()] = std::move(path);
            else
                ++skipped;
        }
    }
    if (skipped > 0)
        Log::Warning("bundle " + fullName + ": " + std::to_string(skipped) +
                     " manifest entries that are no text were skipped");
    // Registered as the last step, so a load that fails leaves nothing in the open list.
    OpenBundles().push_back(bundle.get());
    return R::Ok(std::move(bundle));
}

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFile(const std::filesystem::path& path)
{
    auto contents = AtomicFile::Read(path, BundleCache::MAX_BUNDLE_SIZE);
    if (!contents)
        return Result<std::shared_ptr<AssetBundle>>::Fail(contents.Error());
    if (!contents.Value().exists)
        return Result<std::shared_ptr<AssetBundle>>::Fail("no bundle file at " + path.string());
    const std::string& bytes = contents.Value().bytes;
    // The file name becomes the bundle's full name, so a hash in it is checked against the
    // contents. The span only views the bytes, which contents keeps alive until the call returns.
    return LoadFromMemory(path.filename().string(),
                          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

AsyncOperation<Result<std::shared_ptr<AssetBundle>>> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path,
                                                                                   Scheduler& scheduler)
{
    AsyncOperation<Result<std::shared_ptr<AssetBundle>>> operation;
    // Bundle files are local and read whole; the read runs in the next frame's posted work so callers that start
    // several loads see them finish together, as they would with a background reader.
    scheduler.Post([operation, path]() mutable { operation.Complete(LoadFromFile(path)); });
    return operation;
}

std::vector<AssetBundle*> AssetBundle::AllLoaded()
{
    // Returns a copy, so a caller can unload bundles while walking it. The pointers do not keep
    // the bundles alive.
    return OpenBundles();
}

AssetBundle* AssetBundle::FindSceneBundle(const std::string& sceneName)
{
    auto& open = OpenBundles();
    // Searches from the newest bundle back, so if A and then B were opened and both list a scene,
    // B supplies it. An unloaded bundle has left the list and is not found.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
    {
        const auto& scenes = (*it)->mScenes;
        if (std::find(scenes.begin(), scenes.end(), sceneName) != scenes.end())
            return *it;
    }
    return nullptr;
}

// Lists the manifest's names only; an archive entry the manifest does not map can still be loaded
// by its path. The names remain after Unload.
std::vector<std::string> AssetBundle::GetAllAssetNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, path] : mAssetPaths)
        names.push_back(name);
    return names;
}

// A name the manifest lists still gives false if the archive lacks its entry, and each name does
// so after Unload, even when its asset is cached.
bool AssetBundle::Contains(const std::string& assetName) const
{
    return Entry(ResolvePath(assetName)) != nullptr;
}

// An unmapped name is returned unchanged and thus taken as an archive path, so callers can pass
// either.
std::string AssetBundle::ResolvePath(const std::string& name) const
{
    auto it = mAssetPaths.find(name);
    return it == mAssetPaths.end() ? name : it->second;
}

// The one gate to the archive: after Unload it reports every entry as missing, so nothing new can
// be decoded.
const std::vector<uint8_t>* AssetBundle::Entry(const std::string& path) const
{
    return mUnloaded ? nullptr : mArchive.Get(path);
}

std::shared_ptr<void> AssetBundle::LoadAsset(AssetKind kind, const std::string& name)
{
    std::string path = ResolvePath(name);
    // Looked up by resolved path, so a manifest name and its path share one object. It comes
    // before Entry, which lets assets decoded earlier be returned after Unload(false).
    if (auto it = mDecoded.find(path); it != mDecoded.end())
        return it->second;
    const std::vector<uint8_t>* bytes = Entry(path);
    if (bytes == nullptr)
    {
        Log::Warning("bundle " + mName + " has no asset " + name);
        return nullptr;
    }
    std::shared_ptr<void> asset;
    std::string error;
    switch (kind)
    {
    case AssetKind::Mesh: {
        auto mesh = AssetCodecs::DecodeMesh(*bytes);
        if (mesh)
            asset = mesh.Value();
        else
            error = mesh.Error();
        break;
    }
    case AssetKind::Heightfield: {
        auto field = AssetCodecs::DecodeHeightfield(*bytes);
        if (field)
            asset = field.Value();
        else
            error = field.Error();
        break;
    }
    case AssetKind::Texture: {
        auto texture = std::make_shared<Texture2D>(2, 2);
        auto loaded = texture->LoadImage(*bytes);
        if (loaded)
        {
            texture->SetName(path);
            asset = texture;
        }
        else
            error = loaded.Error();
        break;
    }
    case AssetKind::Material: {
        json node = json::parse(bytes->begin(), bytes->end(), nullptr, false);
        // Textures are fetched through this same method, so materials that use one path share a
        // texture and it lands in the cache before the material does.
        auto material = AssetCodecs::DecodeMaterial(node, [this](const std::string& texturePath) {
            // A pointer held as void must be cast back to the type it was stored as, Texture2D,
            // before it can become its base Texture.
            return std::static_pointer_cast<Texture>(std::static_pointer_cast<Texture2D>(
                LoadAsset(AssetKind::Texture, texturePath)));
        });
        if (material)
            asset = material.Value();
        else
            error = material.Error();
        break;
    }
    case AssetKind::Text: {
        // Named after the requested name, not the path: "docs/intro" gives "intro". Without a
        // slash, npos + 1 wraps to 0 and the whole name is kept.
        std::string assetName = name.substr(name.find_last_of('/') + 1);
        asset = std::make_shared<TextAsset>(assetName, AsText(*bytes));
        break;
    }
    }
    // A failed decode is not cached, so the next request tries again and logs again.
    if (asset == nullptr)
    {
        Log::Error("bundle " + mName + ": cannot decode " + path + ": " + error);
        return nullptr;
    }
    mDecoded[path] = asset;
    return asset;
}

std::shared_ptr<Mesh> AssetBundle::LoadMesh(const std::string& name)
{
    return std::static_pointer_cast<Mesh>(LoadAsset(AssetKind::Mesh, name));
}

std::shared_ptr<Material> AssetBundle::LoadMaterial(const std::string& name)
{
    return std::static_pointer_cast<Material>(LoadAsset(AssetKind::Material, name));
}

std::shared_ptr<Texture2D> AssetBundle::LoadTexture(const std::string& name)
{
    return std::static_pointer_cast<Texture2D>(LoadAsset(AssetKind::Texture, name));
}

std::shared_ptr<TextAsset> AssetBundle::LoadText(const std::string& name)
{
    return std::static_pointer_cast<TextAsset>(LoadAsset(AssetKind::Text, name));
}

std::shared_ptr<HeightfieldAsset> AssetBundle::LoadHeightfield(const std::string& name)
{
    return std::static_pointer_cast<HeightfieldAsset>(LoadAsset(AssetKind::Heightfield, name));
}

// The returned object belongs to the bundle's template scene, so the pointer ends with
// Unload(true) or the bundle itself. Repeated calls with one name give the same object.
GameObject* AssetBundle::LoadTemplate(const std::string& name)
{
    if (auto it = mTemplateRoots.find(name); it != mTemplateRoots.end())
        return it->second;
    std::string path = ResolvePath(name);
    // Applies only if the manifest has no such name: "tree" becomes "templates/tree.json", while a
    // name mapped to itself is left alone.
    if (path == name && mAssetPaths.count(name) == 0)
        path = "templates/" + name + ".json";
    const std::vector<uint8_t>* bytes = Entry(path);
    if (bytes == nullptr)
    {
        Log::Warning("bundle " + mName + " has no template " + name);
        return nullptr;
    }
    if (!mTemplates)
        mTemplates = std::make_unique<Scene>(mName + " templates");
    // The count before reading is the index of the first root the file adds: with 3 roots present,
    // the new one is root 3. An unchanged count means the file held no root and is treated as an
    // error.
    size_t before = mTemplates->RootCount();
    auto read = SceneFile::ReadText(AsText(*bytes), *mTemplates, this);
    if (!read || mTemplates->RootCount() == before)
    {
        Log::Error("bundle " + mName + ": bad template " + name + (read ? std::string() : ": " + read.Error()));
        return nullptr;
    }
    GameObject* root = mTemplates->GetRoot(before);
    mTemplateRoots[name] = root;
    return root;
}

// The scene has to be listed in the manifest and have its file in the archive, and each lack has
// its own message. After Unload the list still matches, so the second one is reported.
Result<std::unique_ptr<Scene>> AssetBundle::ReadScene(const std::string& name)
{
    using R = Result<std::unique_ptr<Scene>>;
    if (std::find(mScenes.begin(), mScenes.end(), name) == mScenes.end())
        return R::Fail("bundle " + mName + " has no scene " + name);
    const std::vector<uint8_t>* bytes = Entry("scenes/" + name + ".json");
    if (bytes == nullptr)
        return R::Fail("bundle " + mName + " lacks the file of scene " + name);
    auto scene = std::make_unique<Scene>(name);
    auto read = SceneFile::ReadText(AsText(*bytes), *scene, this);
    if (!read)
        return R::Fail("scene " + name + ": " + read.Error());
    return R::Ok(std::move(scene));
}

// May be called again: Unload(false) followed later by Unload(true) skips the first part and still
// drops the objects. Assets held by callers live on through their shared pointers; template
// pointers do not.
void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    if (!mUnloaded)
    {
        auto& open = OpenBundles();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
        mUnloaded = true;
    }
    if (unloadAllLoadedObjects)
    {
        // The root pointers refer into mTemplates, so they are dropped before the scene that owns
        // them.
        mTemplateRoots.clear();
        mTemplates.reset();
        mDecoded.clear();
    }
}

} // namespace korveld::engine
