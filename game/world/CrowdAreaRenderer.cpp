/*
 * Builds and switches the two looks of a crowd area: animated figures under Root3d and one mesh of
 * crossed quads on RootBillboards. Create turns the area's Instances into both; SetVisible then
 * only activates or deactivates the finished roots, and Update starts a new clip on idle figures
 * while the 3D look is shown. The visibility flags mirror the roots' active state and gate
 * SetVisible and Update. Release empties both roots before each rebuild and on destruction, and it
 * clears mAnimatedCrowd because that list points into the figures it destroys.
 */
#include "game/world/CrowdAreaRenderer.h"

#include "engine/anim/Animation.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/core/ConfigService.h"
#include "game/core/ServiceManager.h"
#include "game/world/CrowdArea.h"
#include "game/world/CrowdRepo.h"
#include "game/world/TreeMeshTools.h"

#include <algorithm>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

// Takes over only the two root pointers. The mesh, the figure list and the flags keep their
// initial values, so a copy needs its own Create.
CrowdAreaRenderer::CrowdAreaRenderer(const CrowdAreaRenderer& other)
    : engine::Component(other), Root3d(other.Root3d), RootBillboards(other.RootBillboards)
{
}

CrowdAreaRenderer::~CrowdAreaRenderer() = default;

const ConfigData* CrowdAreaRenderer::GameSettings()
{
    ConfigService* service = ServiceManager::TryGet<ConfigService>();
    return service != nullptr ? &service->GetConfigData() : nullptr;
}

bool CrowdAreaRenderer::Crowd3dAllowed(const ConfigData* settings)
{
    return settings == nullptr || settings->Crowd3dEnabled();
}

void CrowdAreaRenderer::Create(CrowdArea& area)
{
    // Has to come first: BuildFigures only appends, so a second Create would otherwise leave the
    // old figures standing beside the new ones.
    Release();
    BuildBillboards(area);
    BuildFigures(area);
    // SetVisible compares against these flags and not against the roots, so a stale flag would
    // make it skip a switch that is needed.
    m3dVisible = Root3d != nullptr && Root3d->IsActiveSelf();
    mBillboardVisible = RootBillboards != nullptr && RootBillboards->IsActiveSelf();
}

void CrowdAreaRenderer::BuildBillboards(const CrowdArea& area)
{
    if (RootBillboards == nullptr)
    {
        return;
    }
    const CrowdRepo* repo = area.CrowdRepo;
    const auto [filter, renderer] = TreeMeshTools::EnsureMeshParts(*RootBillboards);
    renderer->SetSharedMaterial(repo != nullptr ? repo->BillboardMaterial : nullptr);

    const engine::Quaternion view = engine::Quaternion::AngleAxis(area.ViewDirectionAngle, Vector3::Up());
    const Vector3 right = view * Vector3::Right();
    const Vector3 forward = view * Vector3::Forward();
    const Vector3 up = Vector3::Up();
    const Vector2 size = repo != nullptr ? repo->BillboardSize : Vector2(1.0f, 1.8f);
    const float yOffset = repo != nullptr ? repo->BillboardYOffset : 0.0f;
    // The cast drops fractions, so 3.7 columns count as 3, and the lower bound of 1 keeps the
    // divisions by cx and ry below from dividing by zero.
    const int cx = std::max(1, repo != nullptr ? static_cast<int>(repo->Tiling.x) : 1);
    const int ry = std::max(1, repo != nullptr ? static_cast<int>(repo->Tiling.y) : 1);
    const float w = size.x;
    const float h = size.y;

    const std::size_t n = area.Instances.size();
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    vertices.reserve(8 * n);
    normals.reserve(8 * n);
    uvs.reserve(8 * n);
    triangles.reserve(12 * n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const CrowdArea::CrowdInstanceData& spectator = area.Instances[k];
        const Vector3 b = spectator.Position + up * yOffset;
        // A quad across the viewing direction, then one along it.
        for (int quad = 0; quad < 2; ++quad)
        {
            // Corners go in as lower left, lower right, upper left, upper right along the axis.
            // The texture coordinates and the triangle indices below rely on this order.
            const Vector3& axis = quad == 0 ? right : forward;
            vertices.push_back(b - axis * (w / 2.0f));
            vertices.push_back(b + axis * (w / 2.0f));
            vertices.push_back(b - axis * (w / 2.0f) + up * h);
            vertices.push_back(b + axis * (w / 2.0f) + up * h);
            normals.insert(normals.end(), 4, quad == 0 ? forward : right);
        }
        // Tiles are numbered along the rows: with 4 columns and 2 rows, index 6 gives column 2 and
        // row 1, hence u = 0.5 and v = 0.5.
        const int column = spectator.PrefabIndex % cx;
        const int row = spectator.PrefabIndex / cx;
        const float u = static_cast<float>(column) / static_cast<float>(cx);
        // Rows count down from the top edge; row 0 runs from 1 to 1 + 1/ry, so the atlas repeats vertically.
        const float v = 1.0f - static_cast<float>(row) / static_cast<float>(ry);
        // Each tile is split down the middle: the first quad shows its left half, the second its
        // right half. With 4 columns and u = 0.5 they span 0.5 to 0.625 and 0.625 to 0.75.
        const float half = 1.0f / (2.0f * static_cast<float>(cx));
        const float full = 1.0f / static_cast<float>(cx);
        const float tall = 1.0f / static_cast<float>(ry);
        uvs.insert(uvs.end(), {Vector2(u, v), Vector2(u + half, v), Vector2(u, v + tall), Vector2(u + half, v + tall),
                               Vector2(u + half, v), Vector2(u + full, v), Vector2(u + half, v + tall),
                               Vector2(u + full, v + tall)});
        // Each spectator owns eight consecutive vertices, so the third one (k = 2) starts at 16
        // and its second quad at 20.
        const int s = static_cast<int>(8 * k);
        triangles.insert(triangles.end(),
                         {s, s + 2, s + 1, s + 2, s + 3, s + 1, s + 4, s + 6, s + 5, s + 6, s + 7, s + 5});
    }
    mMesh = std::make_shared<engine::Mesh>(area.GetName() + " spectators");
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetNormals(std::move(normals));
    (void)mMesh->SetUVs(0, std::move(uvs));
    (void)mMesh->SetTriangles(std::move(triangles));
    mMesh->RecalculateBounds();
    filter->SetSharedMesh(mMesh);
}

void CrowdAreaRenderer::BuildFigures(const CrowdArea& area)
{
    // Leaving here keeps mAnimatedCrowd empty, and the area then has its billboards only.
    if (Root3d == nullptr || area.CrowdRepo == nullptr || !Crowd3dAllowed(GameSettings()))
    {
        return;
    }
    const auto& prefabs = area.CrowdRepo->CrowdPrefabs;
    const engine::Quaternion view = engine::Quaternion::AngleAxis(area.ViewDirectionAngle, Vector3::Up());
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes == nullptr)
    {
        return;
    }
    for (const CrowdArea::CrowdInstanceData& spectator : area.Instances)
    {
        // A spectator whose index has no template is passed over, and the remaining ones are still
        // built.
        if (spectator.PrefabIndex < 0 || static_cast<std::size_t>(spectator.PrefabIndex) >= prefabs.size() ||
            prefabs[static_cast<std::size_t>(spectator.PrefabIndex)] == nullptr)
        {
            continue;
        }
        engine::GameObject* figure =
            scenes->Instantiate(*prefabs[static_cast<std::size_t>(spectator.PrefabIndex)], Root3d->GetTransform());
        if (figure == nullptr)
        {
            continue;
        }
        figure->SetActive(true);
        figure->GetTransform()->SetPositionAndRotation(spectator.Position, view);
        // A figure without an Animation still stands in the crowd; it is just not listed, so
        // Update never has to test for null.
        if (auto* animation = figure->GetComponent<engine::Animation>())
        {
            mAnimatedCrowd.push_back(animation);
        }
    }
}

void CrowdAreaRenderer::Update()
{
    if (!m3dVisible)
    {
        return;
    }
    for (engine::Animation* animation : mAnimatedCrowd)
    {
        // A running clip is left to finish, and a figure without clips is skipped because there
        // would be nothing to draw from. Each figure thus picks its next clip on its own once the
        // last one has ended.
        if (animation->IsPlaying() || animation->GetClipCount() == 0)
        {
            continue;
        }
        const int clip = mRandom.Range(0, animation->GetClipCount());
        animation->Play(animation->GetClip(clip)->name);
    }
}

void CrowdAreaRenderer::Release()
{
    // OnDestroy also leads here, when the roots may already be going down with the scene; a root
    // being destroyed is left alone.
    if (RootBillboards != nullptr && !RootBillboards->IsBeingDestroyed())
    {
        if (auto* filter = RootBillboards->GetComponent<engine::MeshFilter>())
        {
            filter->SetSharedMesh(nullptr);
        }
        if (auto* renderer = RootBillboards->GetComponent<engine::MeshRenderer>())
        {
            renderer->SetSharedMaterial(nullptr);
        }
    }
    mMesh.reset();
    if (Root3d != nullptr && !Root3d->IsBeingDestroyed())
    {
        engine::Transform* root = Root3d->GetTransform();
        // The immediate form matters: the loop ends only because each call lowers ChildCount.
        // Taking the last child avoids shifting the others.
        while (root->ChildCount() > 0)
        {
            engine::DestroyImmediate(root->GetChild(root->ChildCount() - 1)->GetGameObject());
        }
    }
    mAnimatedCrowd.clear();
}

void CrowdAreaRenderer::SetVisible(bool visible3d, bool visibleBillboard)
{
    // Without a root the flag keeps its value, so Is3dVisible cannot report figures that have no
    // parent to stand under.
    if (Root3d != nullptr && visible3d != m3dVisible)
    {
        Root3d->SetActive(visible3d);
        m3dVisible = visible3d;
    }
    if (RootBillboards != nullptr && visibleBillboard != mBillboardVisible)
    {
        RootBillboards->SetActive(visibleBillboard);
        mBillboardVisible = visibleBillboard;
    }
}

void CrowdAreaRenderer::OnQualityChanged()
{
    // Only the switch to "not allowed" needs work here; the billboard mesh and both visibility
    // flags stay as they are.
    if (Crowd3dAllowed(GameSettings()) || Root3d == nullptr || Root3d->GetTransform()->ChildCount() == 0)
    {
        return;
    }
    engine::Transform* root = Root3d->GetTransform();
    while (root->ChildCount() > 0)
    {
        engine::DestroyImmediate(root->GetChild(root->ChildCount() - 1)->GetGameObject());
    }
    mAnimatedCrowd.clear();
}

void CrowdAreaRenderer::OnDestroy()
{
    Release();
}

void CrowdAreaRenderer::RemapReferences(const engine::CloneContext& context)
{
    // The copy constructor took the source's pointers, so a clone would go on switching and
    // emptying the source's roots without this.
    context.Remap(Root3d);
    context.Remap(RootBillboards);
}

} // namespace korveld
