/*
 * Turns the trees of every forest into two kinds of drawing: billboard meshes built on demand and
 * handed out through CollectDraws, and instanced 3D trees that Update submits itself. Init takes
 * the forests and settings, sorts near trees into one buffer per template, then bakes the
 * billboards. Each frame Update lets the forests refresh their strips' visibility and recopies
 * matrices when something changed. UpdateHighInstances then compares the trees copied for a strip
 * with its baked billboards, and CollectDraws skips strips that are fully covered. That comparison
 * needs the buffers to exist before the billboards are baked, an order Init and
 * HandleQualityChange both keep.
 */
#include "game/world/Instanced3dTreeRenderer2.h"

#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/TerrainOcclusion.h"
#include "game/world/CameraManager.h"
#include "game/world/ISegmentManager.h"
#include "game/world/TreeManager.h"
#include "game/world/TreeRepo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

// Copies just the scene-set fields. Buffers, billboard objects, forest list and registration stay
// empty in the clone, so it shares no mesh objects with the source and draws nothing until its own
// Init. StaticMeshRoot still points to the source's root until RemapReferences runs.
Instanced3dTreeRenderer2::Instanced3dTreeRenderer2(const Instanced3dTreeRenderer2& other)
    : TreeRendererBase(other), StaticMeshRoot(other.StaticMeshRoot), TintBillboard(other.TintBillboard),
      Tint3d(other.Tint3d), FadeColor(other.FadeColor)
{
}

Instanced3dTreeRenderer2::~Instanced3dTreeRenderer2()
{
    // Covers an object that goes away without Release having run. After Release the call does
    // nothing, because mSystem is already null.
    Unregister();
}

void Instanced3dTreeRenderer2::Register()
{
    // mSystem doubles as the "registered" flag, so repeated billboard rebuilds add this source
    // once. When there is no render system yet the pointer stays null and the next rebuild tries
    // again.
    if (mSystem == nullptr)
    {
        mSystem = engine::RenderSystem::TryGet();
        if (mSystem != nullptr)
        {
            mSystem->AddDrawSource(*this);
        }
    }
}

void Instanced3dTreeRenderer2::Unregister()
{
    if (mSystem != nullptr)
    {
        mSystem->RemoveDrawSource(*this);
        mSystem = nullptr;
    }
}

float Instanced3dTreeRenderer2::FacingDistance() const
{
    // With a blend distance of 80 the share gives 120 and the minimum of 150 wins; with 200 the
    // result is 300.
    return std::max(MIN_FACING_DISTANCE, FACING_SHARE * Settings().TreeBlendFar());
}

const ConfigData& Instanced3dTreeRenderer2::Settings() const
{
    // Without settings (tools, tests) the defaults of a fresh installation apply.
    static const ConfigData defaults;
    return mConfigData != nullptr ? *mConfigData : defaults;
}

bool Instanced3dTreeRenderer2::Uses3dTrees() const
{
    return Settings().Tree3dEnabled() && engine::Graphics::SupportsInstancing();
}

bool Instanced3dTreeRenderer2::IsNear(const TreePolyArea& area) const
{
    // Without a segment manager every forest counts as near. The answer is used while buffers and
    // billboards are built, not per frame.
    return mSegmentManager == nullptr || mSegmentManager->IsNearbyTreeArea(&area);
}

TreeRepo* Instanced3dTreeRenderer2::RepoOf(const TreePolyArea& area) const
{
    // The layer and template indices stored in a forest's trees are looked up in this library, so
    // templates and billboard cache must both come from the one returned here.
    return area.Repo != nullptr ? area.Repo : mTreeRepo;
}

void Instanced3dTreeRenderer2::Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
                                    ISegmentManager* segmentManager, CameraManager* cameraManager)
{
    // The forests, settings and managers are kept as plain pointers and are not owned, so they
    // must outlive their use here. Without a tree manager the list is empty and Update returns at
    // once.
    mTreePolyAreas = treeManager != nullptr ? treeManager->GetTreeAreas() : std::vector<TreePolyArea*>{};
    mCameraTransform = cameraManager != nullptr ? cameraManager->GetTransform() : nullptr;
    mTreeRepo = treeRepo;
    mConfigData = configData;
    // Recorded now so that the first Update doesn't take the current quality for a change and
    // build everything a second time.
    mQualityLevel = Settings().QualityLevel;
    mSegmentManager = segmentManager;
    if (Uses3dTrees())
    {
        // Leaves every InstanceCount at 0. The billboard bake that follows ends in
        // UpdateHighInstances, which does the first fill.
        PrepareInstancingBuffers();
    }
    UpdateBillboardMesh(true);
}

void Instanced3dTreeRenderer2::PrepareInstancingBuffers()
{
    DropInstancingBuffers();
    mInstancingBuffers.emplace();

    // Distinct 3D templates in the order first met: the renderer's library, then each forest's own.
    std::vector<engine::GameObject*> templates;
    auto collect = [&templates](const TreeRepo& repo)
    {
        for (const TreeRepo::TreeLayer& layer : repo.TreeLayers)
        {
            for (const TreeRepo::TreeTemplate& entry : layer.Templates)
            {
                // A prefab used by several layers or libraries gets a single buffer, so its trees
                // from all forests share one draw and one MAX_INSTANCES budget.
                if (entry.Prefab != nullptr &&
                    std::find(templates.begin(), templates.end(), entry.Prefab) == templates.end())
                {
                    templates.push_back(entry.Prefab);
                }
            }
        }
    };
    if (mTreeRepo != nullptr)
    {
        collect(*mTreeRepo);
    }
    for (const TreePolyArea* area : mTreePolyAreas)
    {
        if (area->Repo != nullptr)
        {
            collect(*area->Repo);
        }
    }

    // The detail level is a share of trees, turned here into a minimum importance: level 0.75
    // gives a limit of 0.25, so a tree of importance 0.25 stays and one of 0.2 is left out.
    const float limit = 1.0f - Settings().TreeDetailLevelNearby();
    for (engine::GameObject* prefab : templates)
    {
        const engine::MeshRenderer* renderer = TreeRepo::FindTemplateRenderer(prefab);
        const std::shared_ptr<engine::Mesh> mesh = TreeRepo::FindTemplateMesh(prefab);
        if (renderer == nullptr || mesh == nullptr)
        {
            engine::Log::Error("could not find mesh renderer on tree template " + prefab->GetName());
            // No buffer is made for such a template. Its trees are then never counted as shown in
            // 3D, so a strip that has billboards for them keeps those billboards.
            continue;
        }
        InstancingBuffer& buffer = mInstancingBuffers->emplace_back();
        buffer.Template = prefab;
        buffer.Materials = renderer->GetSharedMaterials();
        for (const auto& material : buffer.Materials)
        {
            if (material != nullptr)
            {
                material->SetColor("_Color", Tint3d);
            }
        }
        buffer.Meshes = TreeMeshTools::GetSubMeshes(*mesh);
        // Filled to full size up front because UpdateHighInstances writes by index and never grows
        // the vector. Entries from InstanceCount onwards are stale or identity and must not be
        // drawn.
        buffer.Matrices.assign(MAX_INSTANCES, engine::Matrix4x4::Identity());
        // PolyDatas runs parallel to mTreePolyAreas, and Segments below parallel to the forest's
        // PolySegments. UpdateHighInstances relies on these shared positions to find the strip
        // belonging to each tree list. Forests that aren't near keep their slot with no segments,
        // so later positions don't shift.
        buffer.PolyDatas.resize(mTreePolyAreas.size());
        for (std::size_t i = 0; i < mTreePolyAreas.size(); ++i)
        {
            const TreePolyArea& area = *mTreePolyAreas[i];
            if (!IsNear(area))
            {
                continue;
            }
            const TreeRepo* repo = RepoOf(area);
            PolyData& poly = buffer.PolyDatas[i];
            poly.Segments.resize(area.PolySegments.size());
            for (std::size_t j = 0; j < area.PolySegments.size(); ++j)
            {
                for (const TreePolyArea::TreeInstanceData& tree : area.PolySegments[j].TreeInstances)
                {
                    const TreeRepo::TreeTemplate* source =
                        repo != nullptr ? repo->GetTemplate(tree.LayerIdx, tree.TemplateIdx) : nullptr;
                    // Compares the prefab, not the indices, since different libraries can list the
                    // same prefab at different places. An index pair that yields no template drops
                    // the tree.
                    if (tree.Importance < limit || source == nullptr || source->Prefab != prefab)
                    {
                        continue;
                    }
                    TreeInstanceData data;
                    data.Position = tree.Position;
                    data.Rotation = tree.Rotation;
                    data.Scale = tree.Size;
                    data.DetailLevel = tree.Importance;
                    data.Matrix = TreeMeshTools::TreeMatrix(tree.Position, tree.Rotation, tree.Size);
                    poly.Segments[j].InstanceData.push_back(data);
                }
            }
        }
    }
}

void Instanced3dTreeRenderer2::DropInstancingBuffers()
{
    // The sub-meshes are the buffers' own; dropping the buffers frees them.
    mInstancingBuffers.reset();
    // Strips marked as shown in 3D would keep their billboards hidden although no 3D trees remain,
    // so the marks go together with the buffers.
    mStripsIn3d.clear();
}

// Walks buffers, forests and strips in step, packs the matrices of visible strips to the front of
// each buffer, then decides which strips can do without billboards. It runs after a visibility
// change and after every billboard bake, because both sides of the comparison can change.
void Instanced3dTreeRenderer2::UpdateHighInstances()
{
    mStripsIn3d.clear();
    if (!mInstancingBuffers)
    {
        return;
    }
    // 3D trees per visible strip, to know which strips need no billboards.
    std::unordered_map<const TreePolyArea::PolySegment*, int> shown;
    for (InstancingBuffer& buffer : *mInstancingBuffers)
    {
        int n = 0;
        for (std::size_t i = 0; i < buffer.PolyDatas.size() && i < mTreePolyAreas.size(); ++i)
        {
            const TreePolyArea& area = *mTreePolyAreas[i];
            const auto& segments = buffer.PolyDatas[i].Segments;
            for (std::size_t j = 0; j < segments.size() && j < area.PolySegments.size(); ++j)
            {
                const TreePolyArea::PolySegment& strip = area.PolySegments[j];
                if (strip.Disable || !strip.Visible)
                {
                    continue;
                }
                int copied = 0;
                for (const TreeInstanceData& tree : segments[j].InstanceData)
                {
                    // The budget is per template across all forests, so earlier forests and strips
                    // are served first. With 390 matrices already in place, a strip of 25 trees
                    // gets 10 and the rest are left out.
                    if (n >= MAX_INSTANCES)
                    {
                        break;
                    }
                    buffer.Matrices[static_cast<std::size_t>(n)] = tree.Matrix;
                    ++n;
                    ++copied;
                }
                // Adds up over templates: 12 trees from one buffer and 8 from another make 20 for
                // the strip.
                shown[&strip] += copied;
            }
        }
        buffer.InstanceCount = n;
    }
    for (const auto& [strip, count] : mStripBillboards)
    {
        const auto it = shown.find(strip);
        // Only a complete strip loses its billboards. With 20 baked billboards, 20 shown trees
        // hide them, while 10 of 25 leave them all standing so that trees cut off by the budget
        // don't vanish.
        if (it != shown.end() && it->second >= count)
        {
            mStripsIn3d.insert(strip);
        }
    }
}

void Instanced3dTreeRenderer2::DrawHighTrees() const
{
    if (!mInstancingBuffers)
    {
        return;
    }
    for (const InstancingBuffer& buffer : *mInstancingBuffers)
    {
        if (buffer.InstanceCount <= 0)
        {
            continue;
        }
        // Sub-meshes and materials are paired by position, and whichever list is longer has its
        // surplus ignored. Each entry in Meshes holds one sub-mesh, hence the sub-mesh index 0 in
        // the draw.
        const std::size_t parts = std::min(buffer.Meshes.size(), buffer.Materials.size());
        for (std::size_t s = 0; s < parts; ++s)
        {
            engine::Graphics::DrawMeshInstanced(buffer.Meshes[s].get(), 0, buffer.Materials[s].get(), buffer.Matrices,
                                                buffer.InstanceCount);
        }
    }
}

void Instanced3dTreeRenderer2::Update()
{
    if (mTreePolyAreas.empty() || mCameraTransform == nullptr)
    {
        return;
    }
    if (mConfigData != nullptr && mConfigData->QualityLevel != mQualityLevel)
    {
        // Done before the 3D check below, since the new quality may switch 3D trees on or off and
        // this same frame must already follow it.
        HandleQualityChange();
    }
    if (!Uses3dTrees())
    {
        return;
    }
    const Vector3 camera = mCameraTransform->GetPosition();
    bool changed = false;
    for (TreePolyArea* area : mTreePolyAreas)
    {
        // Every forest is asked, so all strips stay current even after the first change.
        changed = area->UpdateVisibility(Vector2(camera.x, camera.z)) || changed;
    }
    if (changed)
    {
        UpdateHighInstances();
    }
    // Submitted on every update, even when no strip changed; the matrices from the last fill are
    // simply used again.
    DrawHighTrees();
}

void Instanced3dTreeRenderer2::HandleQualityChange()
{
    if (mConfigData == nullptr)
    {
        return;
    }
    // Stored first, so that Update sees the change as handled and doesn't rebuild again on the
    // next frame.
    mQualityLevel = mConfigData->QualityLevel;
    if (!mInstancingBuffers && Uses3dTrees())
    {
        PrepareInstancingBuffers();
    }
    if (mInstancingBuffers && !mConfigData->Tree3dEnabled())
    {
        DropInstancingBuffers();
    }
    UpdateBillboardMesh(true);
}

void Instanced3dTreeRenderer2::ShowSpriteTrees(bool enable)
{
    // Concerns the billboards alone; existing 3D buffers are left as they are and Update goes on
    // drawing them.
    UpdateBillboardMesh(enable);
}

int Instanced3dTreeRenderer2::UpdateBillboardMesh(bool enable)
{
    for (StaticMesh& mesh : mStaticMeshes)
    {
        // The handle can come back empty when the object was destroyed elsewhere, for instance
        // with its parent, so each one is checked before it is destroyed.
        if (engine::GameObject* object = mesh.Object.Get(); object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    mStaticMeshes.clear();
    mStripBillboards.clear();
    engine::Transform* root = StaticMeshRoot != nullptr ? StaticMeshRoot : GetTransform();
    // A dedicated root is emptied completely, including children this renderer didn't create, so
    // nothing else should be kept under it. When the renderer's own object serves as root, its
    // other children are left alone.
    if (StaticMeshRoot != nullptr)
    {
        while (root->ChildCount() > 0)
        {
            // Takes the last child each time. The loop ends only because immediate destruction
            // lowers the child count before the next test.
            engine::DestroyImmediate(root->GetChild(root->ChildCount() - 1)->GetGameObject());
        }
    }
    if (!enable)
    {
        return 0;
    }
    // Two meshes per forest are needed only where billboards fade against 3D trees. The check on
    // the renderer's own library also guarantees the fallback material that
    // CreateMultiBillboardMesh uses for forests whose library has no fade material.
    const bool multi = Uses3dTrees() && mTreeRepo != nullptr && mTreeRepo->BillboardFadeMaterial != nullptr;
    int sum = 0;
    for (TreePolyArea* area : mTreePolyAreas)
    {
        sum += multi ? CreateMultiBillboardMesh(*area) : CreateSingleBillboardMesh(*area);
    }
    engine::Log::Info("TreeRenderer2 created " + std::to_string(sum) + " static trees.");
    // The strips shown in 3D are counted anew against the new billboards.
    UpdateHighInstances();
    Register();
    return sum;
}

int Instanced3dTreeRenderer2::CreateMultiBillboardMesh(TreePolyArea& area)
{
    const float v = IsNear(area) ? Settings().TreeDetailLevelNearby() : Settings().TreeDetailLevelDistant();
    const float limit = 1.0f - v;
    const TreeRepo* repo = RepoOf(area);
    // A detail level of 0 gives a limit of 1 and builds nothing at all, not even trees of
    // importance 1.
    if (limit >= 1.0f || repo == nullptr)
    {
        return 0;
    }
    const TreeMeshTools::BillboardCache cache = TreeMeshTools::BuildCache(*repo);
    // The interior and switched-off strips are never replaced by 3D trees, so they take the plain
    // material. The remaining strips go into the fading mesh.
    std::vector<const TreePolyArea::PolySegment*> plain = {&area.CenterSegment};
    std::vector<const TreePolyArea::PolySegment*> fading;
    for (const TreePolyArea::PolySegment& strip : area.PolySegments)
    {
        (strip.Disable ? plain : fading).push_back(&strip);
    }
    return StaticMeshFromPolyData(plain, cache, repo->BillboardMaterial, limit, area.GetName() + " billboards") +
           StaticMeshFromPolyData(fading, cache,
                                  repo->BillboardFadeMaterial != nullptr ? repo->BillboardFadeMaterial
                                                                         : mTreeRepo->BillboardFadeMaterial,
                                  limit, area.GetName() + " border billboards");
}

int Instanced3dTreeRenderer2::CreateSingleBillboardMesh(TreePolyArea& area)
{
    const float v = IsNear(area) ? Settings().TreeDetailLevelNearby() : Settings().TreeDetailLevelDistant();
    const float limit = 1.0f - v;
    const TreeRepo* repo = RepoOf(area);
    if (limit >= 1.0f || repo == nullptr)
    {
        return 0;
    }
    std::vector<const TreePolyArea::PolySegment*> all = {&area.CenterSegment};
    for (const TreePolyArea::PolySegment& strip : area.PolySegments)
    {
        all.push_back(&strip);
    }
    return StaticMeshFromPolyData(all, TreeMeshTools::BuildCache(*repo), repo->BillboardMaterial, limit,
                                  area.GetName() + " billboards");
}

int Instanced3dTreeRenderer2::StaticMeshFromPolyData(const std::vector<const TreePolyArea::PolySegment*>& segments,
                                                     const TreeMeshTools::BillboardCache& cache,
                                                     const std::shared_ptr<engine::Material>& material, float limit,
                                                     const std::string& name)
{
    // The trees drawn, grouped by ground cell (and by strip, so a strip's cells can be left out while its trees
    // stand in 3D); within a cell in list order.
    using CellKey = std::tuple<std::size_t, int, int>;
    using Placed = std::pair<const TreePolyArea::TreeInstanceData*, const TreeMeshTools::Billboard*>;
    // The sorted map fixes the bake order: strip, then cell x, then cell z. Cells that follow each
    // other in this order occupy adjoining index ranges, which lets CollectDraws merge them into
    // one draw.
    std::map<CellKey, std::vector<Placed>> cells;
    std::size_t n = 0;
    for (std::size_t s = 0; s < segments.size(); ++s)
    {
        const TreePolyArea::PolySegment* segment = segments[s];
        // The interior and switched-off strips share key 0 and so share cells, as their billboards
        // are never hidden separately. An active strip gets its own position in the list as key.
        const std::size_t strip = segment->EdgeIndex >= 0 && !segment->Disable ? s : 0;
        for (const TreePolyArea::TreeInstanceData& tree : segment->TreeInstances)
        {
            if (tree.Importance < limit)
            {
                continue;
            }
            // The tests run left to right, so the layer is proven valid before its template list
            // is read, and negative indices are rejected before the casts would turn them into
            // huge unsigned values.
            const bool known =
                tree.LayerIdx >= 0 && static_cast<std::size_t>(tree.LayerIdx) < cache.size() && tree.TemplateIdx >= 0 &&
                static_cast<std::size_t>(tree.TemplateIdx) < cache[static_cast<std::size_t>(tree.LayerIdx)].size();
            if (!known)
            {
                engine::Log::Error("Tree instance has layer idx: " + std::to_string(tree.LayerIdx) +
                                   ", template idx: " + std::to_string(tree.TemplateIdx) +
                                   " while mesh cache only has " + std::to_string(cache.size()) + " layers");
                continue;
            }
            const auto& entry =
                cache[static_cast<std::size_t>(tree.LayerIdx)][static_cast<std::size_t>(tree.TemplateIdx)];
            // A template can be listed without having a billboard; its trees are passed over
            // without an error and aren't counted.
            if (!entry)
            {
                continue;
            }
            // Rounding down keeps cells equally large on both sides of zero: x = -10 falls in cell
            // -1. A bare cast would cut it to 0 and make that cell twice as wide.
            const int cx = static_cast<int>(std::floor(tree.Position.x / CELL_SIZE));
            const int cz = static_cast<int>(std::floor(tree.Position.z / CELL_SIZE));
            cells[CellKey(strip, cx, cz)].emplace_back(&tree, &*entry);
            ++n;
        }
    }
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> indices;
    vertices.reserve(n * TreeMeshTools::BILLBOARD_VERTICES);
    normals.reserve(n * TreeMeshTools::BILLBOARD_VERTICES);
    uvs.reserve(n * TreeMeshTools::BILLBOARD_VERTICES);
    indices.reserve(n * TreeMeshTools::BILLBOARD_INDICES);
    // One upright quad per tree: the first of the crossed pair, turned to the camera by the shader.
    constexpr std::size_t FACING_VERTICES = 4;
    std::vector<Vector3> feet;
    std::vector<Vector3> facingNormals;
    std::vector<Vector2> facingUvs;
    std::vector<Vector2> corners;
    std::vector<int> facingIndices;
    feet.reserve(n * FACING_VERTICES);
    facingNormals.reserve(n * FACING_VERTICES);
    facingUvs.reserve(n * FACING_VERTICES);
    corners.reserve(n * FACING_VERTICES);
    facingIndices.reserve(n * 6);
    std::vector<BillboardCell> drawnCells;
    for (const auto& [key, trees] : cells)
    {
        BillboardCell& cell = drawnCells.emplace_back();
        const std::size_t strip = std::get<0>(key);
        cell.Strip = segments[strip]->EdgeIndex >= 0 && !segments[strip]->Disable ? segments[strip] : nullptr;
        cell.IndexStart = static_cast<int>(indices.size());
        cell.FacingIndexStart = static_cast<int>(facingIndices.size());
        bool first = true;
        // The turned quad reaches as far across as the crossed pair's widest corner.
        float reach = 0.0f;
        for (const auto& [tree, billboard] : trees)
        {
            const TreeMeshTools::Billboard& entry = *billboard;
            const engine::Quaternion rotation = engine::Quaternion::AngleAxis(tree->Rotation, Vector3::Up());
            const int base = static_cast<int>(vertices.size());
            for (int k = 0; k < TreeMeshTools::BILLBOARD_VERTICES; ++k)
            {
                const auto kk = static_cast<std::size_t>(k);
                const Vector3 vertex = rotation * (entry.Vertices[kk] * tree->Size) + tree->Position;
                vertices.push_back(vertex);
                normals.push_back(rotation * entry.Normals[kk]);
                uvs.push_back(entry.Uvs[kk]);
                if (first)
                {
                    // Begins as a point at the first vertex, so the box spans this cell's trees
                    // and no unrelated starting position.
                    cell.Bounds = engine::Bounds(vertex, Vector3::Zero());
                    first = false;
                }
                cell.Bounds.Encapsulate(vertex);
                const Vector3& corner = entry.Vertices[kk];
                // The horizontal distance of the corner from the trunk, scaled: a corner at x 3, z
                // 4 on a tree of size 2 reaches 10.
                reach = std::max(reach, std::sqrt(corner.x * corner.x + corner.z * corner.z) * tree->Size);
            }
            for (const int index : entry.Indices)
            {
                indices.push_back(base + index);
            }
            // Indices are local to a tree and need its first vertex added. In the facing mesh the
            // second tree starts at 4, so its index 2 becomes 6.
            const int facingBase = static_cast<int>(feet.size());
            for (std::size_t k = 0; k < FACING_VERTICES; ++k)
            {
                // All four vertices sit at the foot of the tree, and the quad gets its extent from
                // the corner offsets in the second UV set. Size is applied to those offsets here
                // because the shader has no other source for it in the mesh.
                feet.push_back(tree->Position);
                facingNormals.push_back(rotation * entry.Normals[k]);
                facingUvs.push_back(entry.Uvs[k]);
                corners.emplace_back(entry.Vertices[k].x * tree->Size, entry.Vertices[k].y * tree->Size);
            }
            // The quad of vertices 0..3 as the crossed pair's first two triangles wind it (when they are that quad).
            const bool firstQuad =
                std::all_of(entry.Indices.begin(), entry.Indices.begin() + 6,
                            [](int index) { return index >= 0 && static_cast<std::size_t>(index) < FACING_VERTICES; });
            for (std::size_t k = 0; k < 6; ++k)
            {
                // An index above 3 would point into the next tree's vertices in this mesh, so such
                // an entry takes its winding from BillboardIndices instead.
                facingIndices.push_back(facingBase +
                                        (firstQuad ? entry.Indices[k] : TreeMeshTools::BillboardIndices()[k]));
            }
        }
        // The margin covers the quad at any turn about the vertical, so a cell isn't culled while
        // a turned tree still shows. The height doesn't change with the turn and gets none.
        cell.Bounds.Expand(Vector3(2.0f * reach, 0.0f, 2.0f * reach));
        cell.IndexCount = static_cast<int>(indices.size()) - cell.IndexStart;
        cell.FacingIndexCount = static_cast<int>(facingIndices.size()) - cell.FacingIndexStart;
        if (cell.Strip != nullptr)
        {
            // Summed because a strip may cross several cells: 12 trees in one and 8 in the next
            // give the 20 that UpdateHighInstances must match.
            mStripBillboards[cell.Strip] += static_cast<int>(trees.size());
        }
    }
    if (material != nullptr)
    {
        // Set before the facing material is copied from this one further down, so that both forms
        // carry the same colours.
        material->SetColor("_Tint", TintBillboard);
        material->SetColor("_FadeColor", FadeColor);
    }
    engine::Transform* root = StaticMeshRoot != nullptr ? StaticMeshRoot : GetTransform();
    StaticMesh& staticMesh = mStaticMeshes.emplace_back();
    engine::GameObject* object = root->GetGameObject()->CreateChild(name);
    object->SetLayer(GetGameObject()->GetLayer());
    staticMesh.Object = object;
    staticMesh.Mesh = std::make_shared<engine::Mesh>(name);
    staticMesh.Mesh->SetVertices(std::move(vertices));
    (void)staticMesh.Mesh->SetNormals(std::move(normals));
    (void)staticMesh.Mesh->SetUVs(0, std::move(uvs));
    (void)staticMesh.Mesh->SetTriangles(std::move(indices));
    staticMesh.Mesh->RecalculateBounds();
    staticMesh.Material = material;
    // Counted from the indices the mesh actually holds: 36 indices stand for 3 trees.
    staticMesh.InstanceCount =
        static_cast<int>(staticMesh.Mesh->GetTriangles(0).size()) / TreeMeshTools::BILLBOARD_INDICES;
    staticMesh.FacingMesh = std::make_shared<engine::Mesh>(name + " facing");
    staticMesh.FacingMesh->SetVertices(std::move(feet));
    (void)staticMesh.FacingMesh->SetNormals(std::move(facingNormals));
    (void)staticMesh.FacingMesh->SetUVs(0, std::move(facingUvs));
    (void)staticMesh.FacingMesh->SetUVs(1, std::move(corners));
    (void)staticMesh.FacingMesh->SetTriangles(std::move(facingIndices));
    staticMesh.FacingMesh->RecalculateBounds();
    if (material != nullptr)
    {
        // A separate copy, because changing the shader name on the shared material would also
        // change the crossed form. Without a material there is no copy either, and CollectDraws
        // skips the whole mesh.
        staticMesh.FacingMaterial = std::make_shared<engine::Material>(*material);
        staticMesh.FacingMaterial->SetShaderName(material->GetShaderName() + "/Facing");
    }
    staticMesh.Cells = std::move(drawnCells);
    // The mesh is drawn cell by cell by CollectDraws; the object only carries it.
    object->AddComponent<engine::MeshFilter>()->SetSharedMesh(staticMesh.Mesh);
    return staticMesh.InstanceCount;
}

void Instanced3dTreeRenderer2::CollectDraws(const engine::CameraView& view, std::vector<engine::DrawCall>& draws)
{
    const float facing = FacingDistance();
    const float facingSquared = facing * facing;
    // The list may already hold draws from other sources. Remembering where this call began keeps
    // the joining below from extending one of those.
    const std::size_t first = draws.size();
    for (const StaticMesh& staticMesh : mStaticMeshes)
    {
        const engine::GameObject* object = staticMesh.Object.Get();
        if (object == nullptr || staticMesh.Material == nullptr || !object->IsActiveInHierarchy() ||
            (static_cast<unsigned>(view.cullingMask) & (1u << static_cast<unsigned>(object->GetLayer()))) == 0)
        {
            continue;
        }
        const engine::Matrix4x4 localToWorld = object->GetTransform()->LocalToWorldMatrix();
        for (const BillboardCell& cell : staticMesh.Cells)
        {
            // The cell boxes are used as baked, without the object's transform, so they fit the
            // drawn trees only while that transform is the identity.
            if ((cell.Strip != nullptr && StripIn3d(cell.Strip)) ||
                !engine::GeometryUtility::TestPlanesAABB(view.planes, cell.Bounds) ||
                engine::TerrainOcclusion::Get().Hides(view, cell.Bounds))
            {
                continue;
            }
            // Measured to the nearest point of the box and compared in squares: at a facing
            // distance of 150, a box 160 away gives 25600 against 22500 and is far. A cell
            // switches form as a whole.
            const bool far = cell.Bounds.SqrDistance(view.position) > facingSquared;
            const engine::Mesh* mesh = far ? staticMesh.FacingMesh.get() : staticMesh.Mesh.get();
            const int start = far ? cell.FacingIndexStart : cell.IndexStart;
            // A cell that follows the last one drawn in the same form joins its draw.
            if (draws.size() > first && draws.back().mesh == mesh &&
                draws.back().indexStart + draws.back().indexCount == start)
            {
                engine::DrawCall& joined = draws.back();
                joined.indexCount += far ? cell.FacingIndexCount : cell.IndexCount;
                joined.worldBounds.Encapsulate(cell.Bounds);
                continue;
            }
            engine::DrawCall& draw = draws.emplace_back();
            draw.mesh = far ? staticMesh.FacingMesh.get() : staticMesh.Mesh.get();
            draw.material = far ? staticMesh.FacingMaterial.get() : staticMesh.Material.get();
            draw.indexStart = far ? cell.FacingIndexStart : cell.IndexStart;
            draw.indexCount = far ? cell.FacingIndexCount : cell.IndexCount;
            draw.localToWorld = localToWorld;
            draw.layer = object->GetLayer();
            // Crossed quads would throw square shadows: the 3D trees near the course cast the shadows.
            draw.shadowCasting = engine::ShadowCastingMode::Off;
            draw.worldBounds = cell.Bounds;
            // The facing mesh's own bounds enclose just the tree feet, so the draw carries the
            // cell's box, which includes height and turning margin.
            draw.hasWorldBounds = true;
        }
    }
}

void Instanced3dTreeRenderer2::Release()
{
    // Comes first so that the render system no longer asks this source for draws while its meshes
    // are being taken down.
    Unregister();
    DropInstancingBuffers();
    for (StaticMesh& mesh : mStaticMeshes)
    {
        if (engine::GameObject* object = mesh.Object.Get(); object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    mStaticMeshes.clear();
    mStripBillboards.clear();
}

void Instanced3dTreeRenderer2::OnDestroy()
{
    // Needed because the billboard objects may hang under StaticMeshRoot, outside this object, and
    // would then not disappear along with it.
    Release();
}

void Instanced3dTreeRenderer2::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(StaticMeshRoot);
}

} // namespace korveld
