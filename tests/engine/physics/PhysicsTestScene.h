#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/math/Color.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace korveld::engine::test
{

/// A loaded scene with a Bullet physics world made current, and builders for the usual test objects.
class PhysicsTestScene : public ::testing::Test
{
protected:
    PhysicsTestScene()
    {
        PhysicsRegistry::ResetAll();
        LayerMask::Reset();
        mScenes.MakeCurrent();
        mScene = &mScenes.CreateScene("physics test");
        mWorld = std::make_unique<BulletPhysicsWorld>();
        mWorld->MakeCurrent();
    }

    ~PhysicsTestScene() override { mWorld.reset(); }

    GameObject* Make(const std::string& name, const Vector3& position, int layer = 0)
    {
        GameObject* go = mScene->CreateGameObject(name);
        go->GetTransform()->SetPosition(position);
        go->SetLayer(layer);
        return go;
    }

    BoxCollider* MakeBox(const std::string& name, const Vector3& position, const Vector3& size, int layer = 0)
    {
        GameObject* go = Make(name, position, layer);
        BoxCollider* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        return box;
    }

    /// A square of side `side` in the xz plane at height 0 (local), two triangles facing up:
    /// triangle 0 = (v0, v1, v2), triangle 1 = (v2, v1, v3) with v0 (0,0,0), v1 (0,0,s), v2 (s,0,0), v3 (s,0,s).
    static std::shared_ptr<Mesh> MakeQuadMesh(float side, const std::vector<Color>& colors = {})
    {
        auto mesh = std::make_shared<Mesh>("quad");
        mesh->SetVertices({Vector3(0, 0, 0), Vector3(0, 0, side), Vector3(side, 0, 0), Vector3(side, 0, side)});
        EXPECT_TRUE(mesh->SetTriangles({0, 1, 2, 2, 1, 3}).IsOk());
        if (!colors.empty())
        {
            EXPECT_TRUE(mesh->SetColors(colors).IsOk());
        }
        return mesh;
    }

    MeshCollider* MakeMeshObject(const std::string& name, const Vector3& position, std::shared_ptr<Mesh> mesh,
                                 int layer = 0)
    {
        GameObject* go = Make(name, position, layer);
        MeshCollider* collider = go->AddComponent<MeshCollider>();
        collider->SetSharedMesh(std::move(mesh));
        return collider;
    }

    SceneManager mScenes;
    Scene* mScene = nullptr;
    std::unique_ptr<BulletPhysicsWorld> mWorld;
};

} // namespace korveld::engine::test
