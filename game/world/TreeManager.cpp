/*
 * Ties the forests below one object to the tree renderer on that object. Init prepares the
 * repository, sets up the areas and stores the settings; InitRenderer passes repository and
 * settings on, so it has to come after Init. HandleQualityChange copies the fade distances from
 * the settings into this object and the shared materials, and Update repeats it when the quality
 * level differs from the one last applied.
 */
#include "game/world/TreeManager.h"

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRendererBase.h"
#include "game/world/TreeRepo.h"

namespace korveld
{

void TreeManager::Init(engine::Transform* /*cameraTransform*/, const ConfigData* configData)
{
    if (TreeRepo != nullptr)
    {
        TreeRepo->Prepare();
    }
    for (TreePolyArea* area : GetTreeAreas())
    {
        area->SetManager(this);
        area->CalculateBounds();
        // Strips that already match the number of points are kept along with their trees; a
        // mismatch discards both.
        area->RecreatePolys();
    }
    mConfigData = configData;
}

TreeRendererBase* TreeManager::GetRenderer() const
{
    return GetGameObject()->GetComponent<TreeRendererBase>();
}

void TreeManager::InitRenderer(ISegmentManager* segmentManager, CameraManager* cameraManager)
{
    TreeRendererBase* renderer = GetRenderer();
    if (renderer == nullptr)
    {
        return;
    }
    renderer->Init(this, TreeRepo, mConfigData, segmentManager, cameraManager);
    HandleQualityChange();
}

void TreeManager::HandleQualityChange()
{
    if (mConfigData == nullptr)
    {
        return;
    }
    // Stored even without a repository, because each forest reads the far distance from here for
    // its strip visibility.
    HighMeshFadeInNearDist = mConfigData->TreeBlendNear();
    HighMeshFadeInFarDist = mConfigData->TreeBlendFar();
    const float billboard = mConfigData->TreeBlendBillboard();
    if (TreeRepo == nullptr)
    {
        return;
    }
    for (const TreeRepo::TreeLayer& layer : TreeRepo->TreeLayers)
    {
        for (const TreeRepo::TreeTemplate& entry : layer.Templates)
        {
            if (entry.Prefab == nullptr)
            {
                engine::Log::Error("template in tree layer is null or prefab is not assigned");
                continue;
            }
            const engine::MeshRenderer* renderer = TreeRepo::FindTemplateRenderer(entry.Prefab);
            if (renderer == nullptr)
            {
                engine::Log::Error("could not find mesh renderer on tree template");
                continue;
            }
            // Writing to the shared material reaches everything drawn with it. Templates that
            // share one simply write the same values again.
            if (const auto material = renderer->GetSharedMaterial())
            {
                material->SetFloat("_BlendNear", HighMeshFadeInNearDist);
                material->SetFloat("_BlendFar", HighMeshFadeInFarDist);
            }
        }
        if (TreeRepo->BillboardFadeMaterial != nullptr)
        {
            // The border billboards fade in where the 3D trees begin to fade out.
            TreeRepo->BillboardFadeMaterial->SetFloat("_BlendFar", HighMeshFadeInNearDist);
            TreeRepo->BillboardFadeMaterial->SetFloat("_BlendNear", billboard);
        }
    }
    // Reached only with a repository present. Until then a changed level stays unrecorded and
    // Update calls again on the next frame.
    mCurrentQualityLevel = mConfigData->QualityLevel;
}

void TreeManager::RefreshQualitySettings()
{
    // The distances are renewed first, so the renderer's handler finds the new values if it reads
    // them from this manager.
    HandleQualityChange();
    if (TreeRendererBase* renderer = GetRenderer())
    {
        renderer->HandleQualityChange();
    }
}

std::vector<TreePolyArea*> TreeManager::GetTreeAreas() const
{
    return GetGameObject()->GetComponentsInChildren<TreePolyArea>(false);
}

void TreeManager::Release()
{
    if (TreeRendererBase* renderer = GetRenderer())
    {
        renderer->Release();
    }
}

void TreeManager::ReprojectAll(std::uint64_t seed)
{
    // One generator runs through all the areas, so adding or reordering a forest changes the
    // scatter of those after it.
    engine::Random random(seed);
    for (TreePolyArea* area : GetGameObject()->GetComponentsInChildren<TreePolyArea>(true))
    {
        area->SetManager(this);
        area->ClearTreeInstanceData();
        area->GenerateTreeInstanceData(random);
    }
}

void TreeManager::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TreeRepo);
}

void TreeManager::Update()
{
    // Catches a level changed in the settings without a call to RefreshQualitySettings. The
    // renderer's own handler is not called on this path.
    if (mConfigData != nullptr && mConfigData->QualityLevel != mCurrentQualityLevel)
    {
        HandleQualityChange();
    }
}

} // namespace korveld
