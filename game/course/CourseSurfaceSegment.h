#pragma once

#include "engine/math/Bounds.h"
#include "engine/scene/Handle.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/TrackSegment.h"

#include <cstdint>
#include <memory>

namespace korveld::engine
{
class GameObject;
class Mesh;
class MeshRenderer;
class PhysicMaterial;
} // namespace korveld::engine

namespace korveld
{

class CourseSurfaceLook;

/// The surface part of a race renderer's segment: a "Segment" object under the renderer with a detailed surface
/// (its vertex alpha is the ground property), a coarse surface and two border strips, their meshes built from the
/// span the concrete segment describes, and the level of detail switching between them by camera distance.
class CourseSurfaceSegment : public TrackSegment
{
public:
    /// Level shown now; stored numbers.
    enum class EVisibility : std::int32_t
    {
        Off = 0,
        Low = 1,
        High = 2,
    };

    ~CourseSurfaceSegment() override;

    /// The signed bend at sample pIdx, radians (positive in a right-hand bend).
    float GetSignedCurveAngle(int pIdx) const;
    void UpdateHighMesh();
    void UpdateLowMesh();
    void UpdateBorders();
    /// Shows the detailed surface and borders, the coarse surface or nothing by the squared distance from the
    /// camera to the segment's box. The direction is not used.
    void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection);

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

protected:
    /// Creates the "Segment" object under `trackRenderer` with its four parts (all hidden), in `look`'s material
    /// copies, on the renderer's track layer. The detailed surface and the borders get a collider with
    /// `physicsMaterial`; the coarse surface gets one (without a physics material) only when `lowCollider`.
    CourseSurfaceSegment(TrackRenderer& trackRenderer, const CourseSurfaceLook& look, int controlPointIndex,
                         const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial, bool lowCollider);

    /// The span the surface passes build on (valid only once the segment is known to be buildable).
    virtual SurfaceSpan MakeSpan() const = 0;

    /// Level Off and every part hidden until the next level-of-detail update.
    void HideParts();
    /// Destroys the parts and the segment object and drops the meshes.
    void RemoveParts();

private:
    const CourseSurfaceLook* mLook;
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

} // namespace korveld
