#pragma once

#include "engine/scene/CloneContext.h"
#include "game/course/CourseSurfaceLook.h"
#include "game/course/CourseSurfaceSegment.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/SlalomBaseRenderer.h"
#include "game/model/ITrackViewSettings.h"

#include <cstdint>
#include <vector>

namespace korveld
{

/// Course renderer of slalom races: on top of the slalom model it builds the course surface per span between
/// consecutive support points (a detailed surface with collider, whose vertex alpha is the ground property, a
/// coarse surface and two border strips, all 3 m wide), picks the weather's materials and the red and blue pole
/// templates, switches each segment's level of detail by camera distance, and answers the nearest pole for the
/// slalom skier's automatic lean.
class SlalomTrackRenderer : public SlalomBaseRenderer
{
public:
    KV_COMPONENT_CLONE(SlalomTrackRenderer)

    /// Texture repeats per metre of the detailed surface (about one per 5 m).
    static constexpr float HIGH_REPEATS_PER_METRE = 0.2f;

    /// The nearest pole and the lean it asks for.
    using TurnData = CourseTurn;

    /// One course piece between support points i and i + 1 (its index is i).
    class Segment : public CourseSurfaceSegment
    {
    public:
        Segment(SlalomTrackRenderer& trackRenderer, int supportPointIndex);
        ~Segment() override;

        /// The control point of the segment's first support point (null outside the list).
        TrackDefinition::ControlPoint* PointStart() const override;
        /// The control point of its second support point; the same as PointStart inside a vertical gate.
        TrackDefinition::ControlPoint* PointEnd() const override;
        /// The three meshes, then every part hidden until the next level-of-detail update.
        void Refresh() override;
        void Remove() override;
        bool IsValid() const override { return true; }

        const SupportPoint* SpStart() const;
        const SupportPoint* SpEnd() const;

    private:
        SurfaceSpan MakeSpan() const override;

        SlalomTrackRenderer* mSlalomTrackRenderer;
    };

    /// Surface materials per weather (template data).
    std::shared_ptr<engine::Material> CenterMatIce;
    std::shared_ptr<engine::Material> CenterMatSun;
    std::shared_ptr<engine::Material> CenterMatSnow;
    /// Border materials per weather (template data).
    std::shared_ptr<engine::Material> BorderMatIce;
    std::shared_ptr<engine::Material> BorderMatSun;
    std::shared_ptr<engine::Material> BorderMatSnow;
    /// Pole templates (template data).
    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;

    SlalomTrackRenderer() = default;
    ~SlalomTrackRenderer() override;

    /// A copy's pole templates are the copies of the template's poles (its own children), not the original's.
    void RemapReferences(const engine::CloneContext& context) override
    {
        SlalomBaseRenderer::RemapReferences(context);
        context.Remap(FlagPrefabRed);
        context.Remap(FlagPrefabBlue);
    }

    /// Copies of the weather's materials, then the slalom initialisation (which awaits Refresh).
    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    /// Material floats, gate data, support points, segment count, poles, spline, race line, debug path, then every
    /// segment (time-sliced).
    engine::Task<engine::Result<void>> Refresh() override;
    /// The base single-point refresh, then the segments that start or end at the point's sample.
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    /// Samples every metre.
    float GetSampleDistance() const override { return 1.0f; }
    void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection) override;
    /// Slalom release (segments, poles), then the material copies are dropped.
    void Release() override;
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    const Flag* GetFlagPrefab(Flag::EFlagColor color) const override;

    /// The pole nearest to `playerPos` among the gate records from lastPassedGate - 1 on (ties: the earlier
    /// record, Pos1 before Pos2) and the lean it asks for; zero and 0 (logged) when there is none. `playerDir` is
    /// not used.
    TurnData GetClosestFlag(const engine::Vector3& playerPos, const engine::Vector3& playerDir,
                            int lastPassedGate) const;
    /// GetClosestFlag.
    std::optional<CourseTurn> GetClosestTurn(const engine::Vector3& position, const engine::Vector3& direction,
                                             std::int32_t lastPassedGate) const override
    {
        return GetClosestFlag(position, direction, lastPassedGate);
    }

    /// Range of the ground property in the detailed surface: 0 .. 0.5 in snow, 0.5 .. 1 otherwise.
    float MinGroundProperty() const { return CourseSurfaceLook::MinGroundProperty(GetWeather()); }
    float MaxGroundProperty() const { return CourseSurfaceLook::MaxGroundProperty(GetWeather()); }
    /// Squared view distances of the detailed and of the coarse surface, square metres.
    float HighVisibility() const { return mLook.HighVisibility(); }
    float LowVisibility() const { return mLook.LowVisibility(); }
    /// Settings the level of detail reads instead of the application's user settings (null: the user settings).
    /// Must outlive the renderer.
    void SetViewSettings(const ITrackViewSettings* settings) { mLook.SetViewSettings(settings); }
    const std::shared_ptr<engine::Material>& MatHigh() const { return mLook.MatHigh(); }
    const std::shared_ptr<engine::Material>& MatLow() const { return mLook.MatLow(); }
    const std::shared_ptr<engine::Material>& MatBorder() const { return mLook.MatBorder(); }

    /// Debug path: the race line near each deviation point, on the ground, and the nearest gate of each.
    const std::vector<engine::Vector3>& RacePath() const { return mRacePath; }
    const std::vector<int>& PathFlagIndices() const { return mPathFlagIndices; }
    Segment* GetSegment(int i) const;

protected:
    SlalomTrackRenderer(const SlalomTrackRenderer& other);

private:
    void BuildRacePath();

    CourseSurfaceLook mLook;
    std::vector<engine::Vector3> mRacePath;
    std::vector<int> mPathFlagIndices;
};

} // namespace korveld
