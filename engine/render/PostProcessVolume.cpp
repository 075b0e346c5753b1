/*
 * Keeps a volume in the render system's registry while it is enabled; disabling and destruction
 * use TryGet, so neither creates the system nor reaches a dead one.
 */
#include "engine/render/PostProcessVolume.h"

#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

PostProcessVolume::~PostProcessVolume()
{
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterVolume(*this);
    }
}

void PostProcessVolume::OnEnable()
{
    RenderSystem::Get().RegisterVolume(*this);
}

void PostProcessVolume::OnDisable()
{
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterVolume(*this);
    }
}

} // namespace korveld::engine
