/*
 * Shows one competition with its events, ranking, description and rewards, and leads from it into
 * joining, scoreboards, training, races and replays. Open keeps the record from its parameters, or
 * reloads it on the way back, and UpdateView rebuilds the page from it. A click on a row passes
 * through EventClick, the start popup and ElementAction to StartEvent, which loads the course
 * before GotoRace hands over to the menu host. Replays take a separate path through
 * ScoreboardReplayCallback. Steps that wait on popups or requests run as tasks, several with their
 * own shared pointer to the record.
 */
#include "game/menu/competitions/ChallengeDetails.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/AreaDB.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/IMenuHost.h"
#include "game/core/ITracksController.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/competitions/ChallengeDevOptionsPopup.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/ChallengeTexts.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/competitions/ScreenScene.h"
#include "game/menu/competitions/StartRacePopup.h"
#include "game/model/ChallengeData.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TrackData.h"

namespace korveld::menu
{

namespace
{
using EAction = StartRacePopup::EAction;

// Gives null for a missing record or an index outside the list, so callers need one check for
// both. The pointer leads into the Events vector and may dangle once the record is refilled; code
// that waits in between has to look the event up again or copy what it needs.
const ChallengeEvent* EventAt(const ChallengeData* data, int index)
{
    if (data == nullptr || index < 0 || index >= static_cast<int>(data->Events.size()))
    {
        return nullptr;
    }
    return &data->Events[static_cast<std::size_t>(index)];
}

// Null covers both a missing area database and an unknown id. IsAreaReleased takes that as not
// released and GetAreaName as "unknown", while the version check in GotoRace lets it pass.
const AreaData* Area(int areaId)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    return areas != nullptr ? areas->GetById(areaId) : nullptr;
}

std::int32_t CurrentSeason()
{
    return StateService::Get().AppConfig.GetInt("CurrentSeason");
}

// Returns null when the template or root is missing, and also when the copy has no component T, so
// callers check the result before use. The copy is switched on explicitly, which lets the template
// itself stay inactive in the scene.
template <class T> T* MakePanel(engine::GameObject* panelTemplate, engine::RectTransform* root)
{
    if (panelTemplate == nullptr || root == nullptr)
    {
        return nullptr;
    }
    engine::GameObject* made = InstantiateFromTemplate(*panelTemplate, *root);
    made->SetActive(true);
    return made->GetComponent<T>();
}

// Takes the pointer by value, so the caller has to null its own field afterwards; UpdateView reads
// a non-null field as a panel that still exists.
void DestroyPanel(engine::Component* panel)
{
    if (panel != nullptr)
    {
        engine::Destroy(panel->GetGameObject());
    }
}
} // namespace

void ChallengeDetails::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mChallengesController = ControllerManager::GetController<IChallengesController>();
    BindClick(ButtonRequest, [this] { OnRequestParticipationClick(); });
    BindClick(ButtonOverallScores, [this] { OnOverallScoresClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
    // This field and DevButton hold game objects rather than buttons, because Open switches the
    // whole object on or off; the button component is fetched here for the binding.
    if (RewardsButton != nullptr)
    {
        BindClick(RewardsButton->GetComponent<engine::Button>(), [this] { OnRewardButtonClick(); });
    }
    if (DevButton != nullptr)
    {
        BindClick(DevButton->GetComponent<engine::Button>(), [this] { OnDevClick(); });
    }
}

engine::Task<ResourceService::LoadingResult> ChallengeDetails::Open(bool back,
                                                                    std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    const bool backOffice = BackOfficeEnabled();
    // Both buttons were bound in Setup whatever this setting says; their visibility is decided
    // anew on each opening.
    SetObjectActive(DevButton, backOffice);
    SetObjectActive(RewardsButton, backOffice);
    if (!back)
    {
        // With missing or foreign parameters the error is logged and the page keeps whatever
        // record it held before, without a view update.
        auto* own = dynamic_cast<Parameters*>(parameters.get());
        if (own == nullptr || own->ChallengeData == nullptr)
        {
            engine::Log::Error("Error, parameter is null or wrong class");
        }
        else
        {
            mChallengeData = own->ChallengeData;
            RequestCourses();
            UpdateView();
        }
    }
    else
    {
        if (mChallengeData != nullptr && mChallengesController != nullptr)
        {
            // The controller refills the listed record in place; when the competition vanished (or the request
            // failed) the record held so far is shown.
            std::shared_ptr<ChallengeData> fresh = co_await mChallengesController->GetChallengeDetails(mChallengeData->Id);
            if (fresh != nullptr)
            {
                mChallengeData = fresh;
            }
        }
        UpdateView();
    }
    // The switch to the 2D menu comes after the view is filled, and its outcome is merged with
    // that of the base page so the caller sees one result for both.
    result.Combine(co_await SwitchToMenu2d());
    co_return result;
}

// Asks the track controller for the competition's courses in two chained steps: the list is
// updated first, and its callback then fetches as many tracks as there are events. The second
// request depends on the first, so a failed update ends the chain with its message. Nothing here
// uses the fetched tracks, and the view does not wait for them.
void ChallengeDetails::RequestCourses()
{
    auto* tracks = ControllerManager::TryGetController<ITracksController>();
    if (tracks == nullptr || mChallengeData == nullptr)
    {
        return;
    }
    const int events = static_cast<int>(mChallengeData->Events.size());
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

// Gives back the sprites and removes the side panels before the base page closes. With the panel
// fields null again, the next UpdateView builds fresh panels for whatever competition is opened
// then.
engine::Task<void> ChallengeDetails::Close()
{
    ReleaseRewardIcons();
    DestroyPanels();
    co_await MenuPage::Close();
}

// Pairs each recorded GetSpriteInstance from UpdateView with one release. An item listed in two
// rewards is recorded twice and so released twice. Clearing the list afterwards makes a repeated
// call harmless.
void ChallengeDetails::ReleaseRewardIcons()
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    for (std::int32_t itemId : mRewardIcons)
    {
        if (catalogue != nullptr)
        {
            catalogue->ReleaseSpriteInstance(itemId);
        }
    }
    mRewardIcons.clear();
}

// The fields are nulled at once because UpdateView uses them to decide between creating a panel
// and refilling the one it has.
void ChallengeDetails::DestroyPanels()
{
    DestroyPanel(mDescriptionElement);
    DestroyPanel(mRewardsList);
    DestroyPanel(mRankingElement);
    mDescriptionElement = nullptr;
    mRewardsList = nullptr;
    mRankingElement = nullptr;
}

bool ChallengeDetails::IsAreaReleased(int areaId)
{
    const AreaData* area = Area(areaId);
    return area != nullptr && area->Availability == AreaData::EAvailability::Released;
}

std::string ChallengeDetails::GetAreaName(int areaId)
{
    const AreaData* area = Area(areaId);
    return area != nullptr ? area->Name : "unknown";
}

// True when three things hold together: the player has not been let in, did not create the
// competition, and its admission type is not Public. A player without an id cannot count as the
// creator. With no record the answer is false, so callers test for the record separately.
bool ChallengeDetails::NeedsAdmission() const
{
    if (mChallengeData == nullptr)
    {
        return false;
    }
    const auto& player = StateService::Get().PlayerState;
    const bool creator = player.PlayerId.has_value() && *player.PlayerId == mChallengeData->CreatorUserId;
    return !mChallengeData->Allowed && !creator && mChallengeData->Admission != ChallengeAdmissionType::Public;
}

// Rebuilds the page from the held record and can be called repeatedly. Event rows are thrown away
// and made again, whereas the side panels are kept between calls and created when there is first
// something to show in them.
void ChallengeDetails::UpdateView()
{
    if (mChallengeData == nullptr)
    {
        return;
    }
    const ChallengeData& data = *mChallengeData;
    SetText(NameText, data.Name);
    // Without participants and rank no ranking panel is made. Once it exists it is refilled on
    // later calls too, so its numbers follow the record even back to zero.
    if ((data.Participants > 0 || data.Rank > 0) && mRankingElement == nullptr)
    {
        mRankingElement = MakePanel<PanelRankingElement>(RankingInfoTemplate, RightPanelRoot);
    }
    if (mRankingElement != nullptr)
    {
        mRankingElement->Set(data.Rank, data.Participants, data.TotalScore);
    }
    if (mDescriptionElement == nullptr && !data.Description.empty())
    {
        mDescriptionElement = MakePanel<PanelDescriptionElement>(DescriptionTemplate, RightPanelRoot);
        if (mDescriptionElement != nullptr)
        {
            mDescriptionElement->SetText(data.Description);
        }
    }
    switch (data.Flags)
    {
    case ChallengeFlags::None:
        SetText(InfoText, TranslationDB::Get("by") + " " + data.CreatorUserName);
        break;
    case ChallengeFlags::CommunityFeatured:
        SetText(InfoText, TranslationDB::Get("Community Competition by") + " " + data.CreatorUserName);
        break;
    case ChallengeFlags::CommunityCup:
        SetText(InfoText, TranslationDB::Get("Community Cup by") + " " + data.CreatorUserName);
        break;
    case ChallengeFlags::OfficialRegular:
        SetText(InfoText, TranslationDB::Get("Official Competition"));
        break;
    case ChallengeFlags::OfficialCup:
        SetText(InfoText, TranslationDB::Get("Official Cup"));
        break;
    // Other flags clear the line, so no text from an earlier competition remains.
    default:
        SetText(InfoText, "");
        break;
    }
    // The join code shares the description panel, which is created here if there was no
    // description. A description "Sunday fun" with the code "K7" reads as "Sunday fun", then "Join
    // Code: K7" on the next line, with the label translated.
    if (!data.Code.empty())
    {
        if (mDescriptionElement == nullptr)
        {
            mDescriptionElement = MakePanel<PanelDescriptionElement>(DescriptionTemplate, RightPanelRoot);
        }
        if (mDescriptionElement != nullptr)
        {
            mDescriptionElement->SetText(data.Description + "\n" + TranslationDB::Get("Join Code") + ": " + data.Code);
        }
    }
    // The join button appears whenever admission is needed, but it can be pressed just while the
    // competition is active or upcoming. For a finished one it stays visible without reacting.
    const bool open = !NeedsAdmission();
    SetObjectActive(JoinButtonObj, !open);
    SetInteractable(ButtonRequest,
                    !open && (data.State == ChallengeState::Active || data.State == ChallengeState::Upcoming));

    if (RaceListRoot != nullptr)
    {
        ClearChildren(*RaceListRoot);
    }
    // Finds the upcoming event that starts first, to be marked in its row. The list need not be
    // sorted, and on equal starts the earlier entry wins: with upcoming events starting on day 10,
    // 5 and 5, upNext goes from 0 to 1 and stays there. It remains -1 when nothing is upcoming, so
    // no row is marked.
    int upNext = -1;
    for (int i = 0; i < static_cast<int>(data.Events.size()); ++i)
    {
        const ChallengeEvent& event = data.Events[static_cast<std::size_t>(i)];
        if (event.State == ChallengeState::Upcoming &&
            (upNext < 0 || event.Start < data.Events[static_cast<std::size_t>(upNext)].Start))
        {
            upNext = i;
        }
    }
    const engine::Color areaColor = mMenuManager != nullptr ? mMenuManager->TextColorDefault : engine::Color::White();
    ChallengeGroupElement* group = nullptr;
    const int count = static_cast<int>(data.Events.size());
    for (int i = 0; i < count && RaceListRoot != nullptr; ++i)
    {
        const ChallengeEvent& event = data.Events[static_cast<std::size_t>(i)];
        // An event without races gets no row. Dropping the group here also splits a run of events
        // in the same area: whatever follows starts a new group or stands alone.
        if (event.RaceEntries.empty())
        {
            engine::Log::Error("Challenge Event " + std::to_string(i) + " has no races defined, skipping");
            group = nullptr;
            continue;
        }
        // Neighbouring events in the same area share a group with the area's name as heading. For
        // areas 3, 3, 5 the first event sees an equal neighbour ahead and opens a group, the
        // second joins it, and the third resets the group and goes straight into the list. Equal
        // areas that are not adjacent are not brought together.
        const bool prevSame = i > 0 && data.Events[static_cast<std::size_t>(i - 1)].AreaId == event.AreaId;
        const bool nextSame = i + 1 < count && data.Events[static_cast<std::size_t>(i + 1)].AreaId == event.AreaId;
        if (!prevSame)
        {
            group = nullptr;
        }
        if (nextSame && group == nullptr && ChallengeGroupTemplate != nullptr)
        {
            engine::GameObject* made = InstantiateFromTemplate(*ChallengeGroupTemplate, *RaceListRoot);
            made->SetActive(true);
            group = made->GetComponent<ChallengeGroupElement>();
            if (group != nullptr)
            {
                SetText(group->GroupName, GetAreaName(event.AreaId));
                if (group->GroupName != nullptr)
                {
                    group->GroupName->SetColor(areaColor);
                }
            }
        }
        engine::GameObject* rowTemplate = event.RaceEntries.size() >= 2 ? CombiElementTemplate : EntryElementTemplate;
        // Without a group, or when the group has no list of its own, the row goes directly into
        // the main list.
        engine::RectTransform* parent = group != nullptr && group->ListRoot != nullptr ? group->ListRoot : RaceListRoot;
        if (rowTemplate == nullptr)
        {
            continue;
        }
        engine::GameObject* made = InstantiateFromTemplate(*rowTemplate, *parent);
        made->SetActive(true);
        if (auto* row = made->GetComponent<ChallengeEntryElement>())
        {
            // The row gets the event's position in Events, not its count among the rows, because
            // events without races are skipped and OnElementClick uses the number to find the
            // event again. The area name is left empty inside a group, whose heading already shows
            // it.
            row->SetData(i, ChallengeTexts::FormatDate(event.Start), ChallengeTexts::FormatDate(event.End),
                         event.Weather, group != nullptr ? std::string() : GetAreaName(event.AreaId),
                         event.RaceEntries, !data.ShowWeather, event.State, i == upNext, event.PlayerRank(),
                         event.EventScore, areaColor, [this](int index) { OnElementClick(index); });
        }
    }

    // The old reward rows are cleared before their sprites are given back, so no row is left
    // showing a released icon.
    if (mRewardsList != nullptr)
    {
        mRewardsList->Clear();
    }
    ReleaseRewardIcons();
    // Counting first decides whether the rewards panel is needed at all. It is created for the
    // first listed reward type and destroyed again when a reloaded record has none.
    int listed = 0;
    for (const ChallengeReward& reward : data.Rewards)
    {
        listed += ChallengeTexts::IsListedReward(reward.RewardType) ? 1 : 0;
    }
    if (listed > 0 && mRewardsList == nullptr)
    {
        mRewardsList = MakePanel<PanelRewardsElement>(RewardsTemplate, RightPanelRoot);
    }
    else if (listed == 0 && mRewardsList != nullptr)
    {
        DestroyPanel(mRewardsList);
        mRewardsList = nullptr;
    }
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    for (const ChallengeReward& reward : data.Rewards)
    {
        // Start points are left out of the list even if their reward type is a listed one.
        if (mRewardsList == nullptr || catalogue == nullptr || reward.ItemId == PlayerItemDB::ITEMID_STARTPOINT ||
            !ChallengeTexts::IsListedReward(reward.RewardType))
        {
            continue;
        }
        const PlayerItem* item = catalogue->Get(reward.ItemId);
        if (item == nullptr)
        {
            continue; // an item this build does not know
        }
        engine::Sprite* icon = catalogue->GetSpriteInstance(reward.ItemId);
        // Just the sprites actually obtained are noted for release; a reward without an icon still
        // gets its row.
        if (icon != nullptr)
        {
            mRewardIcons.push_back(reward.ItemId);
        }
        // The number of events goes into the condition text along with the reward.
        mRewardsList->AddReward(ChallengeTexts::RewardCondition(reward, count), TranslationDB::Get(item->Name),
                                reward.ItemCount, icon);
    }
}

void ChallengeDetails::OnRequestParticipationClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(Join());
}

// Lets the player ask for admission through the join popup. An unconfirmed account is stopped
// beforehand with a notice, and closing the popup without a granted result changes nothing.
engine::Task<void> ChallengeDetails::Join()
{
    if (!StateService::Get().PlayerState.IsConfirmed)
    {
        OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>(
                                           "To participate in a competition, you need to confirm your account email "
                                           "adress.",
                                           "ok", nullptr));
        co_return;
    }
    if (mChallengeData == nullptr)
    {
        co_return;
    }
    // The local pointer ties the answer to the competition it was asked for, even if the page
    // holds another record by the time the popup closes.
    std::shared_ptr<ChallengeData> data = mChallengeData;
    std::shared_ptr<Popup::IResult> answer =
        co_await DisplayPopupModal(typeid(JoinPopup), std::make_shared<JoinPopup::Parameters>(data->Id));
    const auto* joined = dynamic_cast<const JoinPopup::Result*>(answer.get());
    if (joined != nullptr && joined->AccessGranted)
    {
        // Marks the local record, so NeedsAdmission lets the next event click through without a
        // reload.
        data->Allowed = true;
    }
}

void ChallengeDetails::OnRewardButtonClick()
{
    if (IsOpen())
    {
        StartTask(DistributeRewards());
    }
}

void ChallengeDetails::OnDevClick()
{
    if (IsOpen())
    {
        StartTask(DevOptions());
    }
}

// Waits for the options popup and sends its outcome to the controller, either as a deletion or as
// changed options. A popup closed without a result of the expected type ends here with no request
// sent.
engine::Task<void> ChallengeDetails::DevOptions()
{
    if (mChallengeData == nullptr)
    {
        co_return;
    }
    std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(
        typeid(ChallengeDevOptionsPopup), std::make_shared<ChallengeDevOptionsPopup::Parameters>(mChallengeData));
    const auto* options = dynamic_cast<const ChallengeDevOptionsPopup::Result*>(answer.get());
    if (options == nullptr || mChallengesController == nullptr)
    {
        co_return;
    }
    if (options->Delete)
    {
        mChallengesController->DeleteChallenge(mChallengeData->Id, [this](bool success, const std::string& message)
                                                { DeleteCallback(success, message); });
    }
    else
    {
        mChallengesController->SetChallengeDevOptions(options->Data, [this](bool success, const std::string& message)
                                                      { DevOptionsCallback(success, message); });
    }
}

void ChallengeDetails::DevOptionsCallback(bool success, const std::string& message)
{
    if (!success && mMenuManager != nullptr)
    {
        mMenuManager->QueuePopupMessage(message, false);
    }
}

void ChallengeDetails::DeleteCallback(bool success, const std::string& message)
{
    DevOptionsCallback(success, message);
    OnBackClick();
}

engine::Task<void> ChallengeDetails::DistributeRewards()
{
    if (mChallengesController == nullptr || mChallengeData == nullptr)
    {
        co_return;
    }
    // The reply's text is shown whether or not the distribution succeeded, since it is the sole
    // feedback on the request.
    BackendReply reply = co_await mChallengesController->InitiateRewardsDistribution(mChallengeData->Id);
    co_await ShowError("Distribute Rewards returned: " + reply.Message());
}

// Hands the message on as it stands, unlike Notice and NoticeModal, which look it up in the
// translations first.
engine::Task<void> ChallengeDetails::ShowError(std::string message)
{
    (void)co_await DisplayPopupModal(typeid(ErrorMessagePopup),
                                     std::make_shared<ErrorMessagePopup::Parameters>(std::move(message), false));
}

// Opens the dialog and returns at once, for callers that have nothing left to do. The message is a
// translation key, so pass the English source text and not an already translated one.
void ChallengeDetails::Notice(const std::string& message)
{
    OpenPopup(typeid(DialogPopup),
              std::make_shared<DialogPopup::Parameters>(TranslationDB::Get(message), TranslationDB::Get("Ok"), nullptr));
}

// Same dialog as Notice, but the caller continues after it is closed. The message is taken by
// value because the coroutine needs its own copy while it is suspended.
engine::Task<void> ChallengeDetails::NoticeModal(std::string message)
{
    (void)co_await DisplayPopupModal(typeid(DialogPopup),
                                     std::make_shared<DialogPopup::Parameters>(TranslationDB::Get(message),
                                                                               TranslationDB::Get("Ok"), nullptr));
}

// ---- Event actions ----

void ChallengeDetails::OnElementClick(int index)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(EventClick(index));
}

// Runs the checks between a click on a row and the start popup. The first one that fails decides
// the notice: area release, confirmed account, guest account, then admission.
engine::Task<void> ChallengeDetails::EventClick(int index)
{
    std::shared_ptr<ChallengeData> data = mChallengeData;
    const ChallengeEvent* event = EventAt(data.get(), index);
    if (event == nullptr)
    {
        co_return;
    }
    if (!IsAreaReleased(event->AreaId))
    {
        co_await NoticeModal("This skiing area is not released yet.");
        // Development builds go on after the notice, so events in unreleased areas can still be
        // tried there.
        if (!engine::Platform::Get().IsDevelopmentBuild())
        {
            co_return;
        }
        // The list may have been refilled while the notice was open, which would leave the old
        // pointer dangling, so the event is looked up again.
        event = EventAt(data.get(), index);
        if (event == nullptr)
        {
            co_return;
        }
    }
    const PlayerData& player = StateService::Get().PlayerState;
    if (!player.IsConfirmed)
    {
        Notice("To participate in a competition, you need to confirm your account email adress.");
        co_return;
    }
    if (player.IsGuest())
    {
        Notice("To participate in a competition, you need to create a game account.");
        co_return;
    }
    if (NeedsAdmission())
    {
        Notice("This is a private competition. You can request admission by using the Join-Button below.");
        co_return;
    }
    const ChallengeState state = event->State;
    // The first flag holds for active and finished events, the last one for active events alone.
    // The popup reports the choice through the callback with the race index and the run within the
    // event, and ElementAction takes it from there.
    OpenPopup(typeid(StartRacePopup),
              std::make_shared<StartRacePopup::Parameters>(
                  index, state == ChallengeState::Active || state == ChallengeState::Finished, true,
                  state == ChallengeState::Active, RaceTitles(index),
                  [this](int raceIndex, int combiIndex, EAction action)
                  { ElementAction(raceIndex, combiIndex, static_cast<int>(action)); }));
}

// Builds one title per race entry, in entry order. Two slalom entries at "North" in an active
// event give "1st run Slalom at North is active" and "2nd run Slalom at North is active", each
// part translated separately.
std::vector<std::string> ChallengeDetails::RaceTitles(int index) const
{
    std::vector<std::string> titles;
    const ChallengeEvent* event = EventAt(mChallengeData.get(), index);
    if (event == nullptr)
    {
        return titles;
    }
    const auto& entries = event->RaceEntries;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        std::string prefix;
        // With two entries, differing race types make a combi and equal types make two runs of one
        // race. Events with another number of entries get no prefix.
        if (entries.size() == 2)
        {
            if (entries[0].RaceType != entries[1].RaceType)
            {
                prefix = TranslationDB::Get("Combi") + " ";
            }
            else
            {
                prefix = TranslationDB::Get(i == 0 ? "1st run" : "2nd run") + " ";
            }
        }
        std::string title =
            prefix + RaceTypeString(entries[i].RaceType) + " " + TranslationDB::Get("at") + " " + entries[i].TrackName;
        switch (event->State)
        {
        case ChallengeState::Finished:
        case ChallengeState::Closed:
            title += " " + TranslationDB::Get("has ended");
            break;
        case ChallengeState::Upcoming:
            title += " " + TranslationDB::Get("starts on") + " " + ChallengeTexts::FormatDate(event->Start);
            break;
        case ChallengeState::Active:
            title += " " + TranslationDB::Get("is active");
            break;
        }
        titles.push_back(title);
    }
    return titles;
}

std::string ChallengeDetails::RaceTypeString(TrackRaceType raceType)
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return TranslationDB::Get("Downhill");
    case TrackRaceType::SuperG:
        return TranslationDB::Get("SuperG");
    case TrackRaceType::Slalom:
        return TranslationDB::Get("Slalom");
    default:
        return {};
    }
}

// Returns 0 for a single race and for a combi of two race types, where the runs are not numbered.
// For two entries of the same type, combiIndex 0 becomes run 1 and combiIndex 1 becomes run 2. It
// uses the same distinction as the prefixes in RaceTitles.
int ChallengeDetails::GetRunNumber(int raceIndex, int combiIndex) const
{
    const ChallengeEvent* event = EventAt(mChallengeData.get(), raceIndex);
    if (event == nullptr || event->RaceEntries.size() != 2 ||
        event->RaceEntries[0].RaceType != event->RaceEntries[1].RaceType)
    {
        return 0;
    }
    return combiIndex + 1;
}

// Slalom has a title in RaceTypeString but is turned away here, so such events can be listed
// without being started.
bool ChallengeDetails::IsRacemodeAvailable(TrackRaceType raceType)
{
    return raceType == TrackRaceType::Downhill || raceType == TrackRaceType::SuperG;
}

// Carries out the choice made in the start popup. The event is looked up anew because the record
// may have changed while the popup was open; an index that no longer fits does nothing.
void ChallengeDetails::ElementAction(int raceIndex, int combiIndex, int action)
{
    std::shared_ptr<ChallengeData> data = mChallengeData;
    const ChallengeEvent* event = EventAt(data.get(), raceIndex);
    if (event == nullptr)
    {
        return;
    }
    IMenuHost* host = IMenuHost::Instance();
    switch (static_cast<EAction>(action))
    {
    case EAction::Scoreboard:
        if (host == nullptr)
        {
            return;
        }
        // A negative combiIndex asks for the board of the whole event, which is identified by its
        // event id and carries no track, weather or replay button. Otherwise the index picks one
        // race entry, and its board is identified by track and weather.
        if (combiIndex < 0)
        {
            ScoreboardParameters board;
            board.ChallengeId = data->Id;
            board.ChallengeName = data->Name;
            board.EventId = event->EventId;
            board.AreaName = GetAreaName(event->AreaId);
            host->OpenPopup(board);
        }
        else if (combiIndex < static_cast<int>(event->RaceEntries.size()))
        {
            const EventRaceEntry& entry = event->RaceEntries[static_cast<std::size_t>(combiIndex)];
            ScoreboardParameters board;
            board.TrackId = entry.TrackId;
            board.TrackName = entry.TrackName;
            board.ChallengeId = data->Id;
            board.ChallengeName = data->Name;
            board.Weather = event->Weather;
            board.ButtonStyle = EScoreboardButtonStyle::MovieClapper;
            // Takes care of the order: the scoreboard passes the track id first, while
            // ScoreboardReplayCallback expects the player id first. Both are strings, so the
            // compiler would not notice a swap.
            board.StartReplay = [this](const std::string& trackId, const std::string&, const std::string& playerId,
                                       WeatherType weather, std::int32_t)
            { ScoreboardReplayCallback(playerId, weather, trackId); };
            host->OpenPopup(board);
        }
        break;
    case EAction::StartTraining:
        // Training and race share one path and differ in the last flag. It runs as a task because
        // it waits for popups and the course.
        StartTask(StartEvent(raceIndex, combiIndex, true));
        break;
    case EAction::StartRace:
        StartTask(StartEvent(raceIndex, combiIndex, false));
        break;
    default:
        break;
    }
}

// Checks a race entry, settles the weather, loads the course and passes it to GotoRace. Each
// failed check ends the start, mostly with a message; a cancelled weather choice or a course that
// could not be loaded ends it silently.
engine::Task<void> ChallengeDetails::StartEvent(int raceIndex, int combiIndex, bool training)
{
    std::shared_ptr<ChallengeData> data = mChallengeData;
    const ChallengeEvent* event = EventAt(data.get(), raceIndex);
    if (event == nullptr || combiIndex < 0 || combiIndex >= static_cast<int>(event->RaceEntries.size()))
    {
        co_return;
    }
    // Copies: the record may be refilled while the popups and the course request are awaited.
    const EventRaceEntry entry = event->RaceEntries[static_cast<std::size_t>(combiIndex)];
    WeatherType weather = event->Weather;
    const ChallengeState state = event->State;
    if (!IsRacemodeAvailable(entry.RaceType))
    {
        co_await ShowError("This Race Mode is not available yet.");
        co_return;
    }
    if (training && state == ChallengeState::Upcoming && !data->ShowWeather)
    {
        // The weather of an event not yet started stays hidden: the player picks one for training.
        std::vector<std::string> options = {TranslationDB::Get("Sun"), TranslationDB::Get("Snow"),
                                            TranslationDB::Get("Ice")};
        std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(
            typeid(ConfigOptionPopup), std::make_shared<ConfigOptionPopup::Parameters>(std::move(options), nullptr));
        const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(answer.get());
        if (choice == nullptr || choice->SelectedOption < 0 || choice->SelectedOption > 2)
        {
            co_return;
        }
        // The option's position is used directly as the enum value, so the labels above must stay
        // in the order of WeatherType. Picking the third label, "Ice", gives 2; the range check
        // before keeps out a cancelled or unknown choice.
        weather = static_cast<WeatherType>(choice->SelectedOption);
    }
    auto* tracks = ControllerManager::GetController<ITracksController>();
    if (tracks == nullptr)
    {
        co_return;
    }
    std::shared_ptr<TrackData> track = co_await tracks->GetTrackData(entry.TrackId);
    if (track == nullptr)
    {
        co_return;
    }
    if (!track->IsPublished)
    {
        co_await ShowError("This track has not been released yet.");
        co_return;
    }
    if (!track->IsSupportedVersion())
    {
        co_await ShowError("This track was created with a newer version of the game, please update!");
        co_return;
    }
    // Training runs are not numbered and pass 0; a race takes its number from the entry's place in
    // the event.
    GotoRace(track, weather, training, training ? 0 : GetRunNumber(raceIndex, combiIndex));
}

// Final step before the scene change: it verifies the course and area and fills the start
// parameters. Without a menu host nothing happens.
void ChallengeDetails::GotoRace(const std::shared_ptr<TrackData>& trackData, WeatherType weather, bool training,
                                int run)
{
    if (trackData == nullptr)
    {
        QueueMessage("could not load track data");
        return;
    }
    if (mChallengeData == nullptr)
    {
        return;
    }
    const AreaData* area = Area(trackData->AreaId);
    // The installed area must be at least as new as the course: area version 3 with a course of
    // version 4 is refused, equal versions pass.
    if (area != nullptr && area->Version < trackData->Version)
    {
        QueueMessage(TranslationDB::Get("This track needs a newer version of the game, please update!"));
        return;
    }
    RaceMenuStartParameters parameters;
    parameters.AreaId = trackData->AreaId;
    parameters.TrackData = trackData;
    // Training leaves the competition id empty and runs under the current season, while a race
    // carries the id and season 0. The competition's flags are passed in both cases.
    parameters.ChallengeId = training ? std::string() : mChallengeData->Id;
    parameters.Weather = weather;
    parameters.ChallengeFlags = mChallengeData->Flags;
    parameters.Season = training ? CurrentSeason() : 0;
    parameters.Run = run;
    if (IMenuHost* host = IMenuHost::Instance())
    {
        host->TransitionTo(parameters);
    }
}

// Asks for the board of the whole competition, which is why neither a track nor an event id is
// set.
void ChallengeDetails::OnOverallScoresClick()
{
    if (!IsOpen() || mChallengeData == nullptr)
    {
        return;
    }
    PlayClick();
    ScoreboardParameters board;
    board.ChallengeId = mChallengeData->Id;
    board.ChallengeName = mChallengeData->Name;
    board.Weather = WeatherType::Sun;
    if (IMenuHost* host = IMenuHost::Instance())
    {
        host->OpenPopup(board);
    }
}

// Opens the course board of an event directly, without the start popup, using the track id and
// name the event itself reports. The index is checked before the record is used, as a valid event
// implies that a record is held.
void ChallengeDetails::OnRaceScoreboardClick(int raceId)
{
    const ChallengeEvent* event = EventAt(mChallengeData.get(), raceId);
    if (!IsOpen() || event == nullptr)
    {
        return;
    }
    PlayClick();
    ScoreboardParameters board;
    board.TrackId = event->TrackId();
    board.TrackName = event->TrackName();
    board.ChallengeId = mChallengeData->Id;
    board.ChallengeName = mChallengeData->Name;
    board.Weather = event->Weather;
    board.ButtonStyle = EScoreboardButtonStyle::MovieClapper;
    board.StartReplay = [this](const std::string& trackId, const std::string&, const std::string& playerId,
                               WeatherType weather, std::int32_t)
    { ScoreboardReplayCallback(playerId, weather, trackId); };
    if (IMenuHost* host = IMenuHost::Instance())
    {
        host->OpenPopup(board);
    }
}

void ChallengeDetails::ScoreboardReplayCallback(const std::string& playerId, WeatherType weather,
                                                const std::string& trackId)
{
    // The course request answers with the track alone, so player and weather are kept in fields
    // until OnReplayTrackDataCallback needs them.
    mSelectedReplayPlayerId = playerId;
    mWeather = weather;
    if (auto* tracks = ControllerManager::GetController<ITracksController>())
    {
        tracks->GetTrackData(trackId, [this](std::shared_ptr<TrackData> trackData, const std::string& message)
                             { OnReplayTrackDataCallback(trackData, message); });
    }
}

// Second half of the replay path. It repeats the area and version checks because the course comes
// from the scoreboard and has not passed through EventClick or GotoRace.
void ChallengeDetails::OnReplayTrackDataCallback(const std::shared_ptr<TrackData>& trackData,
                                                 const std::string& message)
{
    if (trackData == nullptr)
    {
        QueueMessage(message);
        return;
    }
    // An unknown area counts as unreleased and stops here. Development builds get no exception,
    // unlike in EventClick.
    if (!IsAreaReleased(trackData->AreaId))
    {
        QueueMessage(TranslationDB::Get("This skiing area is not released yet."));
        return;
    }
    const AreaData* area = Area(trackData->AreaId);
    if (area != nullptr && area->Version < trackData->Version)
    {
        QueueMessage(TranslationDB::Get("This track needs a newer version of the game, please update!"));
        return;
    }
    RaceMenuStartParameters parameters;
    parameters.AreaId = trackData->AreaId;
    parameters.TrackData = trackData;
    parameters.ChallengeId = mChallengeData != nullptr ? mChallengeData->Id : std::string();
    // This id sets a replay apart from the starts made in GotoRace, which leave it unset. The
    // replay keeps the competition id but runs with no flags, the current season and run 0.
    parameters.ReplayPlayerId = mSelectedReplayPlayerId;
    parameters.Weather = mWeather;
    parameters.ChallengeFlags = ChallengeFlags::None;
    parameters.Season = CurrentSeason();
    parameters.Run = 0;
    if (IMenuHost* host = IMenuHost::Instance())
    {
        host->TransitionTo(parameters);
    }
}

void ChallengeDetails::RemapReferences(const engine::CloneContext& context)
{
    // The loop works on the addresses of the fields so that each pointer is replaced in place. A
    // new scene reference has to be added to this method, or a cloned page would go on pointing at
    // the original's object.
    for (auto* field : {&EntryElementTemplate, &CombiElementTemplate, &ChallengeGroupTemplate, &JoinButtonObj,
                        &DescriptionTemplate, &RewardsTemplate, &RankingInfoTemplate, &DevButton, &RewardsButton})
    {
        context.Remap(*field);
    }
    context.Remap(RaceListRoot);
    context.Remap(RightPanelRoot);
    context.Remap(NameText);
    context.Remap(InfoText);
    context.Remap(ButtonRequest);
    context.Remap(ButtonOverallScores);
    context.Remap(ButtonBack);
}

} // namespace korveld::menu
