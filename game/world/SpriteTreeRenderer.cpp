/*
 * Bakes the trees of one forest area into a single mesh of flat squares. Init finds the area,
 * gathers its trees in a fixed order, writes four vertices and six indices for each and hands the
 * mesh to the object's filter; Release takes it off again. A tree's place in the gathered list
 * decides its place in the buffers.
 */
#include "game/world/SpriteTreeRenderer.h"

#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/world/TreeMeshTools.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"

#include <algorithm>
#include <vector>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

// The copy takes over the area and repository pointers but not the mesh, so GetMesh is null on it
// until its own Init has run.
SpriteTreeRenderer::SpriteTreeRenderer(const SpriteTreeRenderer& other)
    : TreeRendererBase(other), TreePolyArea(other.TreePolyArea), mTreeRepo(other.mTreeRepo)
{
}

void SpriteTreeRenderer::Init(TreeManager* /*treeManager*/, TreeRepo* treeRepo, const ConfigData* /*configData*/,
                              ISegmentManager* /*segmentManager*/, CameraManager* /*cameraManager*/)
{
    if (TreePolyArea == nullptr)
    {
        TreePolyArea = GetComponent<korveld::TreePolyArea>();
    }
    mTreeRepo = treeRepo;
    const auto [filter, renderer] = TreeMeshTools::EnsureMeshParts(*GetGameObject());
    if (mTreeRepo != nullptr)
    {
        renderer->SetSharedMaterial(mTreeRepo->SpritesMaterial);
    }

    // These point into the area's own lists, so the lists must not change until the loop below is
    // done.
    std::vector<const korveld::TreePolyArea::TreeInstanceData*> trees;
    if (TreePolyArea != nullptr)
    {
        for (const auto& tree : TreePolyArea->CenterSegment.TreeInstances)
        {
            trees.push_back(&tree);
        }
        for (const auto& part : TreePolyArea->PolySegments)
        {
            for (const auto& tree : part.TreeInstances)
            {
                trees.push_back(&tree);
            }
        }
    }
    const int tilesX = mTreeRepo != nullptr ? std::max(1, mTreeRepo->BillboardsTilingX) : 1;
    const int tilesY = mTreeRepo != nullptr ? std::max(1, mTreeRepo->BillboardsTilingY) : 1;
    // Size of one tile in texture coordinates: an atlas of 4 by 2 tiles gives du = 0.25 and dv =
    // 0.5. The tilings are held at one or more because they are divisors here and in the tile
    // lookup.
    const float du = 1.0f / static_cast<float>(tilesX);
    const float dv = 1.0f / static_cast<float>(tilesY);

    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    vertices.reserve(trees.size() * 4);
    uvs.reserve(trees.size() * 4);
    triangles.reserve(trees.size() * 6);
    int missing = 0;
    for (const korveld::TreePolyArea::TreeInstanceData* tree : trees)
    {
        const TreeRepo::TreeTemplate* source =
            mTreeRepo != nullptr ? mTreeRepo->GetTemplate(tree->LayerIdx, tree->TemplateIdx) : nullptr;
        // A tree whose template is missing keeps its slot (so numbering stays 4t / 6t) as a 1 m square on tile 0.
        if (source == nullptr)
        {
            ++missing;
        }
        const Vector3 size = source != nullptr ? source->Size : Vector3(1.0f, 1.0f, 1.0f);
        const int tile = source != nullptr ? std::max(0, source->BillboardOffset) : 0;
        // The wider horizontal side of the template sets the square. A 6 by 4 m template at tree
        // size 1.5 gives half = 4.5, a square 9 m across.
        const float half = std::max(size.x, size.z) * tree->Size * 0.5f;
        const engine::Quaternion rotation = engine::Quaternion::AngleAxis(tree->Rotation, Vector3::Up());
        const Vector3 r = (rotation * Vector3(1.0f, 0.0f, 0.0f)) * half;
        const Vector3 f = (rotation * Vector3(0.0f, 0.0f, 1.0f)) * half;
        const Vector3 h(0.0f, SPRITE_HEIGHT, 0.0f);
        const Vector3& p = tree->Position;
        // Has to be read before the four pushes below, which would raise it to the next tree's
        // number.
        const int t = static_cast<int>(vertices.size()) / 4;
        vertices.push_back(p - r - f + h);
        vertices.push_back(p + r - f + h);
        vertices.push_back(p - r + f + h);
        vertices.push_back(p + r + f + h);
        // Tiles count along a row first: in a 4 by 2 atlas tile 6 is column 2 of row 1, so left =
        // 0.5 and bottom = 0.5.
        const float left = static_cast<float>(tile % tilesX) / static_cast<float>(tilesX);
        const float bottom = static_cast<float>(tile / tilesX) / static_cast<float>(tilesY);
        uvs.emplace_back(left, bottom);
        uvs.emplace_back(left + du, bottom);
        uvs.emplace_back(left, bottom + dv);
        uvs.emplace_back(left + du, bottom + dv);
        // Both triangles share the diagonal between corners 1 and 2 and wind the same way, so they
        // face the same side. Tree 3 uses vertices 12 to 15.
        triangles.insert(triangles.end(), {4 * t, 4 * t + 2, 4 * t + 1, 4 * t + 2, 4 * t + 3, 4 * t + 1});
    }
    if (missing > 0)
    {
        engine::Log::Error("SpriteTreeRenderer " + GetName() + ": " + std::to_string(missing) +
                           " trees name no template of the tree repository");
    }
    mMesh = std::make_shared<engine::Mesh>();
    mMesh->SetName("sprite trees");
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetUVs(0, std::move(uvs));
    (void)mMesh->SetTriangles(std::move(triangles));
    mMesh->RecalculateBounds();
    filter->SetSharedMesh(mMesh);
}

void SpriteTreeRenderer::Release()
{
    // A mesh that other code has since put on the filter is left in place.
    if (auto* filter = GetGameObject()->GetComponent<engine::MeshFilter>();
        filter != nullptr && filter->GetSharedMesh() == mMesh)
    {
        filter->SetSharedMesh(nullptr);
    }
    mMesh.reset();
}

void SpriteTreeRenderer::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TreePolyArea);
    mMesh.reset();
}

} // namespace korveld
