/*
 * Takes a line object in and out of use, and shows or hides it by camera distance. Taking it into
 * use builds the meshes and the bounding circle; UpdateLod then measures against that circle and
 * hands the distance to ShowDetail.
 */
#include "game/world/area/LinePlacement.h"

#include "engine/scene/GameObject.h"
#include "game/world/area/PlacementCommon.h"

namespace korveld
{

using engine::Vector2;

std::vector<Vector2> LinePlacement::Points2d() const
{
    return placement::Points2d(Points);
}

void LinePlacement::Reproject()
{
    placement::Reproject(Points);
}

void LinePlacement::UpdateLod(const Vector2& cameraPosition, SlopeSegment* /*currentSegment*/,
                              const ConfigData* configData)
{
    if (!mIsInUse)
    {
        return;
    }
    // Distance to the circle's edge: a centre 120 away with radius 30 gives 90, and a camera
    // inside the circle gives a negative value.
    const float d = (mCenter2d - cameraPosition).Magnitude() - mRadius;
    if (d < placement::LowVisibleDistance(configData))
    {
        if (!mIsVisible)
        {
            SetVisible(true, false);
        }
        ShowDetail(d, configData);
    }
    else if (mIsVisible)
    {
        SetVisible(false, false);
    }
}

void LinePlacement::SetVisible(bool visible, bool force)
{
    if ((mIsInUse || force) && (visible != mIsVisible || force))
    {
        GetGameObject()->SetActive(visible);
        mIsVisible = visible;
    }
}

void LinePlacement::SetInUse(bool isInUse)
{
    if (isInUse)
    {
        Recreate();
    }
    else
    {
        ReleaseMeshData();
        GetGameObject()->SetActive(false);
        // Cleared here so that, once back in use, the next UpdateLod in range sees a change and
        // activates the object.
        mIsVisible = false;
    }
    mIsInUse = isInUse;
}

void LinePlacement::Recreate()
{
    if (Points.size() < 2)
    {
        return;
    }
    Reproject();
    BuildMeshes();
    placement::ReleaseMesh(GetGameObject());
    placement::BoundingCircle(Points, mCenter2d, mRadius);
}

void LinePlacement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(HighRoot);
    context.Remap(LowRoot);
}

} // namespace korveld
