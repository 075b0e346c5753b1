#pragma once

#include "engine/math/Bounds.h"
#include "engine/scene/Handle.h"
#include "game/course/ITrackViewSettings.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/SlalomBaseRenderer.h"
#include "game/course/TrackSegment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
} // namespace korveld::engine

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
    struct TurnData
    {
        /// A pole position (unprojected), world metres.
        engine::Vector3 Position;
        /// +1, -1 or 0.
        std::int32_t CurveDirection = 0;
    };

    /// One course piece between support points i and i + 1 (its index is i).
    class Segment : public TrackSegment
    {
    public:
        /// Level shown now; stored numbers.
        enum class EVisibility : std::int32_t
        {
            Off = 0,
            Low = 1,
            High = 2,
        };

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

        float GetSignedCurveAngle(int pIdx) const;
        void UpdateHighMesh();
        void UpdateLowMesh();
        void UpdateBorders();
        void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection);

        const SupportPoint* SpStart() const;
        const SupportPoint* SpEnd() const;
        EVisibility Visibility() const { return mVisibility; }
        const engine::Bounds& Bounds() const { return mBounds; }
        engine::GameObject* SegmentRoot() const { return mSegmentRoot.Get(); }
        const std::shared_ptr<engine::Mesh>& TrackMeshHigh() const { return mTrackMeshHigh; }
        const std::shared_ptr<engine::Mesh>& TrackMeshLow() const { return mTrackMeshLow; }
        const std::shared_ptr<engine::Mesh>& BorderMeshLeft() const { return mBorderMeshLeft; }
        const std::shared_ptr<engine::Mesh>& BorderMeshRight() const { return mBorderMeshRight; }
        engine::MeshRenderer* RendererHigh() const { return mRendererHigh.Get(); }
        engine::MeshRenderer* RendererLow() const { return mRendererLow.Get(); }
        engine::MeshRenderer* RendererBorderLeft() const { return mRendererBorderLeft.Get(); }
        engine::MeshRenderer* RendererBorderRight() const { return mRendererBorderRight.Get(); }

    private:
        SurfaceSpan MakeSpan() const;

        SlalomTrackRenderer* mSlalomTrackRenderer;
        std::shared_ptr<engine::Mesh> mTrackMeshHigh;
        std::shared_ptr<engine::Mesh> mTrackMeshLow;
        std::shared_ptr<engine::Mesh> mBorderMeshLeft;
        std::shared_ptr<engine::Mesh> mBorderMeshRight;
        engine::Handle<engine::GameObject> mSegmentRoot;
        engine::Handle<engine::MeshRenderer> mRendererHigh;
        engine::Handle<engine::MeshRenderer> mRendererLow;
        engine::Handle<engine::MeshRenderer> mRendererBorderLeft;
        engine::Handle<engine::MeshRenderer> mRendererBorderRight;
        engine::Bounds mBounds;
        EVisibility mVisibility = EVisibility::Off;
    };

    /// Surface and border materials per weather (template data).
    std::shared_ptr<engine::Material> CenterMatIce;
    std::shared_ptr<engine::Material> CenterMatSun;
    std::shared_ptr<engine::Material> CenterMatSnow;
    std::shared_ptr<engine::Material> BorderMatIce;
    std::shared_ptr<engine::Material> BorderMatSun;
    std::shared_ptr<engine::Material> BorderMatSnow;
    /// Pole templates (template data).
    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;

    SlalomTrackRenderer() = default;
    ~SlalomTrackRenderer() override;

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

    float HighVisibility() const;
    float LowVisibility() const;
    /// Range of the ground property in the detailed surface: 0 .. 0.5 in snow, 0.5 .. 1 otherwise.
    float MinGroundProperty() const;
    float MaxGroundProperty() const;
    /// Settings the level of detail reads (null: FixedTrackViewSettings defaults). Must outlive the renderer.
    void SetViewSettings(const ITrackViewSettings* settings) { mViewSettings = settings; }

    const std::shared_ptr<engine::Material>& MatHigh() const { return mMatHigh; }
    const std::shared_ptr<engine::Material>& MatLow() const { return mMatLow; }
    const std::shared_ptr<engine::Material>& MatBorder() const { return mMatBorder; }
    /// Debug path: the race line near each deviation point, on the ground, and the nearest gate of each.
    const std::vector<engine::Vector3>& RacePath() const { return mRacePath; }
    const std::vector<int>& PathFlagIndices() const { return mPathFlagIndices; }
    Segment* GetSegment(int i) const;

protected:
    SlalomTrackRenderer(const SlalomTrackRenderer& other);

private:
    void BuildRacePath();

    const ITrackViewSettings* mViewSettings = nullptr;
    std::shared_ptr<engine::Material> mMatHigh;
    std::shared_ptr<engine::Material> mMatLow;
    std::shared_ptr<engine::Material> mMatBorder;
    std::vector<engine::Vector3> mRacePath;
    std::vector<int> mPathFlagIndices;
};

} // namespace korveld
