/*
 * Shows one collection or tutorial with its courses, progress sentence and rewards, and starts a
 * race on the course the player picks. Open takes the shared challenge record from its parameters,
 * or keeps the one it had when coming back, and UpdateView rebuilds the rows from it. A click on a
 * row hands its event index to StartCourse, which checks area and race type and requests the track
 * data; OnTrackDataCallback then moves on to the race. Pictures and icons taken while building are
 * noted in two lists, which ReleaseHeld gives back before a rebuild and on Close.
 */
#include "game/menu/collections/CollectionDetails.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/IMenuHost.h"
#include "game/core/ITracksController.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/ScreenScene.h"
#include "game/model/ChallengeData.h"
#include "game/model/IResourceLoader.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TrackData.h"

#include <algorithm>
#include <cstdio>

namespace korveld::menu
{

namespace
{
// Null when there is no area database; callers treat a null result as an unknown area and have to
// check for it.
const AreaData* Area(int areaId)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    return areas != nullptr ? areas->GetById(areaId) : nullptr;
}

// Replaces the first occurrence of the slot only. A pattern without the slot comes back unchanged,
// so a translation that lacks the placeholder still shows. "Reach level {0} on one course." with
// slot "{0}" and value "2" gives "Reach level 2 on one course."
std::string WithValue(const std::string& pattern, const std::string& slot, const std::string& value)
{
    std::string text = pattern;
    if (auto at = text.find(slot); at != std::string::npos)
    {
        text.replace(at, slot.size(), value);
    }
    return text;
}

// A missing image or an empty path changes nothing, so the image keeps the sprite it had.
void ShowSprite(engine::Image* image, const std::string& sprite)
{
    if (image != nullptr && !sprite.empty())
    {
        image->SetSpritePath(sprite);
    }
}
} // namespace

// ---- CollectionEntryElement ----

void CollectionEntryElement::SetData(int raceId, const std::string& trackName, const std::string& stateText,
                                     const std::string& nextLevelText, TrackRaceType raceType, WeatherType weather,
                                     const std::string& areaName, engine::Sprite* areaSprite,
                                     const engine::Color& areaColor, std::function<void(int)> callback)
{
    SetText(TrackNameText, trackName);
    SetText(StateText, stateText);
    SetText(NextLevelText, nextLevelText);
    SetText(TrackAreaText, areaName);
    if (TrackAreaText != nullptr)
    {
        TrackAreaText->SetColor(areaColor);
    }
    switch (weather)
    {
    case WeatherType::Sun:
        ShowSprite(WeatherBackgroundImage, SpriteSun);
        break;
    case WeatherType::Snow:
        ShowSprite(WeatherBackgroundImage, SpriteSnow);
        break;
    case WeatherType::Ice:
        ShowSprite(WeatherBackgroundImage, SpriteIce);
        break;
    }
    // Race types without a case here leave the icon as it is.
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        ShowSprite(RaceTypeImage, SpriteDownhill);
        break;
    case TrackRaceType::SuperG:
        ShowSprite(RaceTypeImage, SpriteSuperG);
        break;
    case TrackRaceType::Slalom:
        ShowSprite(RaceTypeImage, SpriteSlalom);
        break;
    default:
        break;
    }
    // The click handler reads the id and the callback from these members at click time, so a later
    // SetData redirects clicks without touching the button.
    mRaceId = raceId;
    mClickCallback = std::move(callback);
    if (Background != nullptr && areaSprite != nullptr)
    {
        Background->SetSprite(areaSprite);
    }
    // Guards against binding the same button again when a row is filled a second time.
    if (!mBound)
    {
        mBound = true;
        BindClick(RowButton, [this] { OnElementClick(); });
    }
}

// Passes on the id given to SetData; a row without a callback ignores clicks.
void CollectionEntryElement::OnElementClick()
{
    if (mClickCallback)
    {
        mClickCallback(mRaceId);
    }
}

// Points the row's references at the objects of its own copy. A new scene reference has to be
// added here too, or a row made from the template could go on changing the template's objects.
void CollectionEntryElement::RemapReferences(const engine::CloneContext& context)
{
    // The loops run over addresses of the members, so Remap changes the fields themselves and not
    // copies. Texts and images need separate lists because one braced list holds a single pointer
    // type.
    for (auto* field : {&TrackNameText, &TrackAreaText, &StateText, &NextLevelText})
    {
        context.Remap(*field);
    }
    for (auto* field : {&WeatherBackgroundImage, &RaceTypeImage, &Background})
    {
        context.Remap(*field);
    }
    context.Remap(RowButton);
}

// ---- CollectionDetails ----

void CollectionDetails::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mChallengesController = ControllerManager::GetController<IChallengesController>();
    BindClick(ButtonRewards, [this] { OnRewardButtonClick(); });
    BindClick(ButtonHelp, [this] { OnHelpClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
}

engine::Task<ResourceService::LoadingResult> CollectionDetails::Open(bool back,
                                                                     std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    // Decided anew on each opening, not once in Setup.
    SetObjectActive(DevButton, BackOfficeEnabled());
    if (back)
    {
        // The record from the earlier opening is still held, but Close has emptied the course list
        // and released the pictures, so the view has to be built again.
        UpdateView();
    }
    else if (auto* own = dynamic_cast<Parameters*>(parameters.get()); own != nullptr && own->ChallengeData != nullptr)
    {
        mChallengeData = own->ChallengeData;
        if (auto* tracks = ControllerManager::TryGetController<ITracksController>())
        {
            const int events = static_cast<int>(mChallengeData->Events.size());
            // Two chained requests: the track list is first updated for this challenge id, and
            // only on success does GetTracks ask for as many entries as there are events, so 5
            // events give GetTracks(0, 5). The callbacks only queue failure messages; the rows
            // come from the challenge record and do not wait for these replies.
            tracks->UpdateTrackList(0, TrackFilter::Challenge, TrackRaceType::Downhill, mChallengeData->Id,
                                    [this, tracks, events](bool success, const std::string& message)
                                    {
                                        if (!success)
                                        {
                                            QueueMessage(message);
                                            return;
                                        }
                                        tracks->GetTracks(0, events,
                                                          [this](bool ok, const std::string& text)
                                                          {
                                                              if (!ok)
                                                              {
                                                                  QueueMessage(text);
                                                              }
                                                          });
                                    });
        }
        UpdateView();
    }
    else
    {
        // A missing or foreign parameter object, or one without a record, rebuilds nothing.
        engine::Log::Error("Error, parameter is null or wrong class");
    }
    result.Combine(co_await SwitchToMenu2d());
    co_return result;
}

engine::Task<void> CollectionDetails::OnOpen()
{
    if (mChallengeData != nullptr && mMenuManager != nullptr)
    {
        // Collections and tutorials share this page but have separate first-visit help. The flags
        // are compared as a whole, so a value equal to neither opens none.
        if (mChallengeData->Flags == ChallengeFlags::Collection)
        {
            mMenuManager->OpenPageHelpOnFirstVisit(ConfigData::EMenuPageId::CollectionDetails);
        }
        else if (mChallengeData->Flags == ChallengeFlags::Tutorial)
        {
            mMenuManager->OpenPageHelpOnFirstVisit(ConfigData::EMenuPageId::TutorialDetails);
        }
    }
    co_await MenuPage::OnOpen();
}

engine::Task<void> CollectionDetails::Close()
{
    ReleaseHeld();
    if (RaceListRoot != nullptr)
    {
        ClearChildren(*RaceListRoot);
    }
    co_await MenuPage::Close();
}

// Gives back one reference per list entry, then empties the lists so that a second call releases
// nothing twice. An id or name may be listed more than once, because each successful load adds its
// own entry.
void CollectionDetails::ReleaseHeld()
{
    if (PlayerItemDB* catalogue = PlayerItemDB::Get())
    {
        for (std::int32_t itemId : mRewardIcons)
        {
            catalogue->ReleaseSpriteInstance(itemId);
        }
    }
    mRewardIcons.clear();
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        for (const std::string& image : mAreaImages)
        {
            loader->ReleaseResourceInstance(image);
        }
    }
    mAreaImages.clear();
}

void CollectionDetails::OnHelpClick()
{
    // The help text depends on the kind of challenge, so there is nothing to open before a record
    // is held.
    if (!IsOpen() || mChallengeData == nullptr)
    {
        return;
    }
    if (mChallengeData->Flags == ChallengeFlags::Collection)
    {
        OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("collection_details", ""));
    }
    else if (mChallengeData->Flags == ChallengeFlags::Tutorial)
    {
        OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("tutorial_details", ""));
    }
}

// An unknown area counts as not released.
bool CollectionDetails::IsAreaReleased(int areaId)
{
    const AreaData* area = Area(areaId);
    return area != nullptr && area->Availability == AreaData::EAvailability::Released;
}

// Negative input is shown as zero, and minutes wrap at 60. 83456 ms gives 1 minute, 83 % 60 = 23
// seconds and 456 ms, so "01:23.456"; 3600000 ms gives "00:00.000".
std::string CollectionDetails::FormatTargetTime(std::int32_t milliseconds)
{
    const std::int32_t total = std::max(milliseconds, 0);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d.%03d", total / 60000 % 60, total / 1000 % 60, total % 1000);
    return text;
}

// Tells the player what to do next on one course, from the level reached and the times set for
// levels 2 and 3.
std::string CollectionDetails::GetNextLevelText(const ChallengeEvent& race)
{
    const int reached = race.PlayerLevel();
    const int most = race.MaxLevel();
    // Comes first so that a course with fewer levels is done at its own top: level 1 of 1 is
    // completed and never asks for level 2.
    if (reached >= most)
    {
        return TranslationDB::Get("Challenge completed!");
    }
    // Level 1 needs only a finish, so no target time is shown.
    if (reached == 0)
    {
        return TranslationDB::Get("Reach the finish line!");
    }
    // Level 1 leads to the time for level 2, any higher one to the time for level 3. With level 1
    // reached and a Level2MinTime of 83456 the text reads "Beat 01:23.456 to advance to level 2!".
    const std::int32_t target = reached == 1 ? race.Level2MinTime : race.Level3MinTime;
    const std::string text = WithValue(TranslationDB::Get("Beat {0} to advance to level {1}!"), "{0}",
                                       FormatTargetTime(target));
    return WithValue(text, "{1}", std::to_string(reached + 1));
}

// Rebuilds the whole page from the held record. One pass over the events makes the course rows and
// gathers the sum, highest and lowest level, which the progress sentence and the rewards below
// depend on.
void CollectionDetails::UpdateView()
{
    // Runs before the null check, so pictures of an earlier view are given back even when there is
    // nothing to show.
    ReleaseHeld();
    if (mChallengeData == nullptr)
    {
        return;
    }
    const ChallengeData& data = *mChallengeData;
    SetText(NameText, data.Name);
    SetText(DescriptionText, data.Description);
    if (RaceListRoot != nullptr)
    {
        ClearChildren(*RaceListRoot);
    }
    int reachedSum = 0;
    int maxSum = 0;
    int highest = 0;
    // Starts at 3 so that std::min can only lower it; a course at level 1 brings it to 1.
    int lowest = 3;
    IResourceLoader* loader = IResourceLoader::Instance();
    const engine::Color areaColor = mMenuManager != nullptr ? mMenuManager->TextColorDefault : engine::Color::White();
    for (int i = 0; i < static_cast<int>(data.Events.size()); ++i)
    {
        const ChallengeEvent& event = data.Events[static_cast<std::size_t>(i)];
        const int reached = event.PlayerLevel();
        const int most = event.MaxLevel();
        reachedSum += reached;
        maxSum += most;
        highest = std::max(highest, reached);
        lowest = std::min(lowest, reached);
        const AreaData* area = Area(event.AreaId);
        if (area == nullptr || EntryTemplate == nullptr || RaceListRoot == nullptr)
        {
            continue; // its levels still count
        }
        engine::Sprite* picture = nullptr;
        if (loader != nullptr && !area->ImageName.empty())
        {
            // Only a successful load is noted for release. Two courses in the same area load the
            // picture twice and list its name twice, which keeps loads and releases even.
            picture = loader->LoadInstanceFromResource<engine::Sprite>(area->ImageName);
            if (picture != nullptr)
            {
                mAreaImages.push_back(area->ImageName);
            }
        }
        engine::GameObject* made = InstantiateFromTemplate(*EntryTemplate, *RaceListRoot);
        // Makes the copy visible even if the template itself is kept inactive.
        made->SetActive(true);
        if (auto* row = made->GetComponent<CollectionEntryElement>())
        {
            // The id given to the row is the index in Events, not the position in the visible
            // list. Skipped courses make the two differ: if event 0 has no known area, the first
            // row carries 1, and StartCourse still finds the right event.
            row->SetData(i, event.TrackName(), std::to_string(reached) + " / " + std::to_string(most),
                         GetNextLevelText(event), event.RaceType(), event.Weather, area->Name, picture, areaColor,
                         [this](int index) { OnElementClick(index); });
        }
    }

    const bool tutorial = data.Flags == ChallengeFlags::Tutorial;
    std::string status;
    // The order of these tests matters, since several can hold at once. A guest gets the guest
    // text whatever the levels are, and a finished challenge is found before the texts for partial
    // progress.
    if (StateService::Get().PlayerState.IsGuest())
    {
        // The joined sentence is the translation key, so the tutorial and the challenge wording
        // each need an entry of their own.
        status = TranslationDB::Get(std::string("As a guest you can play ") + (tutorial ? "tutorials" : "challenges") +
                                    ", but you can not unlock achievements.");
    }
    else if (reachedSum == 0)
    {
        status = TranslationDB::Get(std::string("You have not started this ") + (tutorial ? "tutorial." : "challenge."));
        if (tutorial)
        {
            status += "\n" + TranslationDB::Get("Choose a course to begin");
        }
    }
    else if (reachedSum == maxSum)
    {
        // Tested before the sum of 1, so a challenge with a single one-level course reads as
        // completed and not as a first course.
        status = TranslationDB::Get(std::string("You have completed this ") + (tutorial ? "tutorial." : "challenge."));
    }
    else if (reachedSum == 1)
    {
        status = TranslationDB::Get("You have completed your first course, way to go!");
    }
    else if (lowest == 2)
    {
        // Levels 2, 2 and 3 of 3 each give a sum of 7 out of 9 and a lowest of 2, which leads
        // here.
        status = TranslationDB::Get("You have reached the second level for all courses!");
    }
    else if (lowest == 1)
    {
        status = TranslationDB::Get("You have completed all courses, lets get to the next level!");
    }
    else
    {
        // Reached when some course is still at level 0 but the sum is above 1, for example levels
        // 3, 3 and 0.
        status = TranslationDB::Get("Almost there!");
    }
    SetText(ChallengeStatusText, status);

    if (RewardsContent != nullptr)
    {
        ClearChildren(*RewardsContent);
    }
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    for (const ChallengeReward& reward : data.Rewards)
    {
        // Start points are left out of the reward list, and without a catalogue, template or
        // parent no reward row can be made.
        if (catalogue == nullptr || RewardTemplate == nullptr || RewardsContent == nullptr ||
            reward.ItemId == PlayerItemDB::ITEMID_STARTPOINT)
        {
            continue;
        }
        const PlayerItem* item = catalogue->Get(reward.ItemId);
        if (item == nullptr)
        {
            continue; // an item this build does not know
        }
        std::string condition;
        bool done = false;
        // One kind of reward looks at the best course, the other at the weakest. With levels 2, 1
        // and 0, level 2 on one course is done because the highest is 2, while level 1 on all
        // courses is not because the lowest is 0. Another reward type keeps an empty condition and
        // shows as not done.
        if (reward.RewardType == ERewardType::OneMinimumLevel)
        {
            condition = reward.Limit == 1 ? TranslationDB::Get("Complete one course")
                                          : WithValue(TranslationDB::Get("Reach level {0} on one course."), "{0}",
                                                      std::to_string(reward.Limit));
            done = highest >= reward.Limit;
        }
        else if (reward.RewardType == ERewardType::AllMinimumLevel)
        {
            condition = reward.Limit == 1 ? TranslationDB::Get("Complete all courses")
                                          : WithValue(TranslationDB::Get("Reach level {0} on all courses."), "{0}",
                                                      std::to_string(reward.Limit));
            done = lowest >= reward.Limit;
        }
        // A null icon is not noted for release, but the reward still gets its row.
        engine::Sprite* icon = catalogue->GetSpriteInstance(item->Id);
        if (icon != nullptr)
        {
            mRewardIcons.push_back(item->Id);
        }
        engine::GameObject* made = InstantiateFromTemplate(*RewardTemplate, *RewardsContent);
        made->SetActive(true);
        if (auto* line = made->GetComponent<RewardElement>())
        {
            line->Setup(condition, TranslationDB::Get(item->Name), reward.ItemCount, icon, done);
        }
    }
}

// The click handler is a plain function, while starting a course may have to wait for popups, so
// that work runs as a task.
void CollectionDetails::OnElementClick(int index)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(StartCourse(index));
}

// Checks the course and asks for its track data; the race itself begins in OnTrackDataCallback. An
// index outside the events ends it without a message.
engine::Task<void> CollectionDetails::StartCourse(int index)
{
    // This copy of the pointer keeps the record and the event reference below valid while a popup
    // is awaited, even if the page is given another challenge meanwhile.
    std::shared_ptr<ChallengeData> data = mChallengeData;
    if (data == nullptr || index < 0 || index >= static_cast<int>(data->Events.size()))
    {
        co_return;
    }
    const ChallengeEvent& event = data->Events[static_cast<std::size_t>(index)];
    const int areaId = event.AreaId;
    const TrackRaceType raceType = event.RaceType();
    const WeatherType weather = event.Weather;
    const std::string trackId = event.TrackId();
    if (!IsAreaReleased(areaId))
    {
        (void)co_await DisplayPopupModal(typeid(DialogPopup),
                                         std::make_shared<DialogPopup::Parameters>(
                                             TranslationDB::Get("This skiing area is not released yet."),
                                             TranslationDB::Get("Ok"), nullptr));
        // A development build goes on after the message, so courses in unreleased areas can still
        // be raced there; other builds stop.
        if (!engine::Platform::Get().IsDevelopmentBuild())
        {
            co_return;
        }
    }
    // Only these two race types can be started. Slalom has an icon in the rows but ends here with
    // a message.
    if (raceType != TrackRaceType::Downhill && raceType != TrackRaceType::SuperG)
    {
        (void)co_await DisplayPopupModal(
            typeid(ErrorMessagePopup),
            std::make_shared<ErrorMessagePopup::Parameters>("This Race Mode is not available yet.", false));
        co_return;
    }
    // The track callback receives just the track and a message, so the weather and the challenge
    // mode reach it through these members and must be set before the request.
    mStartRaceAsChallenge = true;
    mWeather = weather;
    if (auto* tracks = ControllerManager::GetController<ITracksController>())
    {
        tracks->GetTrackData(trackId, [this](std::shared_ptr<TrackData> trackData, const std::string& message)
                             { OnTrackDataCallback(trackData, message); });
    }
}

void CollectionDetails::OnTrackDataCallback(const std::shared_ptr<TrackData>& trackData, const std::string& message)
{
    // A null track is the sign of failure, and the message then holds the text to show.
    if (trackData == nullptr)
    {
        QueueMessage(message);
        return;
    }
    const AreaData* area = Area(trackData->AreaId);
    // A track may not be newer than the area it runs in: track version 3 with area version 2 is
    // refused, equal versions pass. An unknown area has no version to compare.
    if (area != nullptr && trackData->Version > area->Version)
    {
        QueueMessage(TranslationDB::Get("This track needs a newer version of the game, please update!"));
        return;
    }
    if (mChallengeData == nullptr)
    {
        return;
    }
    RaceMenuStartParameters parameters;
    parameters.AreaId = trackData->AreaId;
    parameters.TrackData = trackData;
    // An empty id goes out when the race was not started as a challenge.
    parameters.ChallengeId = mStartRaceAsChallenge ? mChallengeData->Id : std::string();
    parameters.Weather = mWeather;
    parameters.ChallengeFlags = mChallengeData->Flags;
    parameters.Season = 0;
    parameters.Run = 0;
    if (IMenuHost* host = IMenuHost::Instance())
    {
        host->TransitionTo(parameters);
    }
}

void CollectionDetails::OnRewardButtonClick()
{
    if (IsOpen())
    {
        StartTask(DistributeRewards());
    }
}

// Shows the reply message whether the request succeeded or not.
engine::Task<void> CollectionDetails::DistributeRewards()
{
    if (mChallengesController == nullptr || mChallengeData == nullptr)
    {
        co_return;
    }
    BackendReply reply = co_await mChallengesController->InitiateRewardsDistribution(mChallengeData->Id);
    (void)co_await DisplayPopupModal(
        typeid(ErrorMessagePopup),
        std::make_shared<ErrorMessagePopup::Parameters>("Distribute Rewards returned: " + reply.Message(), false));
}

// Templates and list parents are remapped along with the texts and buttons, so that a copied page
// builds its rows under its own objects. Each new scene reference belongs in this list.
void CollectionDetails::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(EntryTemplate);
    context.Remap(RaceListRoot);
    context.Remap(NameText);
    context.Remap(DescriptionText);
    context.Remap(RewardTemplate);
    context.Remap(RewardsContent);
    context.Remap(ChallengeStatusText);
    context.Remap(DevButton);
    context.Remap(ButtonRewards);
    context.Remap(ButtonHelp);
    context.Remap(ButtonBack);
}

} // namespace korveld::menu
