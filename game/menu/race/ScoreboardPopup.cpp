/*
 * Wraps one ranking list in a popup, giving it a title, a season choice and a way out to a replay.
 * Setup wires the buttons once, and Open stores the parameters, derives title and season from them
 * and starts the list. Picking another season goes through Refresh, which restarts the list with
 * the same parameters. A failed request queues its message and closes the popup, while a chosen
 * replay closes it with a result and then calls the optional start callback.
 */
#include "game/menu/race/ScoreboardPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/race/ScoreboardElement.h"

#include <algorithm>

namespace korveld
{

namespace
{
bool IsTrainingBoard(const std::string& challengeId)
{
    return challengeId.empty() || challengeId == "00000000-0000-0000-0000-000000000000";
}
} // namespace

void ScoreboardPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    // The position in this list is the season number itself: it labels the button, is offered as
    // an option and is sent with the request. Entries may therefore be appended but not reordered.
    mSeasonsList = {TranslationDB::Get("Season") + " 2019", TranslationDB::Get("Season") + " 2020"};
    if (SeasonButton != nullptr)
    {
        SeasonButton->OnClick().AddListener([this] { OnSeasonButtonClick(); });
    }
    if (CloseButton != nullptr)
    {
        CloseButton->OnClick().AddListener([this] { Cancel(); });
    }
}

void ScoreboardPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The cast yields null both for missing parameters and for a wrong type, so one test covers
    // the two cases.
    const auto* given = dynamic_cast<const Parameters*>(parameters.get());
    if (given == nullptr)
    {
        engine::Log::Error("scoreboard parameters null or wrong class");
        return;
    }
    // Copied before the pointer is moved away below; from then on the code reads the member copy,
    // not the cast pointer.
    mParameters = *given;
    Popup::Open(std::move(parameters));
    const bool eventBoard = mParameters.EventId >= 0;
    std::string title;
    // The missing challenge name is tested first, so it gives the training title even when an
    // event id is set.
    if (mParameters.ChallengeName.empty())
    {
        title = mParameters.TrackName + " " + TranslationDB::Get("Training Rankings");
    }
    else if (eventBoard)
    {
        title = mParameters.ChallengeName + " - " + mParameters.AreaName + " - " + TranslationDB::Get("Combi Rankings");
    }
    else
    {
        title = mParameters.ChallengeName + " - " + mParameters.TrackName + " - " + TranslationDB::Get("Rankings");
    }
    if (TitleText != nullptr)
    {
        TitleText->SetText(title);
    }
    const bool training = IsTrainingBoard(mParameters.ChallengeId);
    // Training boards start at the configured current season. Others use 0 and, by the visibility
    // rule below, never show the season button.
    mSeason = training ? StateService::Get().AppConfig.GetInt("CurrentSeason") : 0;
    UpdateSeasonText();
    if (SeasonButton != nullptr)
    {
        SeasonButton->GetGameObject()->SetActive(training && mParameters.AllowSeasonSwitch);
    }
    // Comes last because the list can report a failure during its own Setup, which closes the
    // popup while this call is still running.
    SetupList();
}

void ScoreboardPopup::SetupList()
{
    if (List == nullptr)
    {
        return;
    }
    const std::string ownId = StateService::Get().PlayerState.PlayerId.value_or("");
    if (mParameters.EventId >= 0)
    {
        // An event board has no update callback: its failures leave the list empty.
        List->Setup(mParameters.ChallengeId, mParameters.EventId, ownId, nullptr);
        return;
    }
    // The list keeps these callbacks, which capture the popup, until its next Setup. The 0 means
    // that no time difference is shown on the own row.
    List->Setup(
        mParameters.TrackId, mParameters.ChallengeId, ownId, mParameters.Weather, mSeason, mParameters.ButtonStyle, 0,
        [this](bool status, const std::string& message) { OnUpdateCallback(status, message); },
        [this](bool status, const std::string& id) { OnReplayCallback(status, id); });
}

void ScoreboardPopup::UpdateSeasonText()
{
    if (SeasonButtonText != nullptr && !mSeasonsList.empty())
    {
        // Guards the lookup only and leaves the season itself alone: with two entries, a
        // configured season of 5 shows the second label, but 5 is still requested.
        const int index = std::clamp(mSeason, 0, static_cast<int>(mSeasonsList.size()) - 1);
        SeasonButtonText->SetText(mSeasonsList[static_cast<std::size_t>(index)]);
    }
}

void ScoreboardPopup::OnSeasonButtonClick()
{
    StartTask(ChooseSeason());
}

engine::Task<void> ScoreboardPopup::ChooseSeason()
{
    // Execution pauses here until the option popup is finished, so the season and the list stay as
    // they are in the meantime.
    std::shared_ptr<IResult> result = co_await DisplayPopupModal(
        typeid(ConfigOptionPopup), std::make_shared<ConfigOptionPopup::Parameters>(mSeasonsList, nullptr));
    const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(result.get());
    // A null result or one of another type fails the cast, and a negative option means nothing was
    // picked; in both cases the current board stays.
    if (choice != nullptr && choice->SelectedOption >= 0)
    {
        mSeason = choice->SelectedOption;
        Refresh();
    }
}

void ScoreboardPopup::Refresh()
{
    UpdateSeasonText();
    if (List != nullptr)
    {
        List->Clear();
    }
    SetupList();
}

void ScoreboardPopup::Cancel()
{
    if (List != nullptr)
    {
        // Makes the list ignore an answer still under way, so a late failure cannot queue a
        // message after the player has left.
        List->Clear();
    }
    Close();
}

void ScoreboardPopup::OnUpdateCallback(bool status, const std::string& message)
{
    // Successful pages need no action, since the list has already added its rows by the time it
    // reports.
    if (!status)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        Close();
    }
}

void ScoreboardPopup::OnReplayCallback(bool status, const std::string& replayPlayerId)
{
    if (!status)
    {
        OnUpdateCallback(false, replayPlayerId);
        return;
    }
    // Local copies keep the values steady across Close, which may run other code before the start
    // callback is reached.
    const Parameters parameters = mParameters;
    const std::int32_t season = mSeason;
    Close(std::make_shared<Result>(replayPlayerId, parameters.ChallengeId, parameters.TrackId, parameters.Weather,
                                   season));
    // Runs after closing, so the popup is already on its way out when the replay starts. Callers
    // may use this callback, the result, or both.
    if (parameters.StartReplay)
    {
        parameters.StartReplay(replayPlayerId, parameters.ChallengeId, parameters.TrackId, parameters.Weather, season);
    }
}

void ScoreboardPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(List);
    context.Remap(TitleText);
    context.Remap(SeasonButtonText);
    context.Remap(SeasonButton);
    context.Remap(CloseButton);
}

} // namespace korveld
