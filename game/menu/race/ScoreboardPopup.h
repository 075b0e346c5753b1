#pragma once

#include "game/core/IMenuHost.h"
#include "game/core/Popup.h"

#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Text;
} // namespace engine

class ScoreboardElement;

/// The rankings popup around one ranking list: a course's training or competition board, or a competition's
/// points board. A row can hand a player's replay back, as the popup's result or through a callback.
class ScoreboardPopup : public Popup
{
public:
    KV_COMPONENT_CLONE(ScoreboardPopup)
    std::string TypeName() const override { return "Scoreboard"; }

    struct Parameters : IParameters, ScoreboardParameters
    {
        Parameters() = default;
        explicit Parameters(ScoreboardParameters values) : ScoreboardParameters(std::move(values)) {}
    };

    struct Result : IResult
    {
        Result(std::string replayPlayerId, std::string challengeId, std::string trackId, WeatherType weather,
               std::int32_t season)
            : ReplayPlayerId(std::move(replayPlayerId)), ChallengeId(std::move(challengeId)),
              TrackId(std::move(trackId)), Weather(weather), Season(season)
        {
        }
        std::string ReplayPlayerId;
        std::string ChallengeId;
        std::string TrackId;
        WeatherType Weather = WeatherType::Sun;
        std::int32_t Season = 0;
    };

    ScoreboardElement* List = nullptr;
    engine::Text* TitleText = nullptr;
    engine::Text* SeasonButtonText = nullptr;
    engine::Button* SeasonButton = nullptr;
    engine::Button* CloseButton = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void UpdateSeasonText();
    void OnSeasonButtonClick();
    void Refresh();
    /// Clears the list and closes without a result.
    void Cancel();
    void OnUpdateCallback(bool status, const std::string& message);
    void OnReplayCallback(bool status, const std::string& replayPlayerId);

    std::int32_t Season() const { return mSeason; }
    const std::vector<std::string>& SeasonsList() const { return mSeasonsList; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> ChooseSeason();
    void SetupList();

    Parameters mParameters;
    std::int32_t mSeason = 0;
    std::vector<std::string> mSeasonsList;
};

} // namespace korveld
