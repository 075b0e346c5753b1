#pragma once

#include <memory>
#include <string>

#include "engine/null/HeadlessHost.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace korveld::engine::test
{

/// A unit quad in the x-y plane facing -z (towards a camera at negative z looking along +z).
inline std::shared_ptr<Mesh> MakeQuad(const std::string& name = "Quad")
{
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices({{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}});
    (void)mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

/// Headless frame loop with the render system reset to a fresh null backend and hooked into the loop.
struct RenderFixture
{
    RenderFixture()
    {
        RenderSystem::Get().Reset();
        hookId = RenderSystem::Get().InstallInto(host.GetLoop());
        scene = &host.GetScenes().CreateScene("render test");
    }
    ~RenderFixture() { host.GetLoop().RenderHooks().Remove(hookId); }

    NullRenderBackend& Backend() { return *RenderSystem::Get().GetNullBackend(); }

    GameObject* MakeObject(const std::string& name) { return scene->CreateGameObject(name); }

    /// An object with a quad mesh and a renderer using material.
    MeshRenderer* MakeDrawable(const std::string& name, std::shared_ptr<Material> material,
                               std::shared_ptr<Mesh> mesh = nullptr)
    {
        GameObject* object = MakeObject(name);
        object->AddComponent<MeshFilter>()->SetSharedMesh(mesh ? mesh : MakeQuad(name + " mesh"));
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(std::move(material));
        return renderer;
    }

    HeadlessHost host;
    Scene* scene = nullptr;
    HookId hookId = 0;
};

} // namespace korveld::engine::test
