/*
 * Fills in the points GameplayBase leaves open for Slalom; it adds no state, so a race's whole
 * state lives in the base.
 */
#pragma once

#include "game/race/GameplayBase.h"

namespace korveld
{

/// Race driver of the discipline Slalom: racers are `PlayerLogicSlalom`.
class GameplaySlalom : public GameplayBase
{
public:
    bool SupportsProgress() const override { return true; }
    TrackRaceType RaceType() const override { return TrackRaceType::Slalom; }

protected:
    std::unique_ptr<PlayerLogicBase> CreatePlayer(RacerSetup setup) override;
    // Same wording as the text below, so a log line alone does not tell which of the two was used.
    const char* InvalidReplayMessage() const override { return "invalid inputstream for replay "; }
    const char* InvalidAddedReplayMessage() const override { return "invalid inputstream for replay "; }
};

} // namespace korveld
