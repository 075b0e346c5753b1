/*
 * Hands the scene's light maps to the shared render settings on enable and withdraws them on
 * disable, when there may be no render system left.
 */
#include "engine/render/SceneLightmaps.h"

#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

void SceneLightmaps::OnEnable()
{
    RenderSettings::Get().lightmaps = Lightmaps;
}

void SceneLightmaps::OnDisable()
{
    RenderSystem* system = RenderSystem::TryGet();
    if (system != nullptr && system->GetRenderSettings().lightmaps == Lightmaps)
    {
        system->GetRenderSettings().lightmaps.clear();
    }
}

} // namespace korveld::engine
