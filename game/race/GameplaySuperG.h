/*
 * Fills in the points GameplayBase leaves open for SuperG; it adds no state or race rules of its
 * own.
 */
#pragma once

#include "game/race/GameplayBase.h"

namespace korveld
{

/// Race driver of the discipline SuperG: racers are `PlayerLogicSuperG`.
class GameplaySuperG : public GameplayBase
{
public:
    bool SupportsProgress() const override { return true; }
    TrackRaceType RaceType() const override { return TrackRaceType::SuperG; }

protected:
    std::unique_ptr<PlayerLogicBase> CreatePlayer(RacerSetup setup) override;
    // Ends in a space because the player's name is appended directly; the text below is identical.
    const char* InvalidReplayMessage() const override { return "invalid inputstream for replay "; }
    const char* InvalidAddedReplayMessage() const override { return "invalid inputstream for replay "; }
};

} // namespace korveld
