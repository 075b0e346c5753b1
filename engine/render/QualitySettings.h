#pragma once

#include <string>
#include <vector>

namespace korveld::engine
{

/// What one quality level renders.
struct QualityLevelSettings
{
    /// Side of the sun's shadow map, texels; 0 = no real-time shadows.
    int shadowMapSize = 0;
    /// Metres around the view that shadows cover.
    float shadowDistance = 0.0f;
    /// Multisample count of screen renders: 0 (off), 2, 4 or 8.
    int antiAliasing = 0;
    /// Fraction of the screen size the 3D view is rendered at (stretched onto the screen).
    float renderScale = 1.0f;
    /// Height error a terrain patch may show on screen, pixels.
    float terrainPixelError = 2.0f;
    /// Renderers whose bounds cover fewer pixels than this are not drawn.
    float minimumScreenSize = 1.0f;
};

/// Device graphics quality. One instance lives in the render system (QualitySettings::Get()).
/// The five levels are ordered from cheapest to most expensive; choosing a level applies its
/// QualityLevelSettings (shadows, multisampling, render scale, terrain detail, small-object
/// culling), which can then be changed one by one.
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
    /// What a level renders (level clamped to 0..LEVEL_COUNT - 1).
    static const QualityLevelSettings& GetLevelSettings(int level);

    /// Current level, 0..LEVEL_COUNT - 1; values outside are clamped. Setting it applies the
    /// level's settings.
    int GetQualityLevel() const { return mLevel; }
    void SetQualityLevel(int level, bool applyExpensiveChanges = true);

    /// Side of the shadow map (0 = no shadows; other values are clamped to 256..4096).
    int GetShadowMapSize() const { return mLevelSettings.shadowMapSize; }
    void SetShadowMapSize(int texels);
    float GetShadowDistance() const { return mLevelSettings.shadowDistance; }
    void SetShadowDistance(float metres);
    /// Fraction of the screen the 3D view renders at, 0.25..1 (clamped).
    float GetRenderScale() const { return mLevelSettings.renderScale; }
    void SetRenderScale(float scale);
    float GetTerrainPixelError() const { return mLevelSettings.terrainPixelError; }
    void SetTerrainPixelError(float pixels);
    float GetMinimumScreenSize() const { return mLevelSettings.minimumScreenSize; }
    void SetMinimumScreenSize(float pixels);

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

    /// Back to the defaults (level 3 with its settings, full textures, vsync 1, default frame rate,
    /// LOD bias 1, DPI factor 1).
    void Reset();

    QualitySettings();

private:
    int mLevel = 3;
    QualityLevelSettings mLevelSettings;
    int mAntiAliasing = 0;
    int mTextureLimit = 0;
    int mVSyncCount = 1;
    int mTargetFrameRate = DEFAULT_TARGET_FRAME_RATE;
    float mLodBias = 1.0f;
    float mDpiFactor = 1.0f;
};

} // namespace korveld::engine
