#pragma once

// Shared by the pole simulation tests: a headless frame loop with one scene, a scene for templates that never
// runs, and the pole templates of the race content read through the scene-file field visitor.

#include "engine/assets/SceneArchive.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korveld::test_support
{

/// Answers materials by name, made on first request (the bundle a pole template would be read from).
class NamedMaterialSource final : public engine::IAssetSource
{
public:
    std::shared_ptr<void> LoadAsset(engine::AssetKind kind, const std::string& path) override
    {
        if (kind != engine::AssetKind::Material)
        {
            return nullptr;
        }
        auto& material = Materials[path];
        if (material == nullptr)
        {
            material = std::make_shared<engine::Material>(path);
        }
        return material;
    }
    std::map<std::string, std::shared_ptr<engine::Material>> Materials;
};

class PoleSimFixture : public ::testing::Test
{
protected:
    PoleSimFixture() : mTemplates("templates") { mScene = &host.GetScenes().CreateScene("poles"); }

    /// The "poles" table of the race renderer content.
    static nlohmann::json PoleEntries()
    {
        std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/race_renderers.json");
        EXPECT_TRUE(in.good());
        const nlohmann::json content = nlohmann::json::parse(in, nullptr, false);
        EXPECT_FALSE(content.is_discarded());
        return content.is_discarded() ? nlohmann::json::object() : content.at("poles");
    }

    /// Reads the template settings of `sim` from one pole entry, as a scene file would.
    template <class Sim> void ReadSettings(Sim& sim, const nlohmann::json& entry)
    {
        engine::SceneArchive archive(entry, &source);
        sim.Serialize(archive);
    }

    /// A template object (never started) carrying `Sim`.
    template <class Sim> Sim* MakeTemplate(const std::string& name)
    {
        return mTemplates.CreateGameObject(name)->template AddComponent<Sim>();
    }

    /// A running copy of `original` in the loop's scene.
    template <class Sim> Sim* Place(const Sim& original)
    {
        engine::GameObject* copy = host.GetScenes().Instantiate(*original.GetGameObject(), *mScene);
        return copy != nullptr ? copy->template GetComponent<Sim>() : nullptr;
    }

    /// One frame of 1/60 s.
    void Frame(double seconds = 1.0 / 60.0) { host.Step(seconds); }

    engine::HeadlessHost host;
    NamedMaterialSource source;
    engine::Scene* mScene = nullptr;

private:
    engine::Scene mTemplates;
};

} // namespace korveld::test_support
