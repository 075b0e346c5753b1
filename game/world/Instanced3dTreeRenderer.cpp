/*
 * Draws the trees of the TreePolyArea on the same object in two ways: trees of visible strips as
 * instanced 3D meshes submitted every frame, and the area's trees together as one mesh of crossed
 * quads. Init builds both from the repository and the settings; Update then watches the quality
 * level and the strips' visibility and rebuilds what changed before drawing. Both ways drop trees
 * below the same importance limit. An engaged mInstancingBuffers means 3D trees are on, even while
 * the list is empty. LightmapTreeRenderer, at the end, only keeps references and can remove its
 * child objects.
 */
#include "game/world/Instanced3dTreeRenderer.h"

#include "engine/math/Quaternion.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/world/CameraManager.h"
#include "game/world/TreeMeshTools.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"

#include <algorithm>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

// Only the base part is copied, so buffers, billboard mesh and settings are not shared with the
// source and the copy needs its own Init.
Instanced3dTreeRenderer::Instanced3dTreeRenderer(const Instanced3dTreeRenderer& other) : TreeRendererBase(other) {}

const ConfigData& Instanced3dTreeRenderer::Settings() const
{
    // Static because a reference is returned: it has to outlive the call when no settings were
    // given.
    static const ConfigData defaults;
    return mConfigData != nullptr ? *mConfigData : defaults;
}

float Instanced3dTreeRenderer::ImportanceLimit() const
{
    // A higher detail level lowers the bar: level 0.75 gives a limit of 0.25, and trees with an
    // importance of 0.25 or more are kept.
    return 1.0f - Settings().TreeDetailLevel();
}

void Instanced3dTreeRenderer::Init(TreeManager* /*treeManager*/, TreeRepo* treeRepo, const ConfigData* configData,
                                   ISegmentManager* /*segmentManager*/, CameraManager* cameraManager)
{
    TreePolyArea = GetComponent<korveld::TreePolyArea>();
    mCameraTransform = cameraManager != nullptr ? cameraManager->GetTransform() : nullptr;
    mTreeRepo = treeRepo;
    mConfigData = configData;
    // Remembered so that the first Update does not take the starting level for a change and
    // rebuild everything.
    mQualityLevel = Settings().QualityLevel;
    if (Settings().Tree3dEnabled())
    {
        mInstancingBuffers.emplace();
        UpdateHighInstances();
    }
    UpdateBillboardMesh();
}

void Instanced3dTreeRenderer::UpdateHighInstances()
{
    // Replaces the old list with an empty one, so an early return below leaves nothing to draw
    // instead of outdated trees.
    mInstancingBuffers.emplace();
    if (TreePolyArea == nullptr || mTreeRepo == nullptr)
    {
        return;
    }
    const float limit = ImportanceLimit();
    for (std::size_t l = 0; l < mTreeRepo->TreeLayers.size(); ++l)
    {
        const TreeRepo::TreeLayer& layer = mTreeRepo->TreeLayers[l];
        // One buffer holds one mesh and one material, hence a full pass over the trees for each
        // template. Six templates and 1,000 trees in visible strips mean 6,000 checks, which is
        // why Update calls this only on a visibility change.
        for (std::size_t t = 0; t < layer.Templates.size(); ++t)
        {
            std::vector<engine::Matrix4x4> matrices;
            // CenterSegment is not part of this loop; its trees appear as billboards only.
            for (const TreePolyArea::PolySegment& strip : TreePolyArea->PolySegments)
            {
                if (!strip.Visible)
                {
                    continue;
                }
                for (const TreePolyArea::TreeInstanceData& tree : strip.TreeInstances)
                {
                    if (tree.LayerIdx == static_cast<std::int32_t>(l) &&
                        tree.TemplateIdx == static_cast<std::int32_t>(t) && tree.Importance >= limit)
                    {
                        matrices.push_back(TreeMeshTools::TreeMatrix(tree.Position, tree.Rotation, tree.Size));
                    }
                }
            }
            if (matrices.empty())
            {
                continue;
            }
            InstancingBuffer& buffer = mInstancingBuffers->emplace_back();
            buffer.Material = layer.Templates[t].CombinedMaterial;
            buffer.Mesh = layer.Templates[t].CombinedMesh;
            // Has to be read before the next line moves the vector away.
            buffer.InstanceCount = static_cast<int>(matrices.size());
            buffer.Matrices = std::move(matrices);
        }
    }
}

void Instanced3dTreeRenderer::UpdateBillboardMesh()
{
    // ShowSpriteTrees(false) destroys these components, so they are obtained again on each rebuild
    // and not kept in members.
    const auto [filter, renderer] = TreeMeshTools::EnsureMeshParts(*GetGameObject());
    if (mTreeRepo != nullptr)
    {
        renderer->SetSharedMaterial(mTreeRepo->BillboardMaterial);
    }
    mBillboardMesh.reset();

    std::vector<const TreePolyArea::PolySegment*> segments;
    if (TreePolyArea != nullptr)
    {
        // Strips are added whether or not they are visible, so the mesh does not depend on the
        // camera and needs no rebuild when it moves.
        segments.push_back(&TreePolyArea->CenterSegment);
        for (const TreePolyArea::PolySegment& strip : TreePolyArea->PolySegments)
        {
            segments.push_back(&strip);
        }
    }
    const float limit = ImportanceLimit();
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> indices;
    for (const TreePolyArea::PolySegment* segment : segments)
    {
        for (const TreePolyArea::TreeInstanceData& tree : segment->TreeInstances)
        {
            const TreeRepo::TreeTemplate* source =
                mTreeRepo != nullptr ? mTreeRepo->GetTemplate(tree.LayerIdx, tree.TemplateIdx) : nullptr;
            // A non-null source also implies that mTreeRepo is set, which the tile lookup below
            // relies on.
            if (tree.Importance < limit || source == nullptr)
            {
                continue;
            }
            // Both quads share the width of the wider footprint; the rotation turns the axes they span.
            const float w = std::max(source->Size.x, source->Size.z) * tree.Size;
            // A template of size (2, 6, 3) at tree size 1.5 gives w = 4.5 and h = 9, so a and b
            // each reach 2.25 to either side of the trunk.
            const float h = source->Size.y * tree.Size;
            const engine::Quaternion r = engine::Quaternion::AngleAxis(tree.Rotation, Vector3::Up());
            const Vector3 a = r * Vector3(1.0f, 0.0f, 0.0f) * (w / 2.0f);
            const Vector3 b = r * Vector3(0.0f, 0.0f, 1.0f) * (w / 2.0f);
            const Vector3 up(0.0f, h, 0.0f);
            const Vector3& p = tree.Position;
            // Taken from the vertex count and not from a tree counter, because skipped trees add
            // no vertices. The third kept tree starts at 16.
            const int first = static_cast<int>(vertices.size());
            vertices.insert(vertices.end(),
                            {p - a, p + a, p - a + up, p + a + up, p - b, p + b, p - b + up, p + b + up});
            // The first quad spans a and up, so its normal is the turned z axis; the second spans
            // b and up and gets the turned x axis.
            const Vector3 front = r * Vector3(0.0f, 0.0f, 1.0f);
            const Vector3 side = r * Vector3(1.0f, 0.0f, 0.0f);
            normals.insert(normals.end(), {front, front, front, front, side, side, side, side});
            const auto tileUvs = TreeMeshTools::BillboardUvs(TreeMeshTools::Tile(
                source->BillboardOffset, mTreeRepo->BillboardsTilingX, mTreeRepo->BillboardsTilingY));
            uvs.insert(uvs.end(), tileUvs.begin(), tileUvs.end());
            for (const int index : TreeMeshTools::BillboardIndices())
            {
                indices.push_back(first + index);
            }
        }
    }
    mBillboardMesh = std::make_shared<engine::Mesh>(GetName() + " billboards");
    mBillboardMesh->SetVertices(std::move(vertices));
    (void)mBillboardMesh->SetNormals(std::move(normals));
    (void)mBillboardMesh->SetUVs(0, std::move(uvs));
    (void)mBillboardMesh->SetTriangles(std::move(indices));
    mBillboardMesh->RecalculateBounds();
    filter->SetSharedMesh(mBillboardMesh);
}

void Instanced3dTreeRenderer::Update()
{
    if (TreePolyArea == nullptr || mCameraTransform == nullptr)
    {
        return;
    }
    // Without settings the defaults apply and cannot change, so there is nothing to compare.
    if (mConfigData != nullptr && mConfigData->QualityLevel != mQualityLevel)
    {
        HandleQualityChange();
    }
    if (!Settings().Tree3dEnabled())
    {
        return;
    }
    const Vector3 camera = mCameraTransform->GetPosition();
    // Visibility is judged on the ground plane, so the camera's height plays no part. A true
    // result is the signal that the buffers no longer match the strips.
    if (TreePolyArea->UpdateVisibility(Vector2(camera.x, camera.z)))
    {
        UpdateHighInstances();
    }
    if (!mInstancingBuffers)
    {
        return;
    }
    // The trees have no scene objects of their own, so they must be submitted again in every
    // frame.
    for (const InstancingBuffer& buffer : *mInstancingBuffers)
    {
        engine::Graphics::DrawMeshInstanced(buffer.Mesh.get(), 0, buffer.Material.get(), buffer.Matrices,
                                            buffer.InstanceCount);
    }
}

void Instanced3dTreeRenderer::HandleQualityChange()
{
    // Stored first so that the comparison in Update holds again and this runs once per change.
    mQualityLevel = Settings().QualityLevel;
    if (!mInstancingBuffers && Settings().Tree3dEnabled())
    {
        // Filled at the next change of the strips' visibility.
        mInstancingBuffers.emplace();
    }
    else if (mInstancingBuffers && !Settings().Tree3dEnabled())
    {
        mInstancingBuffers.reset();
    }
    // Needed even when 3D trees stay as they were, since the detail level behind the importance
    // limit may have changed with the quality.
    UpdateBillboardMesh();
}

void Instanced3dTreeRenderer::ShowSpriteTrees(bool enable)
{
    if (enable)
    {
        UpdateBillboardMesh();
        return;
    }
    // Only the billboards go: the instanced trees are drawn from their buffers and need neither
    // component.
    if (auto* renderer = GetComponent<engine::MeshRenderer>())
    {
        engine::DestroyImmediate(renderer);
    }
    if (auto* filter = GetComponent<engine::MeshFilter>())
    {
        engine::DestroyImmediate(filter);
    }
}

void Instanced3dTreeRenderer::Release()
{
    // The filter may be gone after ShowSpriteTrees(false) or may carry another mesh by now; only
    // this renderer's own mesh is detached.
    if (auto* filter = GetComponent<engine::MeshFilter>();
        filter != nullptr && filter->GetSharedMesh() == mBillboardMesh)
    {
        filter->SetSharedMesh(nullptr);
    }
    mBillboardMesh.reset();
}

void Instanced3dTreeRenderer::OnDestroy()
{
    Release();
}

void Instanced3dTreeRenderer::RemapReferences(const engine::CloneContext& /*context*/)
{
    // A clone must not work on the source's forest. Update does nothing while this is null, and
    // Init finds the area on the clone's own object.
    TreePolyArea = nullptr;
}

void LightmapTreeRenderer::Init(TreeManager* /*treeManager*/, TreeRepo* treeRepo, const ConfigData* /*configData*/,
                                ISegmentManager* /*segmentManager*/, CameraManager* /*cameraManager*/)
{
    // An area that is already set is kept; the lookup on the own object is only the fallback.
    if (TreePolyArea == nullptr)
    {
        TreePolyArea = GetComponent<korveld::TreePolyArea>();
    }
    mTreeRepo = treeRepo;
}

void LightmapTreeRenderer::ShowSpriteTrees(bool enable)
{
    if (enable)
    {
        return;
    }
    engine::Transform* own = GetTransform();
    // Destroys from the end until no child is left; the immediate form is what lowers the count on
    // each pass.
    while (own->ChildCount() > 0)
    {
        engine::DestroyImmediate(own->GetChild(own->ChildCount() - 1)->GetGameObject());
    }
}

} // namespace korveld
