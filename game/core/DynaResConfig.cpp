/*
 * Keeps a render texture sized to the screen times a scale. The constructor and ForceResolution
 * set the base size and go through Scale, which computes the pixel size and has Refresh build the
 * texture.
 */
#include "game/core/DynaResConfig.h"

#include "engine/render/Screen.h"

#include <algorithm>

namespace korveld
{

DynaResConfig::DynaResConfig(float scale)
{
    mScreenWidth = engine::Screen::Get().GetWidth();
    mScreenHeight = engine::Screen::Get().GetHeight();
    mDescriptor.colorFormat = engine::RenderTextureFormat::Default;
    mDescriptor.depthBufferBits = 24;
    mDescriptor.msaaSamples = 1;
    mDescriptor.useMipMap = false;
    mDescriptor.autoGenerateMips = false;
    mDescriptor.sRGB = false;
    mDescriptor.enableRandomWrite = false;
    mDescriptor.memorylessColor = true;
    Scale(scale);
}

void DynaResConfig::Scale(float scale)
{
    mScale = std::clamp(scale, MIN_SCALE, MAX_SCALE);
    // Fractions are cut off: 1920x1080 at 0.5 gives 960x540. At least one pixel remains, so a
    // width of 50 at 0.01 gives 1, not 0.
    mDescriptor.width = std::max(1, static_cast<int>(static_cast<float>(mScreenWidth) * mScale));
    mDescriptor.height = std::max(1, static_cast<int>(static_cast<float>(mScreenHeight) * mScale));
    Refresh();
}

void DynaResConfig::ForceResolution(int height, int width)
{
    mScreenWidth = width;
    mScreenHeight = height;
    Scale(mScale);
}

void DynaResConfig::Refresh()
{
    if (mTexture)
    {
        // Anyone still holding the old pointer is left with a released texture, so fetch Texture()
        // again after a change.
        mTexture->Release();
    }
    mTexture = std::make_shared<engine::RenderTexture>(mDescriptor);
    mTexture->SetFilterMode(mTextureFilter);
    mTexture->SetAnisoLevel(mAnisotropic);
    mTexture->Create();
}

} // namespace korveld
