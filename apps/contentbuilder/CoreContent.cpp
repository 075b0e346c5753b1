#include "apps/contentbuilder/CoreContent.h"

#include "apps/contentbuilder/BundleBuilder.h"
#include "engine/assets/SceneFile.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/CoreComponents.h"
#include "game/core/FrameTimer.h"
#include "game/core/HelpDB.h"
#include "game/core/MenuManager.h"
#include "game/backend/BackendComponents.h"
#include "game/backend/NakamaV2Service.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/ResourceService.h"
#include "game/core/Startup.h"
#include "game/core/TranslationDB.h"
#include "game/model/ServerDB.h"

#include <nlohmann/json.hpp>

namespace korveld::content
{

using engine::Result;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
constexpr std::size_t MAX_SOURCE_SIZE = 4u << 20;

Result<json> ReadSource(const fs::path& path)
{
    auto contents = engine::AtomicFile::Read(path, MAX_SOURCE_SIZE);
    if (!contents || !contents.Value().exists)
        return Result<json>::Fail("cannot read " + path.string());
    json value = json::parse(contents.Value().bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return Result<json>::Fail(path.string() + " is not a JSON object");
    return Result<json>::Ok(std::move(value));
}

std::vector<std::string> Strings(const json& node, const char* key)
{
    std::vector<std::string> out;
    if (node.contains(key) && node[key].is_array())
        for (const auto& item : node[key])
            if (item.is_string())
                out.push_back(item.get<std::string>());
    return out;
}

std::vector<ResourceService::BundleInfo> Lists(const json& node, const char* key)
{
    std::vector<ResourceService::BundleInfo> out;
    if (!node.contains(key) || !node[key].is_array())
        return out;
    for (const auto& item : node[key])
        out.push_back({item.value("name", std::string()), Strings(item, "bundles"), Strings(item, "scenes")});
    return out;
}
} // namespace

Result<void> BuildCoreContent(const fs::path& source, const fs::path& bundles, const fs::path& builtin,
                              std::vector<std::string>& bundleNames)
{
    RegisterCoreComponents();
    RegisterBackendComponents();
    auto startup = ReadSource(source / "startup.json");
    auto catalogue = ReadSource(source / "areacatalogue.json");
    auto phrases = ReadSource(source / "translations.json");
    auto help = ReadSource(source / "help.json");
    for (const auto* r : {&startup, &catalogue, &phrases, &help})
        if (!*r)
            return Result<void>::Fail(r->Error());

    // The menu bundle.
    {
        BundleBuilder builder("menu");
        engine::Scene scene("Menu");
        scene.CreateGameObject("MenuManager")->AddComponent<MenuManager>();
        scene.CreateGameObject("NakamaV2Service")->AddComponent<NakamaV2Service>();
        auto* areas = scene.CreateGameObject("AreaDB")->AddComponent<AreaDB>();
        for (const auto& a : catalogue.Value().value("areas", json::array()))
        {
            AreaData area;
            area.Id = a.value("id", 0);
            area.Name = a.value("name", std::string());
            area.BundleListPreview = a.value("preview", std::string());
            area.BundleListRace = a.value("race", std::string());
            area.BundleListEditor = a.value("editor", std::string());
            area.ImageName = a.value("image", std::string());
            area.Availability = static_cast<AreaData::EAvailability>(a.value("availability", 0));
            area.Visibility = static_cast<AreaData::EVisibility>(a.value("visibility", 0));
            area.ItemId = a.value("itemId", -1);
            area.Version = a.value("version", 0);
            area.CountryCode = a.value("country", std::string());
            areas->Areas.push_back(std::move(area));
        }
        scene.CreateGameObject("ServerDB")->AddComponent<ServerDB>();
        scene.CreateGameObject("AudioService")->AddComponent<AudioService>();
        auto* helpDb = scene.CreateGameObject("HelpDB")->AddComponent<HelpDB>();
        for (const auto& c : help.Value().value("categories", json::array()))
        {
            HelpDB::Category category;
            category.Name = c.value("name", std::string());
            category.Title = c.value("title", std::string());
            category.PageId = static_cast<ConfigData::EMenuPageId>(c.value("pageId", 0));
            for (const auto& p : c.value("pages", json::array()))
                category.Pages.push_back({p.value("name", std::string()), p.value("title", std::string()),
                                          p.value("textFile", std::string()), p.value("imageFile", std::string())});
            helpDb->Categories.push_back(std::move(category));
        }
        builder.AddScene(scene);
        auto written = builder.Write(bundles);
        if (!written)
            return Result<void>::Fail(written.Error());
        bundleNames.push_back(written.Value());
    }

    // The 3D menu scene: its root and camera (with the frame timer the first-start quality choice reads).
    {
        BundleBuilder builder("menu3d");
        engine::Scene scene("Menu3d");
        engine::GameObject* managerObject = scene.CreateGameObject("MenuSceneManager");
        auto* manager = managerObject->AddComponent<MenuSceneManager>();
        manager->SceneRoot = scene.CreateGameObject("MenuWorld");
        engine::GameObject* cameraObject = scene.CreateGameObject("MenuCamera");
        cameraObject->AddComponent<engine::Camera>();
        cameraObject->AddComponent<FrameTimer>();
        manager->CameraObject = cameraObject;
        builder.AddScene(scene);
        auto written = builder.Write(bundles);
        if (!written)
            return Result<void>::Fail(written.Error());
        bundleNames.push_back(written.Value());
    }

    // The first scene, shipped as a built-in scene.
    {
        engine::Scene scene("Startup");
        engine::GameObject* object = scene.CreateGameObject("Application");
        auto* resources = object->AddComponent<ResourceService>();
        resources->Bundles = Lists(startup.Value(), "bundleLists");
        resources->AreaTemplates = Lists(startup.Value(), "areaTemplates");
        auto* translations = object->AddComponent<TranslationDB>();
        for (const auto& p : phrases.Value().value("phrases", json::array()))
        {
            TranslationDB::Phrase phrase;
            phrase.Translations = {p.value("en", std::string()), p.value("de", std::string())};
            translations->Phrases.push_back(std::move(phrase));
        }
        auto* start = object->AddComponent<Startup>();
        start->MobileBundleList = startup.Value().value("mobileBundleList", std::string());
        start->DesktopBundleList = startup.Value().value("desktopBundleList", std::string());
        start->MinimalBundleList = startup.Value().value("minimalBundleList", std::string());
        const std::vector<engine::GameObject*> rootObjects = scene.GetRootGameObjects();
        std::vector<const engine::GameObject*> roots(rootObjects.begin(), rootObjects.end());
        json file = engine::SceneFile::Write("Startup", roots, nullptr);
        std::error_code ec;
        fs::create_directories(builtin / "scenes", ec);
        auto written = engine::AtomicFile::Write(builtin / "scenes" / "Startup.json", file.dump(1), 0644);
        if (!written)
            return Result<void>::Fail(written.Error());
    }

    // Help texts.
    std::error_code ec;
    if (fs::exists(source / "help", ec))
    {
        fs::create_directories(builtin / "help", ec);
        for (const auto& entry : fs::directory_iterator(source / "help", ec))
        {
            if (!entry.is_regular_file())
                continue;
            auto contents = engine::AtomicFile::Read(entry.path(), MAX_SOURCE_SIZE);
            if (!contents)
                return Result<void>::Fail(contents.Error());
            auto written =
                engine::AtomicFile::Write(builtin / "help" / entry.path().filename(), contents.Value().bytes, 0644);
            if (!written)
                return Result<void>::Fail(written.Error());
        }
    }
    return Result<void>::Ok();
}

} // namespace korveld::content
