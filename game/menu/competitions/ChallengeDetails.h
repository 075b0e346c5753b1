#pragma once

#include "game/core/MenuPage.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class ChallengeData;
class IChallengesController;
class TrackData;
namespace engine
{
class Button;
class GameObject;
class RectTransform;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class PanelDescriptionElement;
class PanelRankingElement;
class PanelRewardsElement;

/// One competition: name and kind, description and join code, the player's standing, the rewards, and its events
/// grouped by ski area. A click on an event opens the start-race popup, whose choice opens the event's
/// scoreboards, a training run or the competition race.
class ChallengeDetails : public MenuPage
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::shared_ptr<korveld::ChallengeData> challengeData)
            : ChallengeData(std::move(challengeData))
        {
        }
        std::shared_ptr<korveld::ChallengeData> ChallengeData;
    };

    KV_COMPONENT_CLONE(ChallengeDetails)
    std::string TypeName() const override { return "ChallengeDetails"; }

    engine::GameObject* EntryElementTemplate = nullptr;
    engine::GameObject* CombiElementTemplate = nullptr;
    engine::GameObject* ChallengeGroupTemplate = nullptr;
    engine::RectTransform* RaceListRoot = nullptr;
    engine::Text* NameText = nullptr;
    engine::Text* InfoText = nullptr;
    engine::Button* ButtonRequest = nullptr;
    engine::GameObject* JoinButtonObj = nullptr;
    engine::GameObject* DescriptionTemplate = nullptr;
    engine::GameObject* RewardsTemplate = nullptr;
    engine::GameObject* RankingInfoTemplate = nullptr;
    engine::RectTransform* RightPanelRoot = nullptr;
    engine::GameObject* DevButton = nullptr;
    engine::GameObject* RewardsButton = nullptr;
    engine::Button* ButtonOverallScores = nullptr;
    engine::Button* ButtonBack = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> Close() override;

    void UpdateView();
    bool NeedsAdmission() const;
    static bool IsAreaReleased(int areaId);
    static std::string GetAreaName(int areaId);
    void OnRequestParticipationClick();
    void OnRewardButtonClick();
    /// The back-office options of this competition; their answer becomes an update or a deletion.
    void OnDevClick();
    void DevOptionsCallback(bool success, const std::string& message);
    /// After a deletion, failed or not, the page is left.
    void DeleteCallback(bool success, const std::string& message);

    // ---- Event actions ----
    void OnElementClick(int index);
    void ElementAction(int raceIndex, int combiIndex, int action);
    static std::string RaceTypeString(TrackRaceType raceType);
    int GetRunNumber(int raceIndex, int combiIndex) const;
    static bool IsRacemodeAvailable(TrackRaceType raceType);
    void OnRaceScoreboardClick(int raceId);
    void OnOverallScoresClick();
    /// Titles of the start-race popup's panels for event `index`.
    std::vector<std::string> RaceTitles(int index) const;

    const std::shared_ptr<ChallengeData>& Data() const { return mChallengeData; }
    PanelDescriptionElement* DescriptionPanel() const { return mDescriptionElement; }
    PanelRewardsElement* RewardsPanel() const { return mRewardsList; }
    PanelRankingElement* RankingPanel() const { return mRankingElement; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> Join();
    engine::Task<void> EventClick(int index);
    engine::Task<void> StartEvent(int raceIndex, int combiIndex, bool training);
    engine::Task<void> DistributeRewards();
    engine::Task<void> DevOptions();
    engine::Task<void> ShowError(std::string message);
    void GotoRace(const std::shared_ptr<TrackData>& trackData, WeatherType weather, bool training, int run);
    void ScoreboardReplayCallback(const std::string& playerId, WeatherType weather, const std::string& trackId);
    void OnReplayTrackDataCallback(const std::shared_ptr<TrackData>& trackData, const std::string& message);
    void Notice(const std::string& message);
    engine::Task<void> NoticeModal(std::string message);
    void RequestCourses();
    void ReleaseRewardIcons();
    void DestroyPanels();

    IChallengesController* mChallengesController = nullptr;
    std::shared_ptr<ChallengeData> mChallengeData;
    PanelDescriptionElement* mDescriptionElement = nullptr;
    PanelRewardsElement* mRewardsList = nullptr;
    PanelRankingElement* mRankingElement = nullptr;
    /// Item ids of the reward icons held (one reference each).
    std::vector<std::int32_t> mRewardIcons;
    std::string mSelectedReplayPlayerId;
    WeatherType mWeather = WeatherType::Sun;
};

} // namespace korveld::menu
