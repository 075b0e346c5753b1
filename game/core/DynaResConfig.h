#pragma once

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

#include <memory>

namespace korveld
{

/// The off-screen target of dynamic resolution: a render texture of the base size times the scale. Owns its
/// texture; every change of scale or base size replaces it.
class DynaResConfig
{
public:
    static constexpr float MIN_SCALE = 0.01f;
    static constexpr float MAX_SCALE = 8.0f;

    /// Base size = the current screen size; bilinear, anisotropic level 1; creates the texture.
    explicit DynaResConfig(float scale);

    float GetScale() const { return mScale; }
    /// Clamps to MIN_SCALE..MAX_SCALE, recomputes the size and recreates the texture.
    void Scale(float scale);
    /// The base size becomes (width, height); the current scale is applied again.
    void ForceResolution(int height, int width);
    /// Releases the texture and creates a new one from the descriptor.
    void Refresh();

    const engine::RenderTextureDescriptor& Descriptor() const { return mDescriptor; }
    const std::shared_ptr<engine::RenderTexture>& Texture() const { return mTexture; }
    int ScreenWidth() const { return mScreenWidth; }
    int ScreenHeight() const { return mScreenHeight; }

private:
    float mScale = 1.0f;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    int mAnisotropic = 1;
    engine::FilterMode mTextureFilter = engine::FilterMode::Bilinear;
    engine::RenderTextureDescriptor mDescriptor;
    std::shared_ptr<engine::RenderTexture> mTexture;
};

} // namespace korveld
