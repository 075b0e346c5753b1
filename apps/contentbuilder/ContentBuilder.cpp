#include "apps/contentbuilder/ContentBuilder.h"

#include "apps/contentbuilder/AreaPictureContent.h"
#include "apps/contentbuilder/AreaTerrain.h"
#include "apps/contentbuilder/BackdropContent.h"
#include "apps/contentbuilder/BundleBuilder.h"
#include "apps/contentbuilder/CoreContent.h"
#include "apps/contentbuilder/CourseContent.h"
#include "apps/contentbuilder/EditorSceneContent.h"
#include "apps/contentbuilder/PreviewContent.h"
#include "apps/contentbuilder/SourceJson.h"
#include "apps/contentbuilder/UiContent.h"
#include "apps/contentbuilder/WorldContent.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/Log.h"
#include "engine/math/PerlinNoise.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/SceneLightmaps.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "engine/terrain/TerrainLightmapBaker.h"
#include "engine/ui/UiComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/editor/EditorComponents.h"
#include "game/menu/editor/CreateTrack.h"
#include "game/world/area/TerrainNeighbors.h"
#include "game/world/area/TiledTextureInfo.h"
#include "game/world/area/WorldComponents.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace korveld::content
{

using namespace korveld::engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
constexpr size_t MAX_SOURCE_SIZE = 16u << 20;

Result<json> ReadJson(const fs::path& path)
{
    auto contents = AtomicFile::Read(path, MAX_SOURCE_SIZE);
    if (!contents || !contents.Value().exists)
        return Result<json>::Fail("cannot read " + path.string());
    json value = json::parse(contents.Value().bytes, nullptr, false);
    if (value.is_discarded())
        return Result<json>::Fail(path.string() + " is not valid JSON");
    return Result<json>::Ok(std::move(value));
}

/// Layer of the ski area's terrain objects ("Terrain"); ground rays of course projection test against it.
constexpr int TERRAIN_LAYER = 8;

/// Repeat of the snow detail texture on the ground, metres.
constexpr float SNOW_TILE = 8.0f;
/// Side of the snow detail texture, texels.
constexpr int SNOW_SIZE = 128;

/// Tileable value noise on a SNOW_SIZE grid: lattice values every `cell` texels, wrapped, smoothly interpolated.
float WrappedNoise(int x, int y, int cell, std::uint32_t seed)
{
    const int cells = SNOW_SIZE / cell;
    auto lattice = [&](int i, int j)
    {
        std::uint32_t h = static_cast<std::uint32_t>((i % cells + cells) % cells) * 73856093u ^
                          static_cast<std::uint32_t>((j % cells + cells) % cells) * 19349663u ^ seed;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFFu) / 65535.0f;
    };
    const int i = x / cell;
    const int j = y / cell;
    const float fx = static_cast<float>(x % cell) / static_cast<float>(cell);
    const float fy = static_cast<float>(y % cell) / static_cast<float>(cell);
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
    const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

/// The snow detail texture of the ground: soft drifts and a fine grain with a few glints, near white with a cold
/// tint, tileable, generated so the content needs no picture sources.
std::shared_ptr<Texture2D> SnowTexture()
{
    auto texture = std::make_shared<Texture2D>(SNOW_SIZE, SNOW_SIZE);
    texture->SetName("snow");
    texture->SetFilterMode(FilterMode::Bilinear);
    for (int y = 0; y < SNOW_SIZE; ++y)
    {
        for (int x = 0; x < SNOW_SIZE; ++x)
        {
            const float drifts = WrappedNoise(x, y, 32, 11u) * 0.6f + WrappedNoise(x, y, 16, 23u) * 0.4f;
            const float grain = WrappedNoise(x, y, 2, 37u) * 0.6f + WrappedNoise(x, y, 4, 41u) * 0.4f;
            const float glint = WrappedNoise(x, y, 1, 53u) > 0.985f ? 0.06f : 0.0f;
            const float shade = 0.86f + 0.07f * drifts + 0.05f * grain + glint;
            texture->SetPixel(x, y, Color(shade * 0.97f, shade * 0.985f, std::min(shade * 1.03f, 1.0f), 1.0f));
        }
    }
    texture->Apply();
    return texture;
}

/// How the area's "Sun" object is turned: its light travels along the turned forward axis.
Quaternion SunRotation()
{
    return Quaternion::Euler(32.0f, -70.0f, 0.0f);
}

/// The area's terrain object: a Terrain with its snow layer and a TerrainCollider over the same heights (the
/// bundle asset "terrain"), marked as a tile with tiled ground textures and with its (here absent) neighbour
/// tiles named. The terrain's origin is the area's (0, 0, 0) corner.
void AddAreaTerrain(Scene& scene, const HeightfieldAsset& field)
{
    GameObject* object = scene.CreateGameObject("Terrain");
    object->SetLayer(TERRAIN_LAYER);
    auto data = std::make_shared<TerrainData>(field.resolution, Vector3(field.sizeX, field.sizeY, field.sizeZ));
    (void)data->SetHeights(field.heights);
    TerrainLayer snow;
    snow.name = "snow";
    snow.diffuseTexture = SnowTexture();
    snow.tileSize = Vector2(SNOW_TILE, SNOW_TILE);
    data->SetTerrainLayers({snow});
    auto* terrain = object->AddComponent<Terrain>();
    terrain->SetTerrainData(data);
    // Light map 0: the sun and sky the relief lets through, baked for the scene's sun. The course meshes laid on
    // the terrain read the same map through their terrain light-map coordinates.
    terrain->SetLightmapIndex(0);
    terrain->SetLightmapScaleOffset(Vector4(1.0f, 1.0f, 0.0f, 0.0f));
    object->AddComponent<SceneLightmaps>()->Lightmaps = {
        TerrainLightmapBaker::Bake(*data, SunRotation() * Vector3::Forward())};
    object->AddComponent<TerrainCollider>()->SetTerrainData(data);
    // One tile per area: no neighbours to match at its borders.
    object->AddComponent<TerrainNeighbors>();
    object->AddComponent<TiledTextureInfo>();
}

/// Sky of the area views, opaque.
constexpr Color AREA_SKY{0.55f, 0.72f, 0.92f, 1.0f};
/// Far plane of the area camera, metres: the far end of the largest area stays in view.
constexpr float AREA_CAMERA_FAR = 6000.0f;

Result<Vector3> ReadVector(const json& node, const char* key)
{
    if (!node.contains(key) || !node[key].is_array() || node[key].size() != 3)
        return Result<Vector3>::Fail(std::string("area camera needs ") + key + " as [x, y, z]");
    float v[3];
    for (std::size_t i = 0; i < 3; ++i)
        if (!engine::JsonFields::As(node[key][i], v[i]))
            return Result<Vector3>::Fail(std::string("area camera: ") + key + " holds a value that is not a number");
    return Result<Vector3>::Ok(Vector3(v[0], v[1], v[2]));
}

/// The camera of the area's core scene ("Main Camera"): it shows the area whenever the area's core is loaded
/// and nothing else draws over it (the 3D menu scene is hidden outside its own state).
Result<void> AddAreaCamera(Scene& scene, const json& area)
{
    if (!area.contains("camera"))
        return Result<void>::Fail("area entry needs a camera");
    auto position = ReadVector(area["camera"], "position");
    auto lookAt = ReadVector(area["camera"], "lookAt");
    if (!position || !lookAt)
        return Result<void>::Fail(!position ? position.Error() : lookAt.Error());
    GameObject* object = scene.CreateGameObject("Main Camera");
    object->SetTag("MainCamera");
    auto* camera = object->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(AREA_SKY);
    camera->SetFarClipPlane(AREA_CAMERA_FAR);
    object->GetTransform()->SetPosition(position.Value());
    object->GetTransform()->LookAt(lookAt.Value());
    return Result<void>::Ok();
}

Result<std::string> BuildArea(const json& area, const fs::path& courseSource, const fs::path& bundles,
                              SourceJson& source)
{
    std::string bundleName = source.Value(area, "bundle", std::string());
    std::string sceneName = source.Value(area, "scene", std::string());
    const int areaId = source.Value(area, "id", -1);
    if (source.HasMistakes())
        return Result<std::string>::Fail(source.Check().Error());
    if (bundleName.empty() || sceneName.empty() || !area.contains("terrain"))
        return Result<std::string>::Fail("area entry needs bundle, scene and terrain");
    AreaTerrainSettings settings = ReadTerrainSettings(area["terrain"], source);
    if (auto checked = source.Check(); !checked)
        return Result<std::string>::Fail(checked.Error());
    HeightfieldAsset field = GenerateAreaTerrain(settings);

    BundleBuilder builder(bundleName);

    Scene scene(sceneName);
    GameObject* sun = scene.CreateGameObject("Sun");
    sun->GetTransform()->SetLocalRotation(SunRotation());
    auto* light = sun->AddComponent<Light>();
    light->SetType(LightType::Directional);
    light->SetIntensity(1.0f);
    // Skiers, poles and trees throw soft shadows; the relief's own are in the terrain's light map.
    light->SetShadows(LightShadows::Soft);
    light->SetShadowStrength(0.8f);
    AddAreaTerrain(scene, field);
    if (auto camera = AddAreaCamera(scene, area); !camera)
        return Result<std::string>::Fail(camera.Error());
    if (auto world = AddWorldContent(area, settings, scene); !world)
        return Result<std::string>::Fail(world.Error());
    AddBackdrop(settings, scene);
    AddCourseAnchors(areaId, settings, scene);
    auto looks = ReadWeatherLooks(courseSource);
    auto layers = ReadCourseLayers(courseSource);
    if (!looks || !layers)
        return Result<std::string>::Fail(!looks ? looks.Error() : layers.Error());
    // The area's default look is its sunny one.
    const auto sunny = std::find_if(looks.Value().begin(), looks.Value().end(),
                                    [](const WeatherSetting& look) { return look.Weather == WeatherType::Sun; });
    if (sunny == looks.Value().end())
        return Result<std::string>::Fail("weather.json has no sunny look");
    if (auto setup = AddCoreSceneSetup(scene, *sunny, {layers.Value().terrainMask, layers.Value().trackLayer}); !setup)
        return Result<std::string>::Fail(setup.Error());
    builder.AddScene(scene);
    return builder.Write(bundles);
}

/// The area's map picture for the area tiles, under the built-in name its "picture" gives (e.g. "areas/test"),
/// with the sample courses that run on it. An area without a picture name has none.
Result<void> BuildAreaPictureOf(const json& area, const std::vector<SampleCourse>& courses, const fs::path& builtin,
                                SourceJson& source)
{
    const std::string picture = source.Value(area, "picture", std::string());
    if (auto checked = source.Check(); !checked)
        return checked;
    if (picture.empty())
        return Result<void>::Ok();
    const int areaId = source.Value(area, "id", -1);
    std::vector<SampleCourse> own;
    std::copy_if(courses.begin(), courses.end(), std::back_inserter(own),
                 [areaId](const SampleCourse& course) { return course.areaId == areaId; });
    const AreaTerrainSettings settings = ReadTerrainSettings(area["terrain"], source);
    if (auto checked = source.Check(); !checked)
        return checked;
    return BuildAreaPicture(area, settings, own, builtin / (picture + ".png"));
}
} // namespace

Result<BuiltContent> BuildContent(const fs::path& source, const fs::path& out)
{
    RegisterEngineComponents();
    RegisterUiComponents();
    RegisterCoreComponents();
    RegisterWorldComponents();
    RegisterCourseComponents();
    RegisterEditorComponents();
    menu::RegisterEditorMenuComponents();
    auto areas = ReadJson(source / "areas.json");
    if (!areas)
        return Result<BuiltContent>::Fail(areas.Error());
    if (!areas.Value().contains("areas") || !areas.Value()["areas"].is_array())
        return Result<BuiltContent>::Fail("areas.json has no area list");

    fs::path bundles = out / "bundles";
    fs::path builtin = out / "builtin";
    std::error_code ec;
    fs::remove_all(bundles, ec);
    fs::create_directories(bundles, ec);
    fs::create_directories(builtin, ec);
    if (ec)
        return Result<BuiltContent>::Fail("cannot create " + out.string() + ": " + ec.message());

    auto courses = ReadCourseIndex(source / "course");
    if (!courses)
        return Result<BuiltContent>::Fail(courses.Error());

    BuiltContent built;
    SourceJson areaSource((source / "areas.json").string());
    for (const json& area : areas.Value()["areas"])
    {
        if (!areaSource.IsObject(area, "areas[]"))
            return Result<BuiltContent>::Fail(areaSource.Check().Error());
        const json withWorld = WithWorld(area, source / "world");
        auto name = BuildArea(withWorld, source / "course", bundles, areaSource);
        if (!name)
            return Result<BuiltContent>::Fail(name.Error());
        built.bundles.push_back(name.Value());
        if (auto picture = BuildAreaPictureOf(withWorld, courses.Value(), builtin, areaSource); !picture)
            return Result<BuiltContent>::Fail(picture.Error());
    }

    if (auto course = BuildCourseContent(source / "course", bundles, built.bundles); !course)
        return Result<BuiltContent>::Fail(course.Error());
    auto editor = BuildEditorScene(source / "course", bundles);
    if (!editor)
        return Result<BuiltContent>::Fail(editor.Error());
    built.bundles.push_back(editor.Value());
    // The interface first: the menu scene in the core content is laid out with its theme and sprite sheets.
    if (auto ui = BuildUiContent(source / "ui", builtin); !ui)
        return Result<BuiltContent>::Fail(ui.Error());
    if (auto core = BuildCoreContent(source / "core", bundles, builtin, built.bundles); !core)
        return Result<BuiltContent>::Fail(core.Error());

    // Every bundle we build ships with the application; downloaded ones come from the content host.
    std::string list;
    for (const auto& name : built.bundles)
        list += name + "\n";
    for (const char* file : {"bundlelist.txt", "includedbundles.txt"})
    {
        auto written = AtomicFile::Write(builtin / file, list, 0644);
        if (!written)
            return Result<BuiltContent>::Fail(written.Error());
    }

    // Built-in text sources are copied as they are, and so are the skier templates (the race controller builds
    // its skiers from them while the race scenes carry no skier models).
    auto copyTree = [](const fs::path& from, const fs::path& to) -> Result<void>
    {
        std::error_code error;
        if (!fs::exists(from, error))
            return Result<void>::Ok();
        for (const auto& entry : fs::recursive_directory_iterator(from, error))
        {
            if (!entry.is_regular_file())
                continue;
            fs::path target = to / fs::relative(entry.path(), from);
            fs::create_directories(target.parent_path(), error);
            auto contents = AtomicFile::Read(entry.path(), MAX_SOURCE_SIZE);
            if (!contents)
                return Result<void>::Fail(contents.Error());
            auto written = AtomicFile::Write(target, contents.Value().bytes, 0644);
            if (!written)
                return Result<void>::Fail(written.Error());
        }
        return Result<void>::Ok();
    };
    for (const auto& [from, to] :
         {std::pair{source / "builtin", builtin}, std::pair{source / "skier", builtin / "skier"}})
    {
        if (auto copied = copyTree(from, to); !copied)
            return Result<BuiltContent>::Fail(copied.Error());
    }
    Log::Info("content built: " + std::to_string(built.bundles.size()) + " bundles");
    return Result<BuiltContent>::Ok(std::move(built));
}

} // namespace korveld::content
