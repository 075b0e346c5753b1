#pragma once

#include <string>
#include <vector>

namespace korveld::engine
{

/// Device graphics quality. One instance lives in the render system (QualitySettings::Get()).
/// The five levels are ordered from cheapest to most expensive; what each renders is the GL
/// backend's business, callers rely on the order only.
class QualitySettings
{
public:
    /// Number of quality levels.
    static constexpr int LEVEL_COUNT = 5;
    /// Frame-rate target meaning "the platform default".
    static constexpr int DEFAULT_TARGET_FRAME_RATE = -1;

    static QualitySettings& Get();

    /// Level names in order ("Lowest" .. "Epic").
    static const std::vector<std::string>& GetNames();

    /// Current level, 0..LEVEL_COUNT - 1; values outside are clamped.
    int GetQualityLevel() const { return mLevel; }
    void SetQualityLevel(int level, bool applyExpensiveChanges = true);

    /// Multisample count: 0 (off), 2, 4 or 8; other values round down to one of these.
    int GetAntiAliasing() const { return mAntiAliasing; }
    void SetAntiAliasing(int samples);

    /// Mip levels skipped for every texture (0 = full resolution), 0..3.
    int GetMasterTextureLimit() const { return mTextureLimit; }
    void SetMasterTextureLimit(int limit);

    /// Vertical sync: 0 off, 1 every frame, 2 every second frame, 3, 4.
    int GetVSyncCount() const { return mVSyncCount; }
    void SetVSyncCount(int count);

    /// Frames per second to aim for when vertical sync is off; DEFAULT_TARGET_FRAME_RATE or any
    /// value ≤ 0 means the platform default.
    int GetTargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int fps) { mTargetFrameRate = fps <= 0 ? DEFAULT_TARGET_FRAME_RATE : fps; }

    /// Level-of-detail distance multiplier (> 0; values ≤ 0 are refused).
    float GetLodBias() const { return mLodBias; }
    void SetLodBias(float bias);

    /// Factor applied to the resolution on fixed-density devices, 0.1..1 (clamped).
    float GetResolutionScalingFixedDPIFactor() const { return mDpiFactor; }
    void SetResolutionScalingFixedDPIFactor(float factor);

    /// Back to the defaults (level 3, no anti-aliasing, full textures, vsync 1, default frame rate,
    /// LOD bias 1, DPI factor 1).
    void Reset();

private:
    int mLevel = 3;
    int mAntiAliasing = 0;
    int mTextureLimit = 0;
    int mVSyncCount = 1;
    int mTargetFrameRate = DEFAULT_TARGET_FRAME_RATE;
    float mLodBias = 1.0f;
    float mDpiFactor = 1.0f;
};

} // namespace korveld::engine
