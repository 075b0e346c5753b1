#pragma once

// Builders for the tree tests and benchmarks: a tree manager with its library of 3D templates (two sub-meshes each:
// trunk and crown, a material per sub-mesh) and square forests with trees placed by hand in chosen parts.

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::test_support
{

/// A tree manager object with a library on it, and the templates under an inactive "Templates" child.
class ForestScene
{
public:
    explicit ForestScene(engine::Scene& scene) : mScene(&scene)
    {
        Root = scene.CreateGameObject("Trees");
        Manager = Root->AddComponent<TreeManager>();
        Repo = Root->AddComponent<TreeRepo>();
        Manager->TreeRepo = Repo;
        mTemplates = scene.CreateGameObject("Templates");
        mTemplates->SetActive(false);
        Repo->BillboardsTilingX = 4;
        Repo->BillboardsTilingY = 2;
        Repo->BillboardMaterial = std::make_shared<engine::Material>("Cutout");
        Repo->BillboardMaterial->SetName("billboards");
        Repo->BillboardFadeMaterial = std::make_shared<engine::Material>("Cutout");
        Repo->BillboardFadeMaterial->SetName("billboards fading");
    }

    /// A 3D template with a trunk and a crown sub-mesh (a tetrahedron each, sharing no vertex).
    engine::GameObject* MakeTemplate(const std::string& name)
    {
        engine::GameObject* object = mTemplates->CreateChild(name);
        auto mesh = std::make_shared<engine::Mesh>(name);
        mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0}, {1, 2, 0}, {0, 4, 0}, {0, 2, 1}});
        mesh->SetSubMeshCount(2);
        (void)mesh->SetTriangles({0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2}, 0);
        (void)mesh->SetTriangles({4, 5, 6, 4, 6, 7, 4, 7, 5, 5, 7, 6}, 1);
        mesh->RecalculateBounds();
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto trunk = std::make_shared<engine::Material>("Standard");
        trunk->SetName(name + " trunk");
        auto crown = std::make_shared<engine::Material>("Standard");
        crown->SetName(name + " crown");
        object->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({trunk, crown});
        return object;
    }

    /// A layer of `templates` templates, each 4 × 10 × 4 m, on consecutive atlas tiles.
    TreeRepo::TreeLayer& AddLayer(int templates, TreeRepo* repo = nullptr)
    {
        TreeRepo& target = repo != nullptr ? *repo : *Repo;
        TreeRepo::TreeLayer& layer = target.TreeLayers.emplace_back();
        for (int t = 0; t < templates; ++t)
        {
            TreeRepo::TreeTemplate& entry = layer.Templates.emplace_back();
            entry.Prefab =
                MakeTemplate("tree " + std::to_string(target.TreeLayers.size() - 1) + "." + std::to_string(t));
            entry.Size = engine::Vector3(4.0f, 10.0f, 4.0f);
            entry.BillboardOffset = t;
        }
        return layer;
    }

    /// A square forest child of the manager: corners (x, z) .. (x + size, z + size), clockwise, 10 m border.
    TreePolyArea* AddForest(const std::string& name, float x, float z, float size)
    {
        auto* forest = Root->CreateChild(name)->AddComponent<TreePolyArea>();
        forest->Points = {{x, z}, {x, z + size}, {x + size, z + size}, {x + size, z}};
        forest->Border = 10.0f;
        forest->CalculateBounds();
        forest->RecreatePolys();
        return forest;
    }

    /// `count` trees of one template and importance into a part (edge index, or -1 for the interior), placed along
    /// the part's centre.
    static void Plant(TreePolyArea& forest, int part, int count, float importance, int templateIdx = 0,
                      int layerIdx = 0)
    {
        TreePolyArea::PolySegment& target =
            part < 0 ? forest.CenterSegment : forest.PolySegments.at(static_cast<std::size_t>(part));
        const engine::Vector2 at = part < 0 ? forest.Center() : target.Center;
        for (int i = 0; i < count; ++i)
        {
            TreePolyArea::TreeInstanceData tree;
            tree.Position = engine::Vector3(at.x + 0.01f * static_cast<float>(i), 100.0f, at.y);
            tree.Size = 1.0f;
            tree.Rotation = 30.0f;
            tree.Importance = importance;
            tree.TemplateIdx = templateIdx;
            tree.LayerIdx = layerIdx;
            target.TreeInstances.push_back(tree);
        }
    }

    engine::GameObject* Root = nullptr;
    TreeManager* Manager = nullptr;
    TreeRepo* Repo = nullptr;

private:
    engine::Scene* mScene;
    engine::GameObject* mTemplates = nullptr;
};

} // namespace korveld::test_support
