#pragma once

#include <memory>
#include <string>

#include "engine/render/PostProcessProfile.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

/// Puts a post-processing profile in effect. Global volumes apply everywhere; among running global
/// volumes with a profile the highest priority wins (ties: the one created first).
class PostProcessVolume final : public Component
{
public:
    PostProcessVolume() = default;
    PostProcessVolume(const PostProcessVolume&) = default;
    ~PostProcessVolume() override;
    KV_COMPONENT_CLONE(PostProcessVolume)
    std::string TypeName() const override { return "PostProcessVolume"; }

    /// Profile in effect (shared; none = no effects).
    const std::shared_ptr<PostProcessProfile>& GetProfile() const { return mProfile; }
    void SetProfile(std::shared_ptr<PostProcessProfile> profile) { mProfile = std::move(profile); }
    bool IsGlobal() const { return mGlobal; }
    void SetGlobal(bool global) { mGlobal = global; }
    float GetPriority() const { return mPriority; }
    void SetPriority(float priority) { mPriority = priority; }
    /// Blend weight 0..1 (clamped).
    float GetWeight() const { return mWeight; }
    void SetWeight(float weight) { mWeight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<PostProcessProfile> mProfile;
    bool mGlobal = true;
    float mPriority = 0.0f;
    float mWeight = 1.0f;
};

/// Post-processing stage of a camera: while it runs (component enabled) the camera's renders apply
/// the effects of the global volume, with this layer's anti-aliasing.
class PostProcessLayer final : public Component
{
public:
    PostProcessLayer() = default;
    KV_COMPONENT_CLONE(PostProcessLayer)
    std::string TypeName() const override { return "PostProcessLayer"; }

    AntialiasingMode GetAntialiasingMode() const { return mAntialiasing; }
    void SetAntialiasingMode(AntialiasingMode mode) { mAntialiasing = mode; }

private:
    AntialiasingMode mAntialiasing = AntialiasingMode::None;
};

} // namespace korveld::engine
