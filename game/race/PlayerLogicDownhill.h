#pragma once

#include "game/race/PlayerLogicGates.h"

namespace korveld
{

/// Downhill racer: gates from the first entry of the gate list, the last entry is the finish gate.
class PlayerLogicDownhill : public PlayerLogicGates
{
public:
    /// How this discipline's racer differs from the other gate racers.
    static Options DisciplineOptions();

    PlayerLogicDownhill(GameplayBase& gameplay, RacerSetup setup);
};

} // namespace korveld
