#pragma once

#include "engine/async/Task.h"
#include "game/core/MenuPage.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korveld
{
class FrameTimerDisplay;
namespace engine
{
class Button;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// What the area preview asks of the race controller: the race set-up, the area loaded without a course, its
/// camera sequences and the way back. The online race controller answers it; tests register their own.
class IAreaPreviewRace
{
public:
    using DoneCallback = std::function<void(bool, std::string)>;
    virtual ~IAreaPreviewRace() = default;
    virtual void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                           ChallengeFlags challengeFlags, std::int32_t run) = 0;
    /// Loads the area for racing with no course.
    virtual void LoadArea(std::int32_t areaId, WeatherType weather, DoneCallback callback) = 0;
    /// Plays the overview (-1) or a start hut's sequence; `finished` runs when it ends, at once when there is none.
    virtual void StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished) = 0;
    virtual void RemoveAllPlayers() = 0;
    virtual void UnloadArea(bool keepCore, DoneCallback callback) = 0;
};

/// A ski area without a course: the area's overview sequence, then each start hut's sequence in the order of the
/// start anchor ids, and the overview again, until the player goes back. The title names the sequence playing.
class AreaPreview : public MenuPage
{
public:
    struct Parameters : IParameters
    {
        Parameters(int areaId, WeatherType weather) : AreaId(areaId), Weather(weather) {}
        int AreaId = 0;
        WeatherType Weather = WeatherType::Sun;
    };

    KV_COMPONENT_CLONE(AreaPreview)
    std::string TypeName() const override { return "AreaPreview"; }

    static constexpr const char* LOAD_FAILED_PREFIX = "Could not load track: ";
    static constexpr const char* LOAD_FAILED_SUFFIX = "\nPlease check your internet connection and try again.";

    engine::Text* TextTrackName = nullptr;
    FrameTimerDisplay* DebugStats = nullptr;
    engine::Button* BackButton = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnClose() override;
    void OnBackClick() override;
    bool RequestInitialVisit() override { return false; }

    void OnTrackCreationFinished(bool success, const std::string& message);
    void OnSequenceFinished();
    void OnUnloadFinished(bool success, const std::string& message);

    int CurrentAnchorId() const { return mCurrentAnchorId; }
    /// Cycling stopped because no sequence of the area could be played.
    bool IsStalled() const { return mStalled; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    IAreaPreviewRace* Race();
    void StartSequence();
    void ShowTitle();

    std::shared_ptr<IAreaPreviewRace> mOwnRace;
    IAreaPreviewRace* mRace = nullptr;
    std::shared_ptr<Parameters> mParameters;
    int mCurrentAnchorId = -1;
    /// Sequences that ended in the frame they were started in, one after another.
    int mSkippedInARow = 0;
    std::int64_t mSequenceStartFrame = -1;
    bool mStarting = false;
    bool mFinishedWhileStarting = false;
    bool mStalled = false;
    bool mUnloading = false;
};

} // namespace korveld::menu
