#pragma once

// A race scene for the course renderers: the headless frame loop, a Bullet physics world with the terrain as one
// sloped mesh collider on its own layer, red and blue pole templates in a template store, and helpers to build a
// renderer, read the ground property under a ray, and straight or curved courses.

#include "engine/async/IMillisecondClock.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/course/Flag.h"
#include "game/model/TrackDefinition.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace korveld::test_support
{

class RaceCourseFixture : public ::testing::Test
{
protected:
    static constexpr int GROUND_LAYER = 8;
    static constexpr int TRACK_LAYER = 9;

    RaceCourseFixture() : mTemplates("templates")
    {
        engine::PhysicsRegistry::ResetAll();
        engine::LayerMask::Reset();
        mScene = &host.GetScenes().CreateScene("race");
        mWorld = std::make_unique<engine::BulletPhysicsWorld>();
        mWorld->MakeCurrent();
        RedPole = MakePoleTemplate("red pole", Flag::EFlagColor::Red);
        BluePole = MakePoleTemplate("blue pole", Flag::EFlagColor::Blue);
        weather.Weather = WeatherType::Sun;
    }

    ~RaceCourseFixture() override
    {
        host.GetScenes().UnloadAllButPersistent();
        mWorld.reset();
    }

    /// The terrain: the plane y = -grade × z over x in [-halfWidth, halfWidth], z in [-50, length].
    void MakeGround(float grade, float length = 400.0f, float halfWidth = 200.0f)
    {
        auto mesh = std::make_shared<engine::Mesh>("ground");
        const float z0 = -50.0f;
        mesh->SetVertices(
            {engine::Vector3(-halfWidth, grade * 50.0f, z0), engine::Vector3(-halfWidth, -grade * length, length),
             engine::Vector3(halfWidth, grade * 50.0f, z0), engine::Vector3(halfWidth, -grade * length, length)});
        EXPECT_TRUE(mesh->SetTriangles({0, 1, 2, 2, 1, 3}).IsOk());
        engine::GameObject* go = mScene->CreateGameObject("ground");
        go->SetLayer(GROUND_LAYER);
        go->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
        mGrade = grade;
    }

    float GroundHeight(float z) const { return -mGrade * z; }

    /// A level ground piece at height y over x0..x1, z0..z1.
    void AddGroundQuad(float x0, float x1, float z0, float z1, float y)
    {
        auto mesh = std::make_shared<engine::Mesh>("ground piece");
        mesh->SetVertices({engine::Vector3(x0, y, z0), engine::Vector3(x0, y, z1), engine::Vector3(x1, y, z0),
                           engine::Vector3(x1, y, z1)});
        EXPECT_TRUE(mesh->SetTriangles({0, 1, 2, 2, 1, 3}).IsOk());
        engine::GameObject* go = mScene->CreateGameObject("ground piece");
        go->SetLayer(GROUND_LAYER);
        go->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
    }

    template <class R> R* MakeRenderer(const std::string& name = "course")
    {
        R* renderer = mScene->CreateGameObject(name)->template AddComponent<R>();
        renderer->TerrainLayer = 1u << GROUND_LAYER;
        renderer->TrackLayer = TRACK_LAYER;
        renderer->SetBudgetClock(&clock);
        return renderer;
    }

    template <class T> engine::Result<void> Run(engine::Task<engine::Result<void>> task)
    {
        auto run = RunTask(host, std::move(task));
        EXPECT_TRUE(run.value.has_value()) << "pass did not end";
        return run.value.value_or(engine::Result<void>::Fail("pass did not end"));
    }

    engine::Result<void> Run(engine::Task<engine::Result<void>> task) { return Run<void>(std::move(task)); }

    /// Adds a control point at (x, ground, z).
    static void AddCp(TrackDefinition& course, float x, float z, TrackDefinition::EGateType gate, float width,
                      float ice = 0.0f, bool split = false)
    {
        course.AddControlPoint(engine::Vector3(x, 100.0f, z), engine::Vector3::Up(), gate, split, width, ice);
    }

    /// The ground property the skier reads under a ray from above at (x, z) on the course layer: the hit
    /// triangle's vertex alphas blended with the hit's barycentric weights. Also answers the hit's mesh.
    struct GroundProperty
    {
        float alpha = 0.0f;
        const engine::Mesh* mesh = nullptr;
        int triangle = -1;
        engine::Vector3 barycentric;
    };
    std::optional<GroundProperty> ReadGroundProperty(float x, float z) const
    {
        const auto hit = engine::Physics::Raycast(engine::Vector3(x, 500.0f, z), engine::Vector3::Down(), 2000.0f,
                                                  1u << TRACK_LAYER);
        if (!hit || hit->GetCollider() == nullptr || hit->GetCollider()->GetMeshGeometry() == nullptr)
        {
            return std::nullopt;
        }
        GroundProperty out;
        out.mesh = hit->GetCollider()->GetMeshGeometry();
        out.triangle = hit->triangleIndex;
        out.barycentric = hit->barycentricCoordinate;
        const std::vector<int> tris = out.mesh->GetTriangles();
        const auto& colors = out.mesh->GetColors();
        const std::size_t t = static_cast<std::size_t>(hit->triangleIndex) * 3;
        const engine::Vector3& b = hit->barycentricCoordinate;
        out.alpha = b.x * colors[static_cast<std::size_t>(tris[t])].a +
                    b.y * colors[static_cast<std::size_t>(tris[t + 1])].a +
                    b.z * colors[static_cast<std::size_t>(tris[t + 2])].a;
        return out;
    }

    engine::HeadlessHost host;
    /// Never advances: the passes run in one frame.
    engine::ManualMillisecondClock clock;
    WeatherSetting weather;
    FakeTerrainManager terrain;
    const Flag* RedPole = nullptr;
    const Flag* BluePole = nullptr;
    engine::Scene* mScene = nullptr;

private:
    const Flag* MakePoleTemplate(const std::string& name, Flag::EFlagColor color)
    {
        engine::GameObject* go = mTemplates.CreateGameObject(name);
        Flag* flag = go->AddComponent<Flag>();
        flag->FlagColor = color;
        return flag;
    }

    engine::Scene mTemplates;
    std::unique_ptr<engine::BulletPhysicsWorld> mWorld;
    float mGrade = 0.0f;
};

} // namespace korveld::test_support
