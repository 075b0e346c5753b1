#pragma once

#include "engine/async/Task.h"
#include "game/core/MenuPage.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackData.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class ITracksController;
class TrackList;
namespace engine
{
class Button;
class GameObject;
class Image;
class RawImage;
class RectTransform;
class ScrollRect;
class Text;
class Toggle;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class TrackListElement;

/// The course browser of one ski area: the player-made courses of the current area, race type and filter (or the
/// area's start positions for free ride) as lazily filled rows, the selected course's name, length, drop and map
/// preview, the choices that shape the list (area, race type, weather, filter, search text) and the actions on
/// the selected course (race, rankings, edit, publish, create, delete) and the area preview. Everything goes
/// through the course and player controllers; the list itself is the application state's course list.
class Tracks : public MenuPage
{
public:
    KV_COMPONENT_CLONE(Tracks)
    std::string TypeName() const override { return "Tracks"; }

    static constexpr float FADE_IN_STEP = 0.05f;
    static constexpr const char* LOADING_CATEGORY = "Loading";
    static constexpr const char* NEEDS_NEWER_GAME = "This track needs a newer version of the game, please update!";
    static constexpr const char* NO_CREATION_POINTS =
        "You don't have any creation points left. Participate in challenges to earn more creation points.";
    static constexpr const char* NEEDS_TRIAL_RUN = "You need to have at least one valid trial run on the track to publish it.";
    static constexpr const char* PUBLISH_QUESTION =
        "After publishing a track you can not change it any more. Do you want to publish this track?";
    static constexpr const char* CONFIRM_EMAIL = "To create a new track, you need to confirm your email adress.";
    static constexpr const char* NEEDS_ACCOUNT = "To create a new track, you need to create a game account.";

    // ---- Scene references ----
    engine::RectTransform* TrackListContent = nullptr;
    engine::GameObject* TrackListEntryTemplate = nullptr;
    engine::ScrollRect* TrackListScroll = nullptr;
    engine::GameObject* Preview = nullptr;
    engine::RawImage* PreviewImage = nullptr;
    engine::Button* RaceButton = nullptr;
    engine::Button* RankingButton = nullptr;
    engine::Button* EditButton = nullptr;
    engine::Button* PublishButton = nullptr;
    engine::Button* BackButton = nullptr;
    engine::Button* AreaButton = nullptr;
    engine::Button* CreateButton = nullptr;
    engine::Button* FilterButton = nullptr;
    engine::Button* WeatherButton = nullptr;
    engine::Button* PreviewButton = nullptr;
    engine::Button* DeleteButton = nullptr;
    engine::GameObject* DeleteButtonObj = nullptr;
    engine::Toggle* RtDownhillButton = nullptr;
    engine::Toggle* RtSuperGButton = nullptr;
    engine::Toggle* RtSlalomButton = nullptr;
    engine::Toggle* RtFreeButton = nullptr;
    engine::Text* FilterText = nullptr;
    engine::Text* AreaText = nullptr;
    engine::Text* PreviewName = nullptr;
    engine::Text* PreviewLength = nullptr;
    engine::Text* PreviewDrop = nullptr;
    engine::Text* LoadingText = nullptr;
    engine::Image* WeatherImage = nullptr;
    engine::Image* FilterImage = nullptr;
    engine::Image* BackgroundImage = nullptr;
    /// The creation-point badge on the publish button.
    engine::GameObject* PublishCounter = nullptr;
    engine::Text* PublishCounterText = nullptr;
    engine::Image* PublishCounterImage = nullptr;
    /// Sprite paths: weather by WeatherType, filters by TrackFilter.
    std::vector<std::string> WeatherSprites;
    std::vector<std::string> FilterSprites;

    // ---- Page steps ----
    void Setup(MenuManager* menuManager) override;
    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnOpen() override;
    engine::Task<void> Close() override;
    void OnBackClick() override;

    // ---- Handlers ----
    void OnRaceTypeClick(TrackRaceType option);
    void OnFilterButtonClick();
    void OnWeatherClick();
    void OnAreaClick();
    void OnTracklistScroll();
    void OnTrackClick(int index);
    void OnBookmarkClick(int index, bool bookmarked);
    void OnTrackSelect(int index);
    void DeselectCurrentTrack();
    void UpdateButtons();

    // ---- Actions ----
    void OnStartRace();
    void OnEditOrRankingClick();
    void OnPreviewClick();
    void OnCreateNewTrackClick();
    void OnPublishClick();
    void OnDeleteClick();
    void ScoreboardReplayCallback(const std::string& playerId, const std::string& challengeId,
                                 const std::string& trackId, WeatherType weather, int season);
    void PreviewSwitchAreaDone(bool success, const std::string& message);

    // ---- Read-outs ----
    int AreaId() const;
    TrackRaceType RaceType() const;
    WeatherType Weather() const;
    TrackFilter SelectedTrackFilter() const;
    /// The list entry's data whose id is the selected id, or null.
    std::shared_ptr<TrackData> SelectedTrackData() const;
    int SelectedTrackIndex() const { return mSelectedTrackIndex; }
    const std::string& SelectedTrackId() const { return mSelectedTrackId; }
    const std::string& SearchString() const { return mSearchString; }
    const std::vector<TrackListElement*>& Rows() const { return mTrackListElements; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    ITracksController* Controller();
    bool IsOwnCourse(const TrackData* track) const;
    void ListUpdateCallback(bool success, const std::string& message);
    void TrackListInfoCallback(bool success, const std::string& message);
    void UpdateTrackListElementCount();
    void UpdateListItems();
    void DestroyRows();
    void SelectInitialTrack();
    void OnTrackSelectDataCallback(std::shared_ptr<TrackData> trackData, const std::string& message);
    engine::Task<void> UpdateTrackPreview();
    void UpdateWeatherButton();
    void UpdateFilterButton();
    void AreaLoadingDone(bool success, const std::string& message);
    void FilterPopupCallback(TrackFilter filter);
    engine::Task<void> AskForSearchText();
    void OnFilterChange();
    void RequestList(const std::string& searchString);
    engine::Task<void> ShowWeatherChoice();
    engine::Task<void> ShowAreaChoice();
    engine::Task<void> LeaveBack();
    /// Syncs bookmarks or waits for the controller, whichever ends first, then clears the selection's highlight
    /// and the preview and opens the next page.
    engine::Task<void> HandOver(std::string logLine, std::function<void()> enter);
    /// False (and the update message shown) when the course needs a newer game.
    engine::Task<bool> CheckVersion(std::shared_ptr<TrackData> track, bool checkFormat);
    engine::Task<void> StartRace();
    engine::Task<void> StartReplay(std::string playerId, std::string challengeId, WeatherType weather, int season);
    void EnterAreaPreview();
    void OpenEditor(std::shared_ptr<TrackData> track);
    void PublishDecision(int option);
    void UseCreationpointCallback(bool success, const std::string& message);
    void PublishCallback(bool success, const std::string& message);
    void DeleteCallback(int option);
    void DeletedCallback(bool success, const std::string& message);
    void ReleasePreviewTexture();

    ITracksController* mTracksController = nullptr;
    std::string mSelectedTrackId;
    std::vector<TrackListElement*> mTrackListElements;
    int mSelectedTrackIndex = -1;
    float mNextFadeInTime = 0.0f;
    std::string mSearchString;
    bool mWasBack = false;
    bool mHandingOver = false;
};

} // namespace korveld::menu
