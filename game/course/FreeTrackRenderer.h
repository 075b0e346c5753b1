#pragma once

#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"

#include <vector>

namespace korveld
{

/// Course renderer of the free-ride discipline: no marked course. It samples whatever control points the course
/// holds, builds no pieces, race line or gates, starts the skier at the course's start anchor and uses its
/// per-frame visibility call only to drive the slope segments' level of detail.
class FreeTrackRenderer : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(FreeTrackRenderer)

    FreeTrackRenderer() = default;

    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    engine::Task<engine::Result<void>> Refresh() override;
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    /// The gate at `idx` of the (empty) gate list; null outside it.
    FlagPair* GetFlagPair(int idx) override;
    /// The empty gate list: a free-ride racer has no gates to pass.
    const std::vector<FlagPair>* GetFlagPairs() const override { return &mFlagPairs; }
    const std::vector<FlagPair>& FlagPairs() const { return mFlagPairs; }
    /// The start anchor's world position and forward direction; the origin facing +z when the course's start
    /// anchor id matches no anchor (or there is no terrain manager).
    void GetStartPosition(engine::Vector3& position, engine::Vector3& direction) const override;
    /// The slope segments' level of detail for the camera (nothing without a segment manager).
    void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection) override;
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

protected:
    FreeTrackRenderer(const FreeTrackRenderer& other) : TrackRenderer(other) {}

private:
    std::vector<FlagPair> mFlagPairs;
};

} // namespace korveld
