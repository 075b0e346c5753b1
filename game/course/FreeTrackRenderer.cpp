/*
 * Serves a course without gates by leaving loading and refreshing to the TrackRenderer base and
 * adding two things of its own: a start pose taken from a terrain anchor, and level-of-detail
 * updates from the camera position. The gate list is only ever cleared, so every gate lookup ends
 * in null. The pose and camera calls test the inherited manager pointers first, so they also have
 * a defined result while those are unset.
 */
#include "game/course/FreeTrackRenderer.h"

#include "engine/scene/Transform.h"
#include "game/course/StartPosition.h"
#include "game/world/ISegmentManager.h"
#include "game/world/ITerrainManager.h"

#include <cstddef>

namespace korveld
{

engine::Task<engine::Result<void>> FreeTrackRenderer::Initialize(TrackDefinition* trackDefinition,
                                                                 const WeatherSetting* weatherSettings,
                                                                 ITerrainManager* terrainManager,
                                                                 ISegmentManager* segmentManager)
{
    mFlagPairs.clear();
    co_return co_await TrackRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
}

engine::Task<engine::Result<void>> FreeTrackRenderer::Refresh()
{
    co_return co_await TrackRenderer::Refresh();
}

engine::Task<engine::Result<void>> FreeTrackRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    co_return co_await TrackRenderer::RefreshSinglePoint(controlPoint);
}

FlagPair* FreeTrackRenderer::GetFlagPair(int idx)
{
    // The signed test comes before the cast, since a negative index cast to size_t would turn into
    // a huge one.
    if (idx < 0 || idx >= static_cast<int>(mFlagPairs.size()))
    {
        return nullptr;
    }
    return &mFlagPairs[static_cast<std::size_t>(idx)];
}

void FreeTrackRenderer::GetStartPosition(engine::Vector3& position, engine::Vector3& direction) const
{
    // Defaults go in first so that both outputs are set on the early return and when no anchor is
    // found.
    position = engine::Vector3::Zero();
    direction = engine::Vector3::Forward();
    if (mTerrainManager == nullptr || mTrackDefinition == nullptr)
    {
        return;
    }
    if (const StartPosition* anchor = mTerrainManager->GetStartPosition(mTrackDefinition->StartAnchorId))
    {
        position = anchor->GetTransform()->GetPosition();
        direction = anchor->GetTransform()->Forward();
    }
}

void FreeTrackRenderer::UpdateVisibility(const engine::Vector3& cameraPosition,
                                         const engine::Vector3& /*cameraDirection*/)
{
    if (mSegmentManager != nullptr)
    {
        mSegmentManager->LodUpdate(cameraPosition);
    }
}

} // namespace korveld
