/*
 * Builds and switches the drawn surface of one course segment. The constructor creates four parts
 * that share their mesh objects with this class, so each Update pass refills a mesh in place from
 * MakeSpan() and the part keeps pointing at it. UpdateHighMesh also stores the box that
 * UpdateVisibility measures from, so it has to run before the camera distance means anything.
 * mVisibility must match what is really shown, because UpdateVisibility does nothing when the
 * level is unchanged.
 */
#include "game/course/CourseSurfaceSegment.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/CourseParts.h"
#include "game/course/CourseSurfaceLook.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSurfaceCourse.h"

namespace korveld
{

// `look` is kept by address, so it has to outlive the segment.
CourseSurfaceSegment::CourseSurfaceSegment(TrackRenderer& trackRenderer, const CourseSurfaceLook& look,
                                           int controlPointIndex,
                                           const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial,
                                           bool lowCollider)
    : TrackSegment(trackRenderer, controlPointIndex), mLook(&look),
      mTrackMeshHigh(std::make_shared<engine::Mesh>("TrackHigh")),
      mTrackMeshLow(std::make_shared<engine::Mesh>("TrackLow")),
      mBorderMeshLeft(std::make_shared<engine::Mesh>("BorderLeft")),
      mBorderMeshRight(std::make_shared<engine::Mesh>("BorderRight"))
{
    engine::GameObject* root = trackRenderer.GetGameObject()->CreateChild("Segment");
    mSegmentRoot = root;
    const engine::Terrain* terrain = trackRenderer.GetTerrain();
    const int layer = trackRenderer.TrackLayer;
    mRendererHigh = CourseParts::CreatePart("TrackHigh", *root, look.MatHigh(), mTrackMeshHigh, terrain,
                                            physicsMaterial, true, layer);
    mRendererLow =
        CourseParts::CreatePart("TrackLow", *root, look.MatLow(), mTrackMeshLow, terrain, nullptr, lowCollider, layer);
    mRendererBorderLeft = CourseParts::CreatePart("BorderLeft", *root, look.MatBorder(), mBorderMeshLeft, terrain,
                                                  physicsMaterial, true, layer);
    mRendererBorderRight = CourseParts::CreatePart("BorderRight", *root, look.MatBorder(), mBorderMeshRight, terrain,
                                                   physicsMaterial, true, layer);
    mVisibility = EVisibility::Off;
}

CourseSurfaceSegment::~CourseSurfaceSegment() = default;

float CourseSurfaceSegment::GetSignedCurveAngle(int pIdx) const
{
    return RaceSurfaceBuilder::SignedCurveAngle(TrackSurfaceCourse(*mTrackRenderer), pIdx);
}

void CourseSurfaceSegment::UpdateHighMesh()
{
    const TrackSurfaceCourse course(*mTrackRenderer);
    mBounds = RaceSurfaceBuilder::BuildHighMesh(course, MakeSpan(), *mTrackMeshHigh);
    // The collider is rebuilt after the mesh is refilled, so that it follows the new shape.
    CourseParts::RebuildCollider(mRendererHigh.Get(), mTrackMeshHigh);
}

void CourseSurfaceSegment::UpdateLowMesh()
{
    const TrackSurfaceCourse course(*mTrackRenderer);
    RaceSurfaceBuilder::BuildLowMesh(course, MakeSpan(), *mTrackMeshLow);
}

void CourseSurfaceSegment::UpdateBorders()
{
    const TrackSurfaceCourse course(*mTrackRenderer);
    RaceSurfaceBuilder::BuildBorders(course, MakeSpan(), *mBorderMeshLeft, *mBorderMeshRight);
    CourseParts::RebuildCollider(mRendererBorderLeft.Get(), mBorderMeshLeft);
    CourseParts::RebuildCollider(mRendererBorderRight.Get(), mBorderMeshRight);
}

void CourseSurfaceSegment::UpdateVisibility(const engine::Vector3& cameraPosition,
                                            const engine::Vector3& /*cameraDirection*/)
{
    // The distance is squared, so both limits of the look must be squared metres too. With limits
    // of 10000 (high) and 90000 (low), a camera 200 m away gives 40000 and gets the coarse
    // surface.
    const float d = mBounds.SqrDistance(cameraPosition);
    EVisibility level = EVisibility::Off;
    // A distance equal to a limit still belongs to the nearer level, and the far test comes first,
    // so it wins if the limits overlap.
    if (d > mLook->LowVisibility())
    {
        level = EVisibility::Off;
    }
    else if (d <= mLook->HighVisibility())
    {
        level = EVisibility::High;
    }
    else
    {
        level = EVisibility::Low;
    }
    if (level == mVisibility)
    {
        return;
    }
    // The borders go with the detailed surface; at level Low the coarse surface stands alone.
    CourseParts::Show(mRendererHigh.Get(), level == EVisibility::High);
    CourseParts::Show(mRendererBorderLeft.Get(), level == EVisibility::High);
    CourseParts::Show(mRendererBorderRight.Get(), level == EVisibility::High);
    CourseParts::Show(mRendererLow.Get(), level == EVisibility::Low);
    mVisibility = level;
}

void CourseSurfaceSegment::HideParts()
{
    // The level is reset together with the parts. If it stayed at High, the next update choosing
    // High would return early and leave everything hidden.
    mVisibility = EVisibility::Off;
    CourseParts::Show(mRendererHigh.Get(), false);
    CourseParts::Show(mRendererLow.Get(), false);
    CourseParts::Show(mRendererBorderLeft.Get(), false);
    CourseParts::Show(mRendererBorderRight.Get(), false);
}

void CourseSurfaceSegment::RemoveParts()
{
    // The parts go before the object they hang under. Afterwards the mesh pointers are null and
    // the Update passes dereference them, so no rebuild may follow.
    CourseParts::RemovePart(mRendererHigh);
    CourseParts::RemovePart(mRendererLow);
    CourseParts::RemovePart(mRendererBorderLeft);
    CourseParts::RemovePart(mRendererBorderRight);
    CourseParts::DestroyObject(mSegmentRoot);
    mTrackMeshHigh.reset();
    mTrackMeshLow.reset();
    mBorderMeshLeft.reset();
    mBorderMeshRight.reset();
}

} // namespace korveld
