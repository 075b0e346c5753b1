#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

/// A light source; directional lights shine along the object's +z.
class Light final : public Component
{
public:
    Light() = default;
    Light(const Light&) = default;
    ~Light() override;
    KV_COMPONENT_CLONE(Light)
    std::string TypeName() const override { return "Light"; }

    LightType GetType() const { return mType; }
    void SetType(LightType type) { mType = type; }
    const Color& GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }
    /// Brightness multiplier (≥ 0; negative values are taken as 0).
    float GetIntensity() const { return mIntensity; }
    void SetIntensity(float intensity) { mIntensity = intensity < 0.0f ? 0.0f : intensity; }
    /// Reach of point and spot lights, metres.
    float GetRange() const { return mRange; }
    void SetRange(float range) { mRange = range; }
    /// Cone angle of spot lights, degrees.
    float GetSpotAngle() const { return mSpotAngle; }
    void SetSpotAngle(float degrees) { mSpotAngle = degrees; }
    LightShadows GetShadows() const { return mShadows; }
    void SetShadows(LightShadows shadows) { mShadows = shadows; }
    /// Darkness of the shadows, 0..1 (clamped).
    float GetShadowStrength() const { return mShadowStrength; }
    void SetShadowStrength(float strength);
    int GetCullingMask() const { return mCullingMask; }
    void SetCullingMask(int mask) { mCullingMask = mask; }

    /// The light as a render backend sees it now.
    LightInfo Describe() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    LightType mType = LightType::Directional;
    Color mColor = Color::White();
    float mIntensity = 1.0f;
    float mRange = 10.0f;
    float mSpotAngle = 30.0f;
    LightShadows mShadows = LightShadows::None;
    float mShadowStrength = 1.0f;
    int mCullingMask = -1;
};

} // namespace korveld::engine
