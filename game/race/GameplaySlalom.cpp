#include "game/race/GameplaySlalom.h"

#include "game/race/PlayerLogicSlalom.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

std::unique_ptr<PlayerLogicBase>
GameplaySlalom::CreatePlayer(SkierPhysicsBase* prefab, std::shared_ptr<TrackPlayerSettings> settings,
                             std::unique_ptr<InputStream> inputStream, const std::string& playerId,
                             const std::string& playerName, bool isLive, bool isVisible,
                             std::int32_t expectedFinishTimeMsec, std::int32_t season)
{
    return std::make_unique<PlayerLogicSlalom>(*this, prefab, std::move(settings), std::move(inputStream), playerId,
                                               playerName, isLive, isVisible, expectedFinishTimeMsec, season);
}

} // namespace korveld
