#pragma once

#include "game/core/MenuPage.h"
#include "game/model/ReplayData.h"

#include <optional>
#include <string>

namespace korveld
{
namespace engine
{
class Button;
} // namespace engine

class FinishPanelChallenge;
class FinishPanelPublished;
class FinishPanelRateReplay;
class FinishPanelUnpublished;
class IRaceScreenController;

/// The page after a run: uploads a valid live run, tells the result against the ghost and the own best time,
/// shows the course's ranking (or the levels of a collection course, or a trial run's split times), lets the
/// player rate the course, and offers restart, watching the run and going back.
class RaceMenuFinish : public MenuPage
{
public:
    KV_COMPONENT_CLONE(RaceMenuFinish)
    std::string TypeName() const override { return "RaceMenuFinish"; }

    struct Parameters : IParameters
    {
        Parameters(std::int32_t raceTimeMsec, bool invalidRun) : RaceTimeMsec(raceTimeMsec), InvalidRun(invalidRun) {}
        std::int32_t RaceTimeMsec = 0;
        bool InvalidRun = false;
    };

    enum class EFinishPanel : std::int32_t
    {
        None = 0,
        Challenge = 1,
        Published = 2,
        Unpublished = 3,
    };

    /// The previous best time when the player has none stored.
    static constexpr std::int32_t NO_PREVIOUS_MSEC = 1200000;

    engine::Button* BackButton = nullptr;
    /// Sends the last upload again after it failed; shown only then.
    engine::Button* RetryUploadButton = nullptr;
    FinishPanelChallenge* PanelChallenge = nullptr;
    FinishPanelPublished* PanelPublished = nullptr;
    FinishPanelUnpublished* PanelUnpublished = nullptr;
    FinishPanelRateReplay* PanelRateReplay = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnOpen() override;
    engine::Task<void> Close() override;
    void OnBackClick() override;

    void OnWatchReplayClick();
    void OnRestartClick();
    /// Uploads the held run again after a failed upload.
    void OnRetryUploadClick();
    void RatingCallback(int score);
    void ScoreboardCallback(bool status, const std::string& message);
    engine::Task<void> SaveReplayCallback(bool success, std::string message);
    void DisplayRaceResultTime(std::int32_t finishTimeMsec, std::int32_t prevFinishTimeMsec,
                               std::int32_t ghostFinishTimeMsec, const std::string& ghostName);
    void DisplayReplayTime(std::int32_t finishTimeMsec);

    EFinishPanel ActiveFinishPanel() const { return mActiveFinishPanel; }
    bool IsRestarting() const { return mIsRestarting; }
    bool UploadFailed() const { return mUploadFailed; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    bool IsCollection() const;
    void DisplayActiveFinishPanel();
    /// Back to the page below the race start page (a replay watched from a ranking).
    void LeaveReplay();
    void HideAllPanels();
    void ReloadReplays();
    void OnReplayLoaded(std::optional<ReplayData> replay);
    engine::Task<void> Upload();
    engine::Task<void> RestartWithGhost(std::optional<ReplayData> replay);
    engine::Task<void> WatchReplay();
    void SetResultText(const std::string& text);

    IRaceScreenController* mRaceController = nullptr;
    std::int32_t mPrevFinishTimeMsec = NO_PREVIOUS_MSEC;
    bool mHadPreviousRanking = false;
    std::optional<Parameters> mParams;
    EFinishPanel mActiveFinishPanel = EFinishPanel::None;
    bool mIsRestarting = false;
    bool mUploadFailed = false;
    bool mUploading = false;
};

} // namespace korveld
