/*
 * Gives a race scene its weather particles and advert boards from the JSON files of the course
 * sources. AddRaceDressing first reads weather.json and points each weather setting at a particle
 * template, building one template per name and sharing it; then it finds area 0 in areas.json, one
 * directory up, and passes its terrain settings to AddAdvertBoards. The setup must already hold
 * its weather settings, as their number is checked against the file. A failure returns at once,
 * and what was built before it stays in the scene.
 */
#include "apps/contentbuilder/RaceDressingContent.h"

#include "apps/contentbuilder/AdvertContent.h"
#include "apps/contentbuilder/AreaTerrain.h"
#include "apps/contentbuilder/SourceJson.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/RaceSceneSetup.h"
#include "game/world/MovingParticleSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Result;
using engine::Vector3;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{

// 1 MiB, passed as the limit for areas.json as well.
constexpr std::size_t MAX_WEATHER_SIZE = 1u << 20;

/// A soft round flake: white, alpha falling off from the centre.
std::shared_ptr<engine::Texture2D> FlakeTexture()
{
    constexpr int SIZE = 16;
    auto texture = std::make_shared<engine::Texture2D>(SIZE, SIZE);
    texture->SetName("snow flake");
    for (int y = 0; y < SIZE; ++y)
    {
        for (int x = 0; x < SIZE; ++x)
        {
            // Maps pixel centres to -1..1: x = 0 gives -0.9375 and x = 15 gives 0.9375, so the
            // flake is symmetric.
            const float dx = (static_cast<float>(x) + 0.5f) / SIZE * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / SIZE * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // In the corners d is about 1.33. Without the clamp a would be -0.33, and the curve
            // below would turn that into a visible alpha of about 0.39.
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            texture->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, a * a * (3.0f - 2.0f * a)));
        }
    }
    texture->Apply();
    return texture;
}

/// Falling snow filling a 50 m × 60 m × 50 m box in front of the camera (tall, so flakes fall against the sky too):
/// flakes drift down, slowly gathering speed (to about 2 m/s), each living 10 to 14 s; about one flake per 25 m³.
MovingParticleSystem* Snowfall(GameObject& parent)
{
    GameObject* object = parent.CreateChild("SnowFall");
    auto* particles = object->AddComponent<engine::ParticleSystem>();
    auto& main = particles->Main();
    main.loop = true;
    main.duration = 10.0f;
    main.startLifetime = {10.0f, 14.0f};
    main.startSpeed = {0.0f, 0.3f};
    main.startSize = {0.08f, 0.16f};
    main.startRotation = {0.0f, 360.0f};
    main.startColor = {Color(1.0f, 1.0f, 1.0f, 0.75f), Color(0.95f, 0.97f, 1.0f, 0.95f)};
    main.gravityModifier = 0.02f;
    main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    // 500 flakes a second with a mean life of 12 s make 6000 alive at once, just the cap; a higher
    // rate or longer life needs a higher cap.
    main.maxParticles = 6000;
    particles->Emission().rateOverTime = 500.0f;
    particles->Shape().shapeType = engine::ParticleSystemShapeType::Box;
    particles->Shape().boxSize = Vector3(50.0f, 60.0f, 50.0f);
    auto material = std::make_shared<engine::Material>("Particles/Snow");
    material->SetName("snow flakes");
    material->SetMainColor(Color::White());
    material->SetMainTexture(FlakeTexture());
    material->SetRenderQueue(engine::Material::TRANSPARENT_RENDER_QUEUE);
    particles->SetMaterial(material);
    auto* moving = object->AddComponent<MovingParticleSystem>();
    // The same extents as the emission box above; change both together.
    moving->Size = Vector3(50.0f, 60.0f, 50.0f);
    return moving;
}

} // namespace

Result<void> AddRaceDressing(const fs::path& courseSource, engine::Scene& scene, RaceSceneSetup& setup)
{
    const fs::path path = courseSource / "weather.json";
    // A missing file can come back as a successful read with exists false, so both are tested.
    auto contents = engine::AtomicFile::Read(path, MAX_WEATHER_SIZE);
    if (!contents || !contents.Value().exists)
        return Result<void>::Fail("cannot read " + path.string());
    // With exceptions off, malformed JSON yields a discarded value, which the next test catches.
    const json doc = json::parse(contents.Value().bytes, nullptr, false);
    // Entries and settings are paired by index below, so their numbers must be equal.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("weather") || !doc["weather"].is_array() ||
        doc["weather"].size() != setup.WeatherSettings.size())
        return Result<void>::Fail(path.string() + " does not match the race scene's looks");

    GameObject* templates = setup.GetGameObject()->CreateChild("WeatherParticles");
    // Switched off before any template is added beneath it, so none starts to run.
    templates->SetActive(false);
    // Known particle templates by the names the looks give them.
    std::map<std::string, MovingParticleSystem* (*)(GameObject&)> makers = {{"SnowFall", &Snowfall}};
    std::map<std::string, MovingParticleSystem*> made;
    for (std::size_t i = 0; i < setup.WeatherSettings.size(); ++i)
    {
        SourceJson source(path.string());
        const std::string name = source.Value(doc["weather"][i], "ParticlePrefab", std::string());
        if (auto checked = source.Check(); !checked)
            return checked;
        // No name means no particles: the setting keeps the ParticlePrefab it had.
        if (name.empty())
            continue;
        if (made.count(name) == 0)
        {
            const auto maker = makers.find(name);
            if (maker == makers.end())
                return Result<void>::Fail(path.string() + ": unknown weather particles '" + name + "'");
            made[name] = maker->second(*templates);
        }
        setup.WeatherSettings[i].ParticlePrefab = made[name];
    }

    // The boards stand on area 0's terrain: its settings come from the area list beside the course sources.
    const fs::path areasPath = courseSource.parent_path() / "areas.json";
    auto areas = engine::AtomicFile::Read(areasPath, MAX_WEATHER_SIZE);
    // A file that is unreadable, missing or malformed ends up as a document that is no object; the
    // list is then empty and the last error below is returned.
    const json areaDoc = areas && areas.Value().exists ? json::parse(areas.Value().bytes, nullptr, false) : json();
    SourceJson source(areasPath.string());
    static const json none = json::array();
    const json& list = areaDoc.is_object() ? source.List(areaDoc, "areas") : none;
    for (const json& area : list)
    {
        // The default of -1 keeps an entry without an id from passing as area 0. The first match
        // ends the search.
        if (area.is_object() && source.Value(area, "id", -1) == 0 && area.contains("terrain"))
        {
            const AreaTerrainSettings settings = ReadTerrainSettings(area["terrain"], source);
            if (auto checked = source.Check(); !checked)
                return checked;
            return AddAdvertBoards(settings, scene, setup);
        }
    }
    // Reading errors say more than the general message below, so they go first.
    if (auto checked = source.Check(); !checked)
        return checked;
    return Result<void>::Fail(areasPath.string() + " has no terrain for area 0");
}

} // namespace korveld::content
