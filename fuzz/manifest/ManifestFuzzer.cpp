// libFuzzer target for bundle manifests, read as a bundle holding them: the input is the manifest, optionally
// followed by "\n--\n" and a scene file stored as every scene the manifest lists. An opened bundle answers every
// query of its scenes and assets without fault. Seeds: tests/engine/assets/corpus/manifest/.

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TextAsset.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = []
    {
        korveld::fuzzing::MuteLog();
        RegisterEngineComponents();
        return true;
    }();
    (void)registered;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n--\n");
    const std::string_view manifest = input.substr(0, cut);
    const std::string_view scene = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4);

    BundleArchive archive;
    archive.PutText("manifest.json", manifest);
    auto first = AssetBundle::LoadFromMemory("probe", [&] {
        auto bytes = archive.Write();
        return bytes ? bytes.Value() : std::vector<std::uint8_t>();
    }());
    if (!first)
        return 0;
    // The same manifest with the scene text under every listed scene's path.
    for (const std::string& name : first.Value()->GetAllScenePaths())
        archive.PutText("scenes/" + name + ".json", scene);
    first.Value()->Unload(true);
    auto bytes = archive.Write();
    if (!bytes)
        return 0;
    auto bundle = AssetBundle::LoadFromMemory("probe", bytes.Value());
    korveld::fuzzing::Require(static_cast<bool>(bundle));
    AssetBundle& b = *bundle.Value();
    korveld::fuzzing::Require(AssetBundle::AllLoaded().size() == 1);
    for (const std::string& name : b.GetAllScenePaths())
    {
        korveld::fuzzing::Require(AssetBundle::FindSceneBundle(name) == &b);
        auto read = b.ReadScene(name);
        (void)read;
    }
    for (const std::string& name : b.GetAllAssetNames())
    {
        (void)b.Contains(name);
        (void)b.LoadText(name);
        (void)b.LoadMesh(name);
        (void)b.LoadTemplate(name);
    }
    b.Unload(true);
    korveld::fuzzing::Require(AssetBundle::AllLoaded().empty());
    return 0;
}
