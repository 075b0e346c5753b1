/*
 * Fills in the points GameplayBase leaves open for Downhill; stepping, focus and callbacks stay in
 * the base.
 */
#pragma once

#include "game/race/GameplayBase.h"

namespace korveld
{

/// Race driver of the discipline Downhill: racers are `PlayerLogicDownhill`.
class GameplayDownhill : public GameplayBase
{
public:
    bool SupportsProgress() const override { return true; }
    TrackRaceType RaceType() const override { return TrackRaceType::Downhill; }

protected:
    std::unique_ptr<PlayerLogicBase> CreatePlayer(RacerSetup setup) override;
    // The player's name follows directly, so the trailing space matters; the wording differs from
    // the text below, which keeps the two apart in a log.
    const char* InvalidReplayMessage() const override { return "Invalid input stream for replay: "; }
    const char* InvalidAddedReplayMessage() const override { return "Invalid inputstream for replay: "; }
};

} // namespace korveld
