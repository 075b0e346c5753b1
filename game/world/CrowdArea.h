#pragma once

#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "game/world/ISlopeObject.h"
#include "game/world/PolyArea.h"

#include <cstdint>
#include <vector>

namespace korveld::engine
{
class AudioSource;
}

namespace korveld
{

class CrowdAreaRenderer;
class CrowdRepo;

/// Spectators standing in a polygon beside the course: scattered on a 2 m grid, shown by the area's renderer as
/// animated 3D figures near the camera, as one billboard mesh farther away and not at all beyond the far distance.
/// While the camera is near, the area cheers from a 3D audio source with random pauses. The slope segment's object
/// group decides when the area is in use and calls its level of detail every frame.
class CrowdArea : public PolyArea, public ISlopeObject
{
public:
    KV_COMPONENT_CLONE(CrowdArea)
    CrowdArea() = default;

    /// Seconds between two cheers.
    static constexpr float AUDIO_DELAY_MIN = 1.0f;
    static constexpr float AUDIO_DELAY_MAX = 5.0f;
    /// Spacing of the placement grid and the largest jitter of a spectator from its cell centre, metres.
    static constexpr float GRID = 2.0f;
    static constexpr float JITTER = 0.8f;
    /// Reach of the cheering, metres.
    static constexpr float CHEER_DISTANCE = 150.0f;
    /// Seed of the placement: the same polygon always gets the same spectators.
    static constexpr std::uint64_t PLACEMENT_SEED = 0xC40D;

    struct CrowdInstanceData
    {
        /// On the ground.
        engine::Vector3 Position;
        /// Index into the repository's templates and into the billboard atlas.
        std::int32_t PrefabIndex = 0;
    };

    /// Share of grid cells that get a spectator, 0..1.
    float Density = 0.5f;
    /// The direction every spectator faces: degrees about the vertical, 0 faces world +z.
    float ViewDirectionAngle = 0.0f;
    /// Whether a course running through the area may switch it off.
    bool Intersectable = true;
    /// Created under the area by Recreate when missing.
    engine::AudioSource* CheerSource = nullptr;
    korveld::CrowdRepo* CrowdRepo = nullptr;
    /// Scene data: filled by Recreate (or PlaceInstances), drawn by the renderer.
    std::vector<CrowdInstanceData> Instances;

    bool IsIntersectable() const override { return Intersectable; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& points) const override;
    /// The polygon's centre.
    engine::Vector2 Position2d() const override { return Center(); }
    /// Shows figures within the near distance (when 3D spectators are allowed), billboards up to the far
    /// distance, nothing beyond; cheers while the camera is within the cheering reach.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// true builds the renderer's content; false releases it and hides the area.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    /// PlaceInstances, the renderer's content, and the cheering source.
    void Recreate() override;
    void ReleaseMeshData() override;
    void OnQualitySettingsChanged() override;

    /// Scatters the spectators over the polygon: a cell of the 2 m grid gets one with the chance Density when its
    /// centre lies in the polygon, jittered by up to 0.8 m, on the ground below (ray from 10,000 m); a random
    /// template each. The generator starts from PLACEMENT_SEED every time.
    void PlaceInstances();
    /// Seconds until the next cheer may start.
    float AudioDelay() const { return mAudioDelay; }
    CrowdAreaRenderer* Renderer();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    CrowdArea(const CrowdArea& other);

    void Cheer(float distance);

    CrowdAreaRenderer* mCrowdRenderer = nullptr;
    bool mIsVisible = false;
    bool mIsInUse = false;
    float mAudioDelay = 0.0f;
    /// Cheer choices and pauses (presentation only).
    engine::Random mCheerRandom{0xC4EE};
};

} // namespace korveld
