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

    PlayerLogicDownhill(GameplayBase& gameplay, SkierPhysicsBase* playerPrefab,
                        std::shared_ptr<TrackPlayerSettings> settings, std::unique_ptr<InputStream> inputStream,
                        std::string playerId, std::string playerName, bool isLive, bool isVisible,
                        std::int32_t expectedFinishTimeMsec, std::int32_t season);
};

} // namespace korveld
