#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Handle.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"

#include <memory>
#include <optional>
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

class Flag;
struct PreviewColors;

/// Map-preview renderer of downhill and super-G courses for the course browser: the course as a vertex-coloured
/// ribbon lying on the terrain, a 3 m border strip sloping down to the ground on each side and a pair of gate poles
/// at every visible gate, a full gate width left and right of the centre line. The preview camera sees it from high
/// above and renders one frame; there is no level of detail, and the course is always valid.
class PreviewDefaultTrackRenderer : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(PreviewDefaultTrackRenderer)

    /// Height of the poles above the ground, metres.
    static constexpr float FLAG_RAISE = 5.0f;
    /// Length of the poles' ground rays, metres.
    static constexpr float FLAG_RAY_LENGTH = 100.0f;
    /// The framing box reaches this far beyond the course on the ground (within the terrain), metres.
    static constexpr float BOUNDS_MARGIN = 20.0f;
    /// The framing box's top above the terrain's highest point, metres.
    static constexpr float BOUNDS_HEIGHT_MARGIN = 100.0f;

    /// One course piece between control points i and i + 1: ribbon, two borders and the end point's poles.
    class Segment : public TrackSegment
    {
    public:
        /// Creates the "Segment" object under the renderer with its "TrackHigh", "BorderLeft" and "BorderRight"
        /// parts.
        Segment(PreviewDefaultTrackRenderer& trackRenderer, int controlPointIndex);
        ~Segment() override;

        /// Ribbon, then borders, then poles.
        void Refresh() override;
        /// Destroys the meshes and the objects (poles included).
        void Remove() override;
        bool IsValid() const override { return true; }

        const std::optional<FlagPair>& GetFlagPair() const { return mFlagPair; }
        Flag* FlagLeft() const { return mFlagLeft.Get(); }
        Flag* FlagRight() const { return mFlagRight.Get(); }
        engine::GameObject* SegmentRoot() const { return mSegmentRoot.Get(); }
        const std::shared_ptr<engine::Mesh>& TrackMesh() const { return mTrackMeshHigh; }
        const std::shared_ptr<engine::Mesh>& BorderMeshLeft() const { return mBorderMeshLeft; }
        const std::shared_ptr<engine::Mesh>& BorderMeshRight() const { return mBorderMeshRight; }

    private:
        void RefreshFlags();

        PreviewDefaultTrackRenderer* mPreviewTrackRenderer;
        std::shared_ptr<engine::Mesh> mTrackMeshHigh;
        std::shared_ptr<engine::Mesh> mBorderMeshLeft;
        std::shared_ptr<engine::Mesh> mBorderMeshRight;
        engine::Handle<engine::GameObject> mSegmentRoot;
        engine::Handle<engine::MeshRenderer> mHighresMeshObject;
        engine::Handle<engine::MeshRenderer> mBorderLeft;
        engine::Handle<engine::MeshRenderer> mBorderRight;
        engine::Handle<Flag> mFlagLeft;
        engine::Handle<Flag> mFlagRight;
        std::optional<FlagPair> mFlagPair;
        /// Where this segment's gate sits in the renderer's gate list; -1 before its first gate.
        int mGateIndex = -1;
    };

    /// Shared material of every course mesh; it shows vertex colours (template data).
    std::shared_ptr<engine::Material> Material;
    engine::Color ColorInner{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color ColorOuter{0.0f, 0.0f, 0.0f, 1.0f};
    engine::Color ColorSplittime{1.0f, 0.0f, 0.0f, 1.0f};
    /// Template of one gate pole (template data).
    const Flag* FlagPrefab = nullptr;
    /// Start and finish templates the template carries; this renderer does not place them.
    const engine::GameObject* StartPrefab = nullptr;
    const engine::GameObject* FinishPrefab = nullptr;
    /// Read and written by callers only.
    bool mEditMode = false;

    PreviewDefaultTrackRenderer() = default;
    ~PreviewDefaultTrackRenderer() override;

    /// A new empty gate list, then the base initialisation (projection, then Refresh).
    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    /// The spline, then one segment per span refreshed in course order (time-sliced; the frames waited are logged).
    engine::Task<engine::Result<void>> Refresh() override;
    /// The base single-point refresh, then the segments that start or end at the point's sample.
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    /// Gate `idx` of the gate list; null (logged) outside it.
    FlagPair* GetFlagPair(int idx) override;
    const std::vector<FlagPair>* GetFlagPairs() const override { return &mFlagPairs; }
    /// The samples' box grown by BOUNDS_MARGIN and clamped to the terrain sideways, from the terrain's lowest to
    /// BOUNDS_HEIGHT_MARGIN above its highest point.
    engine::Bounds GetBounds() const override;
    void UpdateVisibility(const engine::Vector3&, const engine::Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

    /// Segment i, or null.
    Segment* GetSegment(int i) const;
    PreviewColors Colors() const;

protected:
    PreviewDefaultTrackRenderer(const PreviewDefaultTrackRenderer& other);

private:
    std::vector<FlagPair> mFlagPairs;
};

/// The framing box of the course previews: `courseBox` grown by `margin` on the ground and clamped to the terrain's
/// extent, its height from the terrain's lowest point to `heightMargin` above its highest (just `courseBox` without
/// a terrain manager).
engine::Bounds PreviewFramingBox(const engine::Bounds& courseBox, const ITerrainManager* terrain, float margin,
                                 float heightMargin);

} // namespace korveld
