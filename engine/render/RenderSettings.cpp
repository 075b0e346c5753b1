/*
 * Hands out the one settings object that the render system owns.
 */
#include "engine/render/RenderSettings.h"

#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

RenderSettings& RenderSettings::Get()
{
    return RenderSystem::Get().GetRenderSettings();
}

} // namespace korveld::engine
