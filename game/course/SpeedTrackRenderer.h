#pragma once

#include "engine/math/Bounds.h"
#include "engine/scene/Handle.h"
#include "game/course/FlagPair.h"
#include "game/course/ITrackViewSettings.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshCollider;
class MeshRenderer;
class PhysicMaterial;
class Terrain;
} // namespace korveld::engine

namespace korveld
{

class Flag;

/// The shared machine of the speed disciplines' race renderers (super-G and downhill): one segment per span
/// between consecutive control points, each with a detailed surface (collider; its vertex alpha is the ground
/// property), a coarse surface, two border strips and, where its end control point has a gate or a split time, two
/// poles and the gate's FlagPair. The gate list handed to gameplay is rebuilt from the segments after every
/// refresh, so it always matches the gates on the course. The concrete renderers choose the pole templates and the
/// few surface rules in which they differ.
class SpeedTrackRenderer : public TrackRenderer
{
public:
    /// Ordinary gate poles stand half of this beyond half the control point's width, metres.
    static constexpr float GATE_WIDTH = 1.0f;
    /// The surface and border strips are this much wider than the control points' widths.
    static constexpr float MARKERS_SCALE = 1.05f;
    /// Half-width of the finish gate (at the second-to-last control point), metres, whatever the course width.
    static constexpr float FINISH_GATE_HALF_WIDTH = 13.0f;
    /// Length of the poles' ground rays, metres.
    static constexpr float FLAG_RAY_LENGTH = 100.0f;

    /// One course piece between control points i and i + 1.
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

        /// Creates the "Segment" object under the renderer with its four parts (all hidden).
        Segment(SpeedTrackRenderer& trackRenderer, int controlPointIndex);
        ~Segment() override;

        /// Rebuilds the three meshes and the gate, then hides every part until the next level-of-detail update.
        void Refresh() override;
        /// Destroys the parts, meshes and poles and forgets the gate.
        void Remove() override;
        bool IsValid() const override { return true; }

        /// The signed bend at sample pIdx, radians (positive in a right-hand bend).
        float GetSignedCurveAngle(int pIdx) const;
        void UpdateHighMesh();
        void UpdateLowMesh();
        void UpdateBorders();
        /// Places (or removes) the gate poles at the end control point and rebuilds this segment's FlagPair.
        void UpdateFlags();
        /// Shows the detailed surface and borders, the coarse surface or nothing by the squared distance from the
        /// camera to the segment's box. The direction is not used.
        void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection);

        EVisibility Visibility() const { return mVisibility; }
        const engine::Bounds& Bounds() const { return mBounds; }
        /// The segment's gate; none when its end control point has neither a gate nor a split time.
        const std::optional<FlagPair>& GetFlagPair() const { return mFlagPair; }
        Flag* FlagLeft() const { return mFlagLeft.Get(); }
        Flag* FlagRight() const { return mFlagRight.Get(); }
        engine::GameObject* SegmentRoot() const { return mSegmentRoot.Get(); }
        const std::shared_ptr<engine::Mesh>& TrackMeshHigh() const { return mTrackMeshHigh; }
        const std::shared_ptr<engine::Mesh>& TrackMeshLow() const { return mTrackMeshLow; }
        const std::shared_ptr<engine::Mesh>& BorderMeshLeft() const { return mBorderMeshLeft; }
        const std::shared_ptr<engine::Mesh>& BorderMeshRight() const { return mBorderMeshRight; }
        engine::MeshRenderer* RendererHigh() const { return mRendererHigh.Get(); }
        engine::MeshRenderer* RendererLow() const { return mRendererLow.Get(); }
        engine::MeshRenderer* RendererBorderLeft() const { return mRendererBorderLeft.Get(); }
        engine::MeshRenderer* RendererBorderRight() const { return mRendererBorderRight.Get(); }

        /// A new part object `name` under `parent`: mesh filter, mesh renderer with `material` (no shadows, the
        /// terrain's light map), a mesh collider with `physicsMaterial` when `withCollider`, on the renderer's
        /// track layer, its renderer switched off.
        engine::MeshRenderer* CreatePart(const std::string& name, engine::GameObject& parent,
                                         const std::shared_ptr<engine::Material>& material,
                                         const std::shared_ptr<engine::Mesh>& mesh, const engine::Terrain* terrain,
                                         const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial,
                                         bool withCollider);

    private:
        SurfaceSpan MakeSpan() const;
        void RebuildCollider(engine::MeshRenderer* part, const std::shared_ptr<engine::Mesh>& mesh);
        void DestroyFlags();

        SpeedTrackRenderer* mSpeedTrackRenderer;
        std::shared_ptr<engine::Mesh> mTrackMeshHigh;
        std::shared_ptr<engine::Mesh> mTrackMeshLow;
        std::shared_ptr<engine::Mesh> mBorderMeshLeft;
        std::shared_ptr<engine::Mesh> mBorderMeshRight;
        engine::Handle<engine::GameObject> mSegmentRoot;
        engine::Handle<engine::MeshRenderer> mRendererHigh;
        engine::Handle<engine::MeshRenderer> mRendererLow;
        engine::Handle<engine::MeshRenderer> mRendererBorderLeft;
        engine::Handle<engine::MeshRenderer> mRendererBorderRight;
        engine::Handle<Flag> mFlagLeft;
        engine::Handle<Flag> mFlagRight;
        std::optional<FlagPair> mFlagPair;
        engine::Bounds mBounds;
        EVisibility mVisibility = EVisibility::Off;
    };

    /// Surface materials per weather (template data).
    std::shared_ptr<engine::Material> CenterMatIce;
    std::shared_ptr<engine::Material> CenterMatSun;
    std::shared_ptr<engine::Material> CenterMatSnow;
    /// Border materials per weather (template data).
    std::shared_ptr<engine::Material> BorderMatIce;
    std::shared_ptr<engine::Material> BorderMatSun;
    std::shared_ptr<engine::Material> BorderMatSnow;
    /// Physics material of the detailed surface's and the border strips' colliders (may be none: defaults).
    std::shared_ptr<engine::PhysicMaterial> PhysicsMaterial;

    ~SpeedTrackRenderer() override;

    /// Copies of the weather's materials, then the base initialisation (which awaits Refresh).
    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    /// Spline, material floats, race line, then every segment (time-sliced every fifth segment).
    engine::Task<engine::Result<void>> Refresh() override;
    /// The base single-point refresh, then the segments that start or end at the point's sample.
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    /// Gate `idx` in course order; null (logged) outside the list. Valid until the next refresh.
    FlagPair* GetFlagPair(int idx) override;
    /// The gates on the course in course order, rebuilt by every refresh (pointers into it last until then).
    const std::vector<FlagPair>* GetFlagPairs() const override { return &mFlagPairs; }
    void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection) override;
    /// Segments removed (base), then the material copies dropped.
    void Release() override;
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

    /// Squared view distances of the detailed and of the coarse surface, square metres.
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
    /// Segment i (a Segment of this renderer), or null.
    Segment* GetSegment(int i) const;

protected:
    SpeedTrackRenderer() = default;
    SpeedTrackRenderer(const SpeedTrackRenderer& other);

    /// Pole template of the gate that is number `gateOrdinal` (0-based) in course order; null: no pole objects.
    virtual const Flag* GatePrefab(int gateOrdinal) const = 0;
    /// Whether the first two and the last two segments count as special on the detailed surface.
    virtual bool HasSpecialSegments() const = 0;
    /// How the red and green marks spread across the detailed surface.
    virtual ESurfaceMarkSide MarkSide() const = 0;
    /// Ray length of the border strips' ground points, metres.
    virtual float BorderRayLength() const = 0;
    /// Whether the segment pass logs its duration.
    virtual bool LogsRefreshTime() const = 0;
    /// Warning texts for missed ground rays (detailed surface, coarse surface, border strips).
    virtual void MissWarnings(SurfaceSpan& span) const = 0;

private:
    void RebuildFlagPairs();
    /// Gates of the segments before segment `index`.
    int GatesBefore(const Segment& segment) const;

    std::vector<FlagPair> mFlagPairs;
    const ITrackViewSettings* mViewSettings = nullptr;
    std::shared_ptr<engine::Material> mMatHigh;
    std::shared_ptr<engine::Material> mMatLow;
    std::shared_ptr<engine::Material> mMatBorder;
};

} // namespace korveld
