/*
 * Registers a light with the render system while its component is enabled and gives backends a
 * snapshot of its settings. Enabling uses Get(); disabling and destruction use TryGet() and do
 * nothing without a system.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

Light::~Light()
{
    // A light disabled before destruction arrives here a second time, so UnregisterLight must
    // accept one already removed.
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterLight(*this);
    }
}

void Light::OnEnable()
{
    RenderSystem::Get().RegisterLight(*this);
}

void Light::OnDisable()
{
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterLight(*this);
    }
}

void Light::SetShadowStrength(float strength)
{
    mShadowStrength = std::clamp(strength, 0.0f, 1.0f);
}

LightInfo Light::Describe() const
{
    LightInfo info;
    info.lightId = GetInstanceId();
    info.type = mType;
    info.color = mColor;
    info.intensity = mIntensity;
    info.position = GetTransform()->GetPosition();
    info.direction = GetTransform()->Forward();
    info.range = mRange;
    info.spotAngle = mSpotAngle;
    info.shadows = mShadows;
    info.shadowStrength = mShadowStrength;
    info.cullingMask = mCullingMask;
    return info;
}

} // namespace korveld::engine
