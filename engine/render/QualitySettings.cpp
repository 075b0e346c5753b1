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

const std::vector<std::string>& QualitySettings::GetNames()
{
    static const std::vector<std::string> names = {"Lowest", "Low", "Medium", "High", "Epic"};
    return names;
}

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges)
{
    (void)applyExpensiveChanges;
    mLevel = std::clamp(level, 0, LEVEL_COUNT - 1);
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
