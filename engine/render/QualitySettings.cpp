#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

QualitySettings& QualitySettings::Get()
{
    return RenderSystem::Get().GetQualitySettings();
}

namespace
{

/// The levels from cheapest to best. Sized for Mesa's software renderer at 1280 x 720 as the weakest
/// machine: the lowest renders fewer pixels and triangles and no shadows; the highest shadows a wide
/// area finely and smooths edges.
const QualityLevelSettings LEVELS[QualitySettings::LEVEL_COUNT] = {
    // shadow map, shadow distance, multisampling, render scale, terrain pixel error, minimum screen size
    {0, 0.0f, 0, 0.5f, 6.0f, 2.0f},      // Lowest
    {0, 0.0f, 0, 0.8f, 4.0f, 1.5f},      // Low
    {512, 50.0f, 0, 1.0f, 3.0f, 1.0f},   // Medium
    {1024, 70.0f, 0, 1.0f, 2.0f, 0.5f},  // High
    {2048, 100.0f, 4, 1.0f, 1.0f, 0.0f}, // Epic
};

} // namespace

QualitySettings::QualitySettings() : mLevelSettings(LEVELS[3]), mAntiAliasing(LEVELS[3].antiAliasing) {}

const std::vector<std::string>& QualitySettings::GetNames()
{
    static const std::vector<std::string> names = {"Lowest", "Low", "Medium", "High", "Epic"};
    return names;
}

const QualityLevelSettings& QualitySettings::GetLevelSettings(int level)
{
    return LEVELS[std::clamp(level, 0, LEVEL_COUNT - 1)];
}

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges)
{
    (void)applyExpensiveChanges;
    mLevel = std::clamp(level, 0, LEVEL_COUNT - 1);
    mLevelSettings = LEVELS[mLevel];
    mAntiAliasing = mLevelSettings.antiAliasing;
}

void QualitySettings::SetShadowMapSize(int texels)
{
    mLevelSettings.shadowMapSize = texels <= 0 ? 0 : std::clamp(texels, 256, 4096);
}

void QualitySettings::SetShadowDistance(float metres)
{
    mLevelSettings.shadowDistance = metres > 0.0f ? metres : 0.0f;
}

void QualitySettings::SetRenderScale(float scale)
{
    mLevelSettings.renderScale = scale > 0.0f ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

void QualitySettings::SetTerrainPixelError(float pixels)
{
    mLevelSettings.terrainPixelError = pixels > 0.1f ? pixels : 0.1f;
}

void QualitySettings::SetMinimumScreenSize(float pixels)
{
    mLevelSettings.minimumScreenSize = pixels > 0.0f ? pixels : 0.0f;
}

void QualitySettings::SetAntiAliasing(int samples)
{
    mAntiAliasing = samples >= 8 ? 8 : (samples >= 4 ? 4 : (samples >= 2 ? 2 : 0));
}

void QualitySettings::SetMasterTextureLimit(int limit)
{
    mTextureLimit = std::clamp(limit, 0, 3);
}

void QualitySettings::SetVSyncCount(int count)
{
    mVSyncCount = std::clamp(count, 0, 4);
}

void QualitySettings::SetLodBias(float bias)
{
    if (!(bias > 0.0f))
    {
        Log::Warning("QualitySettings: LOD bias must be above 0");
        return;
    }
    mLodBias = bias;
}

void QualitySettings::SetResolutionScalingFixedDPIFactor(float factor)
{
    mDpiFactor = std::clamp(factor, 0.1f, 1.0f);
}

void QualitySettings::Reset()
{
    *this = QualitySettings();
}

} // namespace korveld::engine
