/*
 * Fills in the points GameplayBase leaves open for Free, the race loop itself being inherited
 * unchanged.
 */
#pragma once

#include "game/race/GameplayBase.h"

namespace korveld
{

/// Race driver of the discipline Free: racers are `PlayerLogicFree`.
class GameplayFree : public GameplayBase
{
public:
    // False here means the race screens must do without progress bars.
    bool SupportsProgress() const override { return false; }
    TrackRaceType RaceType() const override { return TrackRaceType::Free; }

protected:
    std::unique_ptr<PlayerLogicBase> CreatePlayer(RacerSetup setup) override;
    // The trailing space separates the text from the player's name that follows it.
    const char* InvalidReplayMessage() const override { return "Invalid input stream for replay: "; }
    const char* InvalidAddedReplayMessage() const override { return "Invalid inputstream for replay: "; }
};

} // namespace korveld
