#pragma once

#include "engine/scene/Handle.h"
#include "game/course/CourseSurfaceLook.h"
#include "game/course/CourseSurfaceSegment.h"
#include "game/course/FlagPair.h"
#include "game/model/ITrackViewSettings.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/TrackRenderer.h"

#include <memory>
#include <optional>
#include <vector>

namespace korveld::engine
{
class PhysicMaterial;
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
    class Segment : public CourseSurfaceSegment
    {
    public:
        /// Creates the "Segment" object under the renderer with its four parts (all hidden).
        Segment(SpeedTrackRenderer& trackRenderer, int controlPointIndex);
        ~Segment() override;

        /// Rebuilds the three meshes and the gate, then hides every part until the next level-of-detail update.
        void Refresh() override;
        /// Destroys the parts, meshes and poles and forgets the gate.
        void Remove() override;
        bool IsValid() const override { return true; }

        /// Places (or removes) the gate poles at the end control point and rebuilds this segment's FlagPair.
        void UpdateFlags();

        /// The segment's gate; none when its end control point has neither a gate nor a split time.
        const std::optional<FlagPair>& GetFlagPair() const { return mFlagPair; }
        Flag* FlagLeft() const { return mFlagLeft.Get(); }
        Flag* FlagRight() const { return mFlagRight.Get(); }

    private:
        SurfaceSpan MakeSpan() const override;
        void DestroyFlags();

        SpeedTrackRenderer* mSpeedTrackRenderer;
        engine::Handle<Flag> mFlagLeft;
        engine::Handle<Flag> mFlagRight;
        std::optional<FlagPair> mFlagPair;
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
    CourseSurfaceLook mLook;
};

} // namespace korveld
