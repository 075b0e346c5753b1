#include "game/race/PlayerLogicSuperG.h"

#include "game/race/input/InputStream.h"

namespace korveld
{

PlayerLogicGates::Options PlayerLogicSuperG::DisciplineOptions()
{
    Options options;

    return options;
}

PlayerLogicSuperG::PlayerLogicSuperG(GameplayBase& gameplay, SkierPhysicsBase* playerPrefab,
                                     std::shared_ptr<TrackPlayerSettings> settings,
                                     std::unique_ptr<InputStream> inputStream, std::string playerId,
                                     std::string playerName, bool isLive, bool isVisible,
                                     std::int32_t expectedFinishTimeMsec, std::int32_t season)
    : PlayerLogicGates(DisciplineOptions(), gameplay, playerPrefab, std::move(settings), std::move(inputStream),
                       std::move(playerId), std::move(playerName), isLive, isVisible, expectedFinishTimeMsec, season)
{
}

} // namespace korveld
