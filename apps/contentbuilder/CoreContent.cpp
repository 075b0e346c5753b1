/*
 * Turns the JSON source files into the game's core content: the item material bundle, the menu and
 * menu3d bundles, and the built-in Startup scene, item icons and help texts. BuildCoreContent
 * drives it all in one pass. The item catalogue comes first, because the icons need its materials
 * and the shop's entries are checked against its ids; both catalogues are then moved into the menu
 * scene. Each source file has a SourceJson reader that gathers mistakes until its Check is asked,
 * so a bad field surfaces at the next check rather than where it is read. Bundle file names are
 * appended to the caller's list as each bundle is written.
 */
#include "apps/contentbuilder/CoreContent.h"

#include "apps/contentbuilder/AdvertContent.h"
#include "apps/contentbuilder/BundleBuilder.h"
#include "apps/contentbuilder/ItemIconContent.h"
#include "apps/contentbuilder/MenuContent.h"
#include "apps/contentbuilder/SkierContent.h"
#include "apps/contentbuilder/SourceJson.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Theme.h"
#include "game/app/GameComponents.h"
#include "game/backend/NakamaV2Service.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/CoreComponents.h"
#include "game/core/FrameTimer.h"
#include "game/core/HelpDB.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/ResourceService.h"
#include "game/core/Startup.h"
#include "game/core/TranslationDB.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/OfflineraceDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace korveld::content
{

using engine::Result;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// Upper limit handed to each read, 4 * 1,048,576 = 4,194,304 bytes. It covers the JSON sources and
// the help files alike.
constexpr std::size_t MAX_SOURCE_SIZE = 4u << 20;

// Loads one source file whose root must be an object, since the callers look up their lists and
// values by key. Each failure names the path, so callers can pass the error on unchanged.
Result<json> ReadSource(const fs::path& path)
{
    // A read can succeed and still report that the file does not exist, so both are tested and end
    // in the same error.
    auto contents = engine::AtomicFile::Read(path, MAX_SOURCE_SIZE);
    if (!contents || !contents.Value().exists)
        return Result<json>::Fail("cannot read " + path.string());
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches, instead of throwing out of the build.
    json value = json::parse(contents.Value().bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return Result<json>::Fail(path.string() + " is not a JSON object");
    return Result<json>::Ok(std::move(value));
}

// Reads a list of strings and gives one entry per element, so positions match the source. Elements
// are labelled with the key and "[]", for example "bundles[]", in what the reader notes.
std::vector<std::string> Strings(const json& node, const char* key, SourceJson& source)
{
    std::vector<std::string> out;
    for (const auto& item : source.List(node, key))
        out.push_back(source.As(item, std::string(key) + "[]", std::string()));
    return out;
}

// Reads named lists, each with its bundles and scenes. Mistakes stay in the given reader, so the
// caller has to check it before using the result.
std::vector<ResourceService::BundleInfo> Lists(const json& node, const char* key, SourceJson& source)
{
    std::vector<ResourceService::BundleInfo> out;
    for (const auto& item : source.List(node, key))
        out.push_back({source.Value(item, "name", std::string()), Strings(item, "bundles", source),
                       Strings(item, "scenes", source)});
    return out;
}

/// Sky behind the menu's 3D scene (the clear colour of its camera), opaque.
constexpr engine::Color MENU_SKY{0.55f, 0.72f, 0.92f, 1.0f};
/// Half the side of the menu's snowfield, metres, and its grid cells per side.
constexpr float MENU_GROUND_HALF_SIZE = 2000.0f;
// The side of 4000 m divided by 96 cells gives a step of about 41.7 m. An even count also puts a
// vertex at the origin: column 48 lies at -2000 + 48 * 41.67 = 0.
constexpr int MENU_GROUND_CELLS = 96;

/// Height of the menu's snowfield: flat around the origin, where the menu skier stands, rising into hills and
/// mountains from about 300 m on, metres.
float MenuGroundHeight(float x, float z)
{
    const float distance = std::sqrt(x * x + z * z);
    // The 0 to 1 position between the two radii, eased at both ends so the flat runs into the
    // hills without a crease. At 1050 m, halfway, the position is 0.5.
    const float rise = engine::Mathf::SmoothStep(0.0f, 1.0f, engine::Mathf::InverseLerp(300.0f, 1800.0f, distance));
    // Shifts noise of -1 to 1 into 0 to 1. The factor 0.003 makes one unit of noise space about
    // 333 m, or eight grid steps, so the mesh is fine enough to follow the hills.
    const float noise = 0.5f + 0.5f * engine::PerlinNoise::Noise(x * 0.003f, z * 0.003f);
    // With rise at 0 the height is 0 whatever the noise says, which keeps the middle flat. With
    // rise at 1 it runs from 420 * 0.35 = 147 m at noise 0 to 420 m at noise 1, so the far ground
    // never drops back to the plain.
    return 420.0f * rise * (0.35f + 0.65f * noise);
}

/// The snowfield of the menu's 3D scene as one grid mesh with normals from the height function.
std::shared_ptr<engine::Mesh> MenuGroundMesh()
{
    using engine::Vector3;
    // A row of 96 cells needs 97 vertices, which makes 97 * 97 = 9409 in all. This is also the
    // stride from one row to the next in the triangle indices below.
    const int n = MENU_GROUND_CELLS + 1;
    const float step = 2.0f * MENU_GROUND_HALF_SIZE / static_cast<float>(MENU_GROUND_CELLS);
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    for (int row = 0; row < n; ++row)
    {
        for (int col = 0; col < n; ++col)
        {
            const float x = -MENU_GROUND_HALF_SIZE + step * static_cast<float>(col);
            const float z = -MENU_GROUND_HALF_SIZE + step * static_cast<float>(row);
            vertices.emplace_back(x, MenuGroundHeight(x, z), z);
            // Height difference across 2 m, one metre to each side. It samples the height function
            // and not neighbouring vertices, so the vertices on the mesh's border need no special
            // case.
            const float dx = MenuGroundHeight(x + 1.0f, z) - MenuGroundHeight(x - 1.0f, z);
            const float dz = MenuGroundHeight(x, z + 1.0f) - MenuGroundHeight(x, z - 1.0f);
            // The normal of a height field is (-slope x, 1, -slope z), here scaled by the 2 m
            // sample distance. A rise of 2 m over those 2 m gives (-2, 2, 0), normalized to about
            // (-0.71, 0.71, 0). The fixed 2 means the vector never has zero length.
            normals.push_back(Vector3(-dx, 2.0f, -dz).Normalized());
        }
    }
    std::vector<int> triangles;
    for (int row = 0; row < MENU_GROUND_CELLS; ++row)
    {
        for (int col = 0; col < MENU_GROUND_CELLS; ++col)
        {
            const int a = row * n + col;
            // Two triangles per cell, sharing the diagonal from a + 1 to a + n. For row 1, column
            // 2, a is 99 and the indices are 99, 196, 100 and 100, 196, 197. Both run in the same
            // direction, and their edge cross product points up like the normals; swapping two
            // indices would turn a triangle over.
            triangles.insert(triangles.end(), {a, a + n, a + 1, a + 1, a + n, a + n + 1});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("menu_ground");
    mesh->SetVertices(std::move(vertices));
    (void)mesh->SetNormals(std::move(normals));
    (void)mesh->SetTriangles(std::move(triangles));
    // Comes after the vertices are set, because the bounds are worked out from them.
    mesh->RecalculateBounds();
    return mesh;
}

/// The 3D menu scene: under its root a snowfield with hills and a sun; beside it the camera at the start page's
/// view (eye height above the flat, looking out over the hills), drawn after any area camera (depth 1) and
/// clearing to the sky.
void AddMenuWorld(engine::Scene& scene, MenuSceneManager& manager)
{
    engine::GameObject* world = scene.CreateGameObject("MenuWorld");
    // The manager keeps the root of the world and, further down, the camera as two separate
    // references. The camera is created beside the root and not under it, so acting on the root's
    // children does not touch the camera.
    manager.SceneRoot = world;
    engine::GameObject* ground = world->CreateChild("Snowfield");
    ground->AddComponent<engine::MeshFilter>()->SetSharedMesh(MenuGroundMesh());
    auto snow = std::make_shared<engine::Material>("Standard");
    snow->SetName("menu_snow");
    snow->SetMainColor(engine::Color(0.93f, 0.95f, 0.99f, 1.0f));
    ground->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(snow);
    engine::GameObject* sun = world->CreateChild("Sun");
    sun->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(60.0f, -40.0f, 0.0f));
    auto* light = sun->AddComponent<engine::Light>();
    light->SetType(engine::LightType::Directional);
    light->SetIntensity(1.0f);

    engine::GameObject* cameraObject = scene.CreateGameObject("MenuCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(MENU_SKY);
    // The farthest corner of the snowfield lies about 2860 m from the camera, so 5000 m keeps the
    // whole field in view. Raise it along with MENU_GROUND_HALF_SIZE if the field grows.
    camera->SetFarClipPlane(5000.0f);
    camera->SetDepth(1.0f);
    cameraObject->AddComponent<FrameTimer>();
    // The ground is at height 0 here, 40 m from the origin, so y = 2 is the eye height. Set the
    // position before LookAt, which turns the camera from where it stands.
    cameraObject->GetTransform()->SetPosition(engine::Vector3(0.0f, 2.0f, -40.0f));
    // The target is 58 m higher and 1540 m away, which tilts the view up by about 2 degrees.
    cameraObject->GetTransform()->LookAt(engine::Vector3(0.0f, 60.0f, 1500.0f));
    manager.CameraObject = cameraObject;
    // Called last, so it receives the manager with both references filled in and the camera
    // already placed.
    AddMenuSceneLocations(manager, *world, *camera);
}

/// Item types by their enumeration names, as the catalogue source writes them.
bool ItemType(const std::string& name, EPlayerItemType& type)
{
    // Tries each enumerator from 0 up to and including Sticks and compares its exact,
    // case-sensitive name. An enumerator added after Sticks is not found until this bound moves.
    // On no match the caller's type is left as it was.
    for (int value = 0; value <= static_cast<int>(EPlayerItemType::Sticks); ++value)
    {
        if (name == ToString(static_cast<EPlayerItemType>(value)))
        {
            type = static_cast<EPlayerItemType>(value);
            return true;
        }
    }
    return false;
}

/// The item catalogue of the menu scene, and the bundle of the outfit items' materials (one skier part material
/// per outfit item, named after the item's icon name). Ids must run from 0 to the count minus 1 in order.
Result<std::vector<PlayerItem>> BuildItems(const json& source, const fs::path& bundles,
                                           std::vector<std::string>& bundleNames, SourceJson& read,
                                           std::map<std::int32_t, std::shared_ptr<engine::Material>>& materials)
{
    using R = Result<std::vector<PlayerItem>>;
    const std::string bundleName = read.Value(source, "bundle", std::string());
    BundleBuilder builder(bundleName);
    std::vector<PlayerItem> items;
    for (const auto& node : read.List(source, "items"))
    {
        PlayerItem item;
        // The fallback -1 can never equal a list position, so it cannot slip through the id check
        // below.
        item.Id = read.Value(node, "id", -1);
        item.Name = read.Value(node, "name", std::string());
        const std::string type = read.Value(node, "type", std::string());
        // Asked before the checks on content, so a field of the wrong type is reported as such and
        // not as a wrong id or unknown type that merely follows from it.
        if (read.HasMistakes())
            return R::Fail(read.Check().Error());
        // The id must equal the item's position: the third entry needs id 2. This rules out gaps
        // and duplicates and lets the check after the loop use ids as indices.
        if (item.Id != static_cast<std::int32_t>(items.size()))
            return R::Fail("item catalogue: item " + item.Name + " has id " + std::to_string(item.Id) + ", expected " +
                           std::to_string(items.size()));
        if (!ItemType(type, item.OutfitPart))
            return R::Fail("item catalogue: item " + item.Name + " has an unknown type");
        if (item.IsOutfitItem())
        {
            const json& color = read.List(node, "color");
            float c[3] = {0.0f, 0.0f, 0.0f};
            // The size is tested first, and the short circuit keeps the three element reads from
            // running on a shorter list.
            if (color.size() != 3 || !engine::JsonFields::As(color[0], c[0]) ||
                !engine::JsonFields::As(color[1], c[1]) || !engine::JsonFields::As(color[2], c[2]))
                return R::Fail("item catalogue: item " + item.Name + " needs a colour");
            auto material =
                SkierItemMaterial(item.OutfitPart, engine::Color(c[0], c[1], c[2], 1.0f), item.IconFilename());
            // Bundle name, asset name and path together tell where the item's material is stored.
            // Items that are not outfit parts keep these fields at their defaults.
            item.BundleName = bundleName;
            item.AssetName = item.IconFilename();
            item.AssetPath = builder.AddMaterial(item.AssetName, material);
            // The map shares the same material object with the bundle, so the icons are made from
            // exactly what the game will load.
            materials[item.Id] = material;
        }
        items.push_back(std::move(item));
    }
    // The check inside the loop does not run for an empty list, so a mistake in "bundle" or in
    // "items" itself is reported here.
    if (auto checked = read.Check(); !checked)
        return R::Fail(checked.Error());
    // The size test comes first to keep the indexing within the list. It tests the tester token's
    // id alone, so the two balance ids must not be larger than that one.
    if (items.size() <= static_cast<std::size_t>(PlayerItemDB::ITEMID_TEST_TOKEN) ||
        items[PlayerItemDB::ITEMID_STARTPOINT].OutfitPart != EPlayerItemType::Startpoints ||
        items[PlayerItemDB::ITEMID_CREATIONPOINT].OutfitPart != EPlayerItemType::Creationpoints ||
        items[PlayerItemDB::ITEMID_TEST_TOKEN].OutfitPart != EPlayerItemType::Token)
        return Result<std::vector<PlayerItem>>::Fail("item catalogue: the point balances and the tester token must "
                                                     "keep their ids");
    // Written after the whole catalogue has passed, so a rejected one leaves no new bundle behind.
    auto written = builder.Write(bundles);
    if (!written)
        return Result<std::vector<PlayerItem>>::Fail(written.Error());
    bundleNames.push_back(written.Value());
    return Result<std::vector<PlayerItem>>::Ok(std::move(items));
}
/// The shop's catalogue of the menu scene. Every entry needs an id of its own, a known kind and an item of the
/// item catalogue to grant; a package may only include entries listed in the catalogue.
Result<std::vector<StoreItem>> BuildStoreCatalogue(const json& source, const std::vector<PlayerItem>& items,
                                                   SourceJson& read)
{
    using R = Result<std::vector<StoreItem>>;
    // The spelling of the shop's entry types in the source, matched exactly. A new type needs a
    // row here before the catalogue may use it.
    static const std::pair<const char*, EStoreItemType> KINDS[] = {
        {"SkiArea", EStoreItemType::SkiArea}, {"Package", EStoreItemType::Package}, {"Outfit", EStoreItemType::Outfit}};
    std::vector<StoreItem> entries;
    for (const auto& node : read.List(source, "items"))
    {
        StoreItem entry;
        entry.Id = read.Value(node, "id", std::string());
        entry.Name = read.Value(node, "name", std::string());
        entry.Description = read.Value(node, "description", std::string());
        entry.DescriptionDE = read.Value(node, "descriptionDE", std::string());
        entry.ImageName = read.Value(node, "image", std::string());
        // Item ids start at 0, so the fallback -1 matches no item and the grant check below
        // rejects it.
        entry.PurchasedPlayerItemId = read.Value(node, "grants", -1);
        const std::string kind = read.Value(node, "type", std::string());
        for (const auto& included : read.List(node, "includes"))
        {
            // An element that is not a string becomes an empty id. No entry may have an empty id,
            // so the check on packages after the loop rejects it as unknown.
            entry.IncludedStoreItemIds.push_back(included.is_string() ? included.get<std::string>() : std::string());
        }
        if (read.HasMistakes())
            return R::Fail(read.Check().Error());
        const auto* known =
            std::find_if(std::begin(KINDS), std::end(KINDS), [&](const auto& k) { return kind == k.first; });
        if (entry.Id.empty())
            return R::Fail("shop catalogue: an entry has no id");
        if (known == std::end(KINDS))
            return R::Fail("shop catalogue: entry " + entry.Id + " has the unknown type \"" + kind + "\"");
        entry.StoreItemType = known->second;
        // Compares with the entries accepted so far, so the error falls on the second use of an
        // id.
        for (const StoreItem& earlier : entries)
            if (earlier.Id == entry.Id)
                return R::Fail("shop catalogue: the id " + entry.Id + " is used twice");
        if (std::none_of(items.begin(), items.end(),
                         [&](const PlayerItem& item) { return item.Id == entry.PurchasedPlayerItemId; }))
            return R::Fail("shop catalogue: entry " + entry.Id + " grants the item " +
                           std::to_string(entry.PurchasedPlayerItemId) + ", which the item catalogue does not hold");
        entries.push_back(std::move(entry));
    }
    // Needs a pass of its own, because a package may include an entry that stands further down in
    // the source. Inside the first loop such an entry would not be known yet.
    for (const StoreItem& entry : entries)
        for (const std::string& included : entry.IncludedStoreItemIds)
            if (std::none_of(entries.begin(), entries.end(), [&](const StoreItem& e) { return e.Id == included; }))
                return R::Fail("shop catalogue: package " + entry.Id + " includes the unknown entry " + included);
    if (auto checked = read.Check(); !checked)
        return R::Fail(checked.Error());
    return R::Ok(std::move(entries));
}
} // namespace

// Reads and checks the shop's source against an item catalogue that is already built. The items
// are needed because each entry's grant must exist among them.
Result<std::vector<StoreItem>> ReadStoreCatalogue(const fs::path& file, const std::vector<PlayerItem>& items)
{
    auto source = ReadSource(file);
    if (!source)
        return Result<std::vector<StoreItem>>::Fail(source.Error());
    // Lives as long as the catalogue is being built, since the error text below depends on whether
    // this reader holds mistakes.
    SourceJson read(file.string());
    auto catalogue = BuildStoreCatalogue(source.Value(), items, read);
    if (!catalogue)
        // The reader's own notes name the file already.
        return Result<std::vector<StoreItem>>::Fail(read.HasMistakes() ? catalogue.Error()
                                                                       : file.string() + ": " + catalogue.Error());
    return catalogue;
}

namespace
{

/// The menu's interface, laid out with the theme and sprite sheets the interface build wrote into `builtin`.
Result<void> BuildMenuScreens(engine::Scene& scene, MenuManager& manager, const fs::path& builtin,
                              MainScreenLayout mainScreen)
{
    std::ifstream file(builtin / (std::string(engine::Theme::RESOURCE) + ".json"), std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened adds nothing to the text, so Parse receives an empty string and
    // its result covers the missing file as well as the bad one.
    text << file.rdbuf();
    auto theme = engine::Theme::Parse(text.str());
    if (!theme)
        return Result<void>::Fail("menu interface: the theme is missing or bad: " + theme.Error());
    // The resource root is global, so it is kept and put back after the layout. A return added
    // between the two SetRoot calls would leave the rest of the build reading from `builtin`.
    const fs::path previousRoot = engine::Resources::Root();
    engine::Resources::SetRoot(builtin);
    // The sprite library is reset on both sides of the layout: here so that sheets come from the
    // new root, and afterwards so that none of them outlive it.
    engine::SpriteLibrary::Reset();
    UiLayout ui(theme.Value());
    BuildMenuInterface(scene, ui, manager, mainScreen);
    engine::Resources::SetRoot(previousRoot);
    engine::SpriteLibrary::Reset();
    return Result<void>::Ok();
}
} // namespace

// Builds in order of dependency and stops at the first failure, except for the menu interface,
// whose result is held until the end. Files written before a failure stay on disk, so a failed
// build can leave part of the content.
Result<void> BuildCoreContent(const fs::path& source, const fs::path& bundles, const fs::path& builtin,
                              std::vector<std::string>& bundleNames)
{
    // Runs before the first component below is added to a scene.
    RegisterGameComponents();
    auto startup = ReadSource(source / "startup.json");
    auto catalogue = ReadSource(source / "areacatalogue.json");
    auto phrases = ReadSource(source / "translations.json");
    auto help = ReadSource(source / "help.json");
    auto itemSource = ReadSource(source / "items.json");
    // All five sources are loaded before anything is written, so one that is missing or malformed
    // stops the build with the output untouched. The shop and race sources are read later, where
    // they are used.
    for (const auto* r : {&startup, &catalogue, &phrases, &help, &itemSource})
        if (!*r)
            return Result<void>::Fail(r->Error());
    // One reader per file, so each mistake is reported under the right path. A reader has to be
    // checked after its last use, or its mistakes go unreported.
    SourceJson startupSource((source / "startup.json").string());
    SourceJson catalogueSource((source / "areacatalogue.json").string());
    SourceJson phraseSource((source / "translations.json").string());
    SourceJson helpSource((source / "help.json").string());
    SourceJson itemsSource((source / "items.json").string());
    std::map<std::int32_t, std::shared_ptr<engine::Material>> itemMaterials;
    auto items = BuildItems(itemSource.Value(), bundles, bundleNames, itemsSource, itemMaterials);
    if (!items)
        return Result<void>::Fail(items.Error());
    // Has to run while the item list is still here; it is moved into the menu scene further down.
    if (auto icons = BuildItemIcons(items.Value(), itemMaterials, builtin); !icons)
        return icons;
    auto store = ReadStoreCatalogue(source / "store.json", items.Value());
    if (!store)
        return Result<void>::Fail(store.Error());

    // The menu bundle.
    Result<void> menuInterface = Result<void>::Ok();
    {
        BundleBuilder builder("menu");
        engine::Scene scene("Menu");
        auto* menuManager = scene.CreateGameObject("MenuManager")->AddComponent<MenuManager>();
        // Its failure is reported after the source checks below, which name the file a person has to mend.
        // The main screen's layout is an authoring choice; the minimal one lists the race series of its table.
        const std::string layoutName = startupSource.Value(startup.Value(), "mainScreenLayout", "classic");
        // An unknown name is noted and the build goes on with the classic layout. The note comes
        // out at the check in the Startup scene's block, after both menu bundles are written.
        if (layoutName != "classic" && layoutName != "minimal")
            startupSource.Note("mainScreenLayout", startup.Value()["mainScreenLayout"], "\"classic\" or \"minimal\"");
        const MainScreenLayout layout = layoutName == "minimal" ? MainScreenLayout::Minimal : MainScreenLayout::Classic;
        menuInterface = BuildMenuScreens(scene, *menuManager, builtin, layout);
        if (layout == MainScreenLayout::Minimal)
        {
            // Read for the minimal layout alone, so a classic build does not need this file.
            auto races = ReadSource(source / "offlinerace.json");
            if (!races)
                return Result<void>::Fail(races.Error());
            SourceJson raceSource((source / "offlinerace.json").string());
            auto* table = scene.CreateGameObject("OfflineraceDB")->AddComponent<OfflineraceDB>();
            table->QualiChallengeId = raceSource.Value(races.Value(), "qualificationId", std::string());
            table->CompChallengeId = raceSource.Value(races.Value(), "competitionId", std::string());
            for (const auto& r : raceSource.List(races.Value(), "races"))
            {
                OfflineraceDB::RaceItem item;
                item.TrackId = raceSource.Value(r, "trackId", std::string());
                item.Name = raceSource.Value(r, "name", std::string());
                item.BackgroundImgName = raceSource.Value(r, "background", std::string());
                table->RaceItems.push_back(std::move(item));
            }
            // This reader ends with the block, so its mistakes must be reported before leaving it.
            if (auto checked = raceSource.Check(); !checked)
                return checked;
        }
        scene.CreateGameObject("NakamaV2Service")->AddComponent<NakamaV2Service>();
        auto* areas = scene.CreateGameObject("AreaDB")->AddComponent<AreaDB>();
        SourceJson& read = catalogueSource;
        for (const auto& a : read.List(catalogue.Value(), "areas"))
        {
            AreaData area;
            area.Id = read.Value(a, "id", 0);
            area.Name = read.Value(a, "name", std::string());
            area.BundleListPreview = read.Value(a, "preview", std::string());
            area.BundleListRace = read.Value(a, "race", std::string());
            area.BundleListEditor = read.Value(a, "editor", std::string());
            area.ImageName = read.Value(a, "image", std::string());
            // Availability and visibility stand in the source as the numbers of their enumerators,
            // so reordering those enumerations changes the meaning of existing sources.
            area.Availability = static_cast<AreaData::EAvailability>(read.Value(a, "availability", 0));
            area.Visibility = static_cast<AreaData::EVisibility>(read.Value(a, "visibility", 0));
            // Falls back to -1 and not 0, because 0 is the id of a real item in the catalogue.
            area.ItemId = read.Value(a, "itemId", -1);
            area.Version = read.Value(a, "version", 0);
            area.CountryCode = read.Value(a, "country", std::string());
            areas->Areas.push_back(std::move(area));
        }
        if (auto checked = read.Check(); !checked)
            return checked;
        scene.CreateGameObject("ServerDB")->AddComponent<ServerDB>();
        // Moves the list out of the result, so `items` must not be read after this line. The icons
        // and the shop check have used it by now.
        scene.CreateGameObject("PlayerItemDB")->AddComponent<PlayerItemDB>()->Items = std::move(items).Value();
        scene.CreateGameObject("StoreDB")->AddComponent<StoreDB>()->Items = std::move(store).Value();
        // The advert placement table: the login fills in the server's placements, the boards of every area read it.
        if (auto adverts =
                AddAdvertPlacements(builtin, *scene.CreateGameObject("AdDefinitionDB")->AddComponent<AdDefinitionDB>());
            !adverts)
            return adverts;
        scene.CreateGameObject("AudioService")->AddComponent<AudioService>();
        auto* helpDb = scene.CreateGameObject("HelpDB")->AddComponent<HelpDB>();
        SourceJson& h = helpSource;
        for (const auto& c : h.List(help.Value(), "categories"))
        {
            HelpDB::Category category;
            category.Name = h.Value(c, "name", std::string());
            category.Title = h.Value(c, "title", std::string());
            // The page is given as the number of its enumerator, so the source depends on the
            // order of EMenuPageId.
            category.PageId = static_cast<ConfigData::EMenuPageId>(h.Value(c, "pageId", 0));
            for (const auto& p : h.List(c, "pages"))
                category.Pages.push_back({h.Value(p, "name", std::string()), h.Value(p, "title", std::string()),
                                          h.Value(p, "textFile", std::string()),
                                          h.Value(p, "imageFile", std::string())});
            helpDb->Categories.push_back(std::move(category));
        }
        // With this, the areas, races and help have all been checked before the bundle is written,
        // so a mistake in them leaves no new menu bundle.
        if (auto checked = h.Check(); !checked)
            return checked;
        // Added once all its objects and components are in place, directly before the write.
        builder.AddScene(scene);
        auto written = builder.Write(bundles);
        if (!written)
            return Result<void>::Fail(written.Error());
        bundleNames.push_back(written.Value());
    }

    // The 3D menu scene: its world and camera (with the frame timer the first-start quality choice reads).
    {
        BundleBuilder builder("menu3d");
        engine::Scene scene("Menu3d");
        engine::GameObject* managerObject = scene.CreateGameObject("MenuSceneManager");
        AddMenuWorld(scene, *managerObject->AddComponent<MenuSceneManager>());
        builder.AddScene(scene);
        auto written = builder.Write(bundles);
        if (!written)
            return Result<void>::Fail(written.Error());
        bundleNames.push_back(written.Value());
    }

    // The first scene, shipped as a built-in scene.
    {
        // This scene does not go through a BundleBuilder and adds no name to the bundle list. It
        // is written as plain JSON below `builtin`.
        engine::Scene scene("Startup");
        engine::GameObject* object = scene.CreateGameObject("Application");
        auto* resources = object->AddComponent<ResourceService>();
        resources->Bundles = Lists(startup.Value(), "bundleLists", startupSource);
        resources->AreaTemplates = Lists(startup.Value(), "areaTemplates", startupSource);
        auto* translations = object->AddComponent<TranslationDB>();
        for (const auto& p : phraseSource.List(phrases.Value(), "phrases"))
        {
            TranslationDB::Phrase phrase;
            // The position stands for the language: 0 is English, 1 is German. Code that picks a
            // translation by index depends on this order.
            phrase.Translations = {phraseSource.Value(p, "en", std::string()),
                                   phraseSource.Value(p, "de", std::string())};
            translations->Phrases.push_back(std::move(phrase));
        }
        auto* start = object->AddComponent<Startup>();
        start->MobileBundleList = startupSource.Value(startup.Value(), "mobileBundleList", std::string());
        start->DesktopBundleList = startupSource.Value(startup.Value(), "desktopBundleList", std::string());
        start->MinimalBundleList = startupSource.Value(startup.Value(), "minimalBundleList", std::string());
        // Checks the two readers still open: the startup source, including the layout note from
        // the menu block, and the phrases. It must come after the last value read from either.
        for (const SourceJson* read : {&startupSource, &phraseSource})
            if (auto checked = read->Check(); !checked)
                return checked;
        const std::vector<engine::GameObject*> rootObjects = scene.GetRootGameObjects();
        // A vector of plain pointers does not convert to one of pointers to const, so the pointers
        // are copied. The objects still belong to the scene, which must live until Write is done.
        std::vector<const engine::GameObject*> roots(rootObjects.begin(), rootObjects.end());
        json file = engine::SceneFile::Write("Startup", roots, nullptr);
        std::error_code ec;
        fs::create_directories(builtin / "scenes", ec);
        // The JSON is indented by one space, which keeps the file readable and its differences
        // small. Mode 0644 lets the owner write and everyone else read.
        auto written = engine::AtomicFile::Write(builtin / "scenes" / "Startup.json", file.dump(1), 0644);
        if (!written)
            return Result<void>::Fail(written.Error());
    }

    // Help texts.
    std::error_code ec;
    // The help folder is optional: without it the build goes on and writes no help texts.
    if (fs::exists(source / "help", ec))
    {
        fs::create_directories(builtin / "help", ec);
        // With the error code given, a folder that cannot be opened yields an empty iteration
        // instead of an exception.
        for (const auto& entry : fs::directory_iterator(source / "help", ec))
        {
            // Skips subfolders, and the iterator does not descend into them, so help texts must
            // lie directly in the folder.
            if (!entry.is_regular_file())
                continue;
            auto contents = engine::AtomicFile::Read(entry.path(), MAX_SOURCE_SIZE);
            if (!contents)
                return Result<void>::Fail(contents.Error());
            // Copies the bytes unchanged under the same file name; the contents are not parsed.
            auto written =
                engine::AtomicFile::Write(builtin / "help" / entry.path().filename(), contents.Value().bytes, 0644);
            if (!written)
                return Result<void>::Fail(written.Error());
        }
    }
    // The result of the menu interface, held back since the menu block. If it failed, the build
    // fails here although the other content has been written.
    return menuInterface;
}

} // namespace korveld::content
