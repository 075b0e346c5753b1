#include "game/race/PlayerLogicDownhill.h"

#include "game/race/input/InputStream.h"

namespace korveld
{

PlayerLogicGates::Options PlayerLogicDownhill::DisciplineOptions()
{
    Options options;
    options.LiveFinishLogWithStreamTime = true;
    return options;
}

PlayerLogicDownhill::PlayerLogicDownhill(GameplayBase& gameplay, SkierPhysicsBase* playerPrefab,
                                         std::shared_ptr<TrackPlayerSettings> settings,
                                         std::unique_ptr<InputStream> inputStream, std::string playerId,
                                         std::string playerName, bool isLive, bool isVisible,
                                         std::int32_t expectedFinishTimeMsec, std::int32_t season)
    : PlayerLogicGates(DisciplineOptions(), gameplay, playerPrefab, std::move(settings), std::move(inputStream),
                       std::move(playerId), std::move(playerName), isLive, isVisible, expectedFinishTimeMsec, season)
{
}

} // namespace korveld
