/*
 * Shows a ranking list page by page and fills one row object per entry. A Setup call stores what
 * to ask for, empties the list and sends the first request; answers arrive in ScoreboardCallback,
 * which copies the row template, fills the copies and moves the paging state on. Scrolling into
 * the end of the list sends the next request from the rank reached so far. A generation counter
 * ties each answer to the list it was asked for, and a waiting flag keeps scrolling from starting
 * a second request. Clicks on a row travel through the row's stored callback to the list and from
 * there to the owner.
 */
#include "game/menu/race/ScoreboardElement.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IScoreboardController.h"
#include "game/core/ControllerManager.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/race/RaceTexts.h"
#include "game/model/util/UUID.h"

namespace korveld
{

namespace
{
// An empty id and the null UUID text both count as "no competition", so callers may pass either
// for a training board.
bool IsTrainingBoard(const std::string& challengeId)
{
    return challengeId.empty() || challengeId == "00000000-0000-0000-0000-000000000000";
}
} // namespace

// ---- ScoreListElement ----

void ScoreListElement::SetData(const std::string& rank, const std::string& username, const std::string& time,
                               bool hasReplay, const std::string& playerId, bool highlight, std::int32_t timeDiff,
                               PlayerCallback buttonClick, PlayerCallback elementClick)
{
    if (Rank != nullptr)
    {
        Rank->SetText(rank);
    }
    if (UserName != nullptr)
    {
        UserName->SetText(username);
    }
    if (Time != nullptr)
    {
        Time->SetText(time);
    }
    if (TimeDiff != nullptr)
    {
        // A difference of 0 clears the text instead of printing a zero, which also wipes what a
        // reused row showed before. The colour set below then has nothing to tint.
        TimeDiff->SetText(timeDiff != 0 ? racetext::SignedDifferenceText(timeDiff) : "");
        TimeDiff->SetColor(timeDiff > 0 ? engine::Color::Red() : engine::Color::Green());
    }
    if (ReplayButton != nullptr)
    {
        // Two separate conditions: a missing callback hides the button altogether, while a row
        // without a replay keeps it visible but greyed out.
        ReplayButton->SetInteractable(hasReplay);
        ReplayButton->GetGameObject()->SetActive(static_cast<bool>(buttonClick));
    }
    if (ElementButton != nullptr)
    {
        ElementButton->SetInteractable(static_cast<bool>(elementClick));
    }
    mReplayPlayerId = playerId;
    // The callbacks are moved only now because the button states above still test the parameters;
    // a moved-from std::function has an unspecified state.
    mOnButtonClickCallback = std::move(buttonClick);
    mOnElementClickCallback = std::move(elementClick);
    mHighlighted = highlight;
    if (Background != nullptr)
    {
        Background->SetColor(highlight ? BackgroundColorHighlight : BackgroundColorNormal);
    }
    // Done last, so a row copied from an inactive template appears only once it is filled.
    GetGameObject()->SetActive(true);
}

void ScoreListElement::OnButtonClick()
{
    if (mOnButtonClickCallback)
    {
        mOnButtonClickCallback(mReplayPlayerId);
    }
}

void ScoreListElement::OnElementClick()
{
    if (mOnElementClickCallback)
    {
        mOnElementClickCallback(mReplayPlayerId);
    }
}

// Rows are made by copying a template, so each pointer has to lead to the copy's own parts. A new
// reference member must be added here too, or a row would write into the template's widgets.
void ScoreListElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Rank);
    context.Remap(UserName);
    context.Remap(Time);
    context.Remap(TimeDiff);
    context.Remap(ReplayButton);
    context.Remap(ElementButton);
    context.Remap(Background);
}

// ---- ScoreboardElement ----

void ScoreboardElement::Awake()
{
    if (ScoreScrollRect != nullptr)
    {
        ScoreScrollRect->OnValueChanged().AddListener([this](engine::Vector2) { OnScrollPositionChanged(); });
    }
}

void ScoreboardElement::Setup(const std::string& trackId, const std::string& challengeId,
                              const std::string& highlightedPlayerId, WeatherType weather, std::int32_t season,
                              EScoreboardButtonStyle showReplayButtons, std::int32_t playerTimeDifference,
                              StatusCallback updateCallback, StatusCallback replayCallback)
{
    // An empty track id selects the points display: rows then show scores instead of times and
    // offer no replay.
    mIsChallengeBoard = trackId.empty();
    mHighlightedPlayerId = highlightedPlayerId;
    mTrackId = trackId;
    mChallengeId = challengeId;
    mWeather = weather;
    mShowReplayButtons = showReplayButtons;
    mUpdateCallback = std::move(updateCallback);
    mReplayCallback = std::move(replayCallback);
    mPlayerTimeDifference = playerTimeDifference;
    // Only training boards are split by season; a competition board is requested with season 0,
    // whatever the caller passed.
    mSeason = IsTrainingBoard(challengeId) ? season : 0;
    // Resets the event of an earlier Setup, since Request picks the backend call by this value
    // alone.
    mEventId = -1;
    Clear();
    // Must follow Clear, which resets the flag. It must also precede Request, because a missing
    // controller is answered at once and that answer has to leave the flag false.
    mWaitingForRequest = true;
    Request();
}

void ScoreboardElement::Setup(const std::string& challengeId, std::int32_t eventId,
                              const std::string& highlightedPlayerId, StatusCallback updateCallback)
{
    mIsChallengeBoard = true;
    mHighlightedPlayerId = highlightedPlayerId;
    mTrackId = std::string(UUID::NULL_TEXT);
    mChallengeId = challengeId;
    // Weather, season and track only get neutral values here: the event request sends just the
    // challenge, the event and the paging values.
    mWeather = WeatherType::Sun;
    mSeason = 0;
    mEventId = eventId;
    mShowReplayButtons = EScoreboardButtonStyle::None;
    mPlayerTimeDifference = 0;
    mUpdateCallback = std::move(updateCallback);
    mReplayCallback = nullptr;
    Clear();
    mWaitingForRequest = true;
    Request();
}

void ScoreboardElement::Request()
{
    auto* controller = ControllerManager::GetController<IScoreboardController>();
    if (controller == nullptr)
    {
        // A missing controller takes the same path as a failed request, so the waiting flag is
        // released and the owner is told. This happens before Setup returns.
        ScoreboardCallback(std::nullopt, "no scoreboard controller");
        return;
    }
    // Copied by value, so the answer compares the generation at sending time with the current one.
    // For example, a request sent at 3 is ignored once Clear has raised the member to 4.
    const int generation = mGeneration;
    auto answer = [this, generation](std::optional<std::vector<RankingData>> rows, const std::string& message)
    {
        // The list may have been cleared (or destroyed with its scene) while the request ran.
        if (generation == mGeneration)
        {
            ScoreboardCallback(std::move(rows), message);
        }
    };
    // The request belongs to the list: it ends with the list's object.
    if (mEventId >= 0)
    {
        // The last rank serves as the start of the page: 0 for the first request, 50 for the
        // second, 100 for the third.
        StartTask(controller->GetEventRankings(mChallengeId, mEventId, mLastRank, SCORE_REQUEST_COUNT, answer));
        return;
    }
    StartTask(
        controller->GetRankings(mTrackId, mChallengeId, mWeather, mSeason, mLastRank, SCORE_REQUEST_COUNT, answer));
}

void ScoreboardElement::Clear()
{
    // Raised before anything else changes, so an answer still under way can neither add rows to
    // the new list nor touch its paging state.
    ++mGeneration;
    mReachedEnd = false;
    mLastRank = 0;
    mWaitingForRequest = false;
    // The rows are plain pointers to objects under the list root, so they are dropped before those
    // objects are cleared away.
    mRows.clear();
    mLastScrollPosition = 1.0f;
    if (ListRoot != nullptr)
    {
        // Later rows are copied from the template, so its object has to outlive the clearing even
        // when it sits under the same root.
        ClearChildren(*ListRoot, ScoreElementTemplate != nullptr ? ScoreElementTemplate->GetGameObject() : nullptr);
    }
}

void ScoreboardElement::OnScrollPositionChanged()
{
    if (ScoreScrollRect == nullptr || ListRoot == nullptr || mRows.empty())
    {
        return;
    }
    // Only a list longer than its view can be scrolled to its end; a short list reads as "at the end" while it
    // fills, and must not page on by itself.
    const engine::RectTransform* view = ScoreScrollRect->GetViewport() != nullptr ? ScoreScrollRect->GetViewport()
                                                                                  : ScoreScrollRect->GetRectTransform();
    if (view == nullptr || ListRoot->GetSize().y <= view->GetSize().y + 1.0f)
    {
        return;
    }
    const float position = ScoreScrollRect->GetVerticalNormalizedPosition();
    // The position runs from 1 at the top to 0 at the bottom; the small tolerance absorbs
    // rounding. Going from 0.2 to 0 asks for a page, staying at 0 does not, and the position must
    // rise above 0.001 before the end can trigger again.
    const bool atEnd = position <= 0.001f;
    // Scrolling into the end asks once; the list growing under a resting view does not.
    if (atEnd && mLastScrollPosition > 0.001f)
    {
        RequestMoreScores();
    }
    mLastScrollPosition = position;
}

void ScoreboardElement::RequestMoreScores()
{
    // Scrolling can report the end again while a page is loading; without this check the same page
    // would be requested and appended twice.
    if (mReachedEnd || mWaitingForRequest)
    {
        return;
    }
    mWaitingForRequest = true;
    Request();
}

void ScoreboardElement::ScoreboardCallback(std::optional<std::vector<RankingData>> rankingList,
                                           const std::string& message)
{
    if (!rankingList.has_value())
    {
        // Released before the callback runs, so the owner may start a new request from inside it.
        // The last rank is unchanged, so a retry asks for the same page.
        mWaitingForRequest = false;
        if (mUpdateCallback)
        {
            mUpdateCallback(false, message);
        }
        return;
    }
    // A page shorter than requested marks the end. With 120 entries the pages hold 50, 50 and 20,
    // and the rank stops at 100. With exactly 100, a third, empty page is needed to find the end.
    if (static_cast<std::int32_t>(rankingList->size()) < SCORE_REQUEST_COUNT)
    {
        mReachedEnd = true;
    }
    else
    {
        mLastRank += SCORE_REQUEST_COUNT;
    }
    for (const RankingData& entry : *rankingList)
    {
        // Without a root or template no rows can be built, but the paging state and the success
        // callback still go ahead.
        if (ListRoot == nullptr || ScoreElementTemplate == nullptr)
        {
            break;
        }
        engine::GameObject* object = InstantiateFromTemplate(*ScoreElementTemplate->GetGameObject(), *ListRoot);
        auto* row = object != nullptr ? object->GetComponent<ScoreListElement>() : nullptr;
        if (row == nullptr)
        {
            continue;
        }
        const bool highlight = entry.PlayerId == mHighlightedPlayerId;
        // Only the own row can carry a difference, and only the style without replay buttons
        // passes it on; the replay styles pass 0.
        const std::int32_t timeDiff = highlight ? mPlayerTimeDifference : 0;
        // Ranks count from zero in the data and from one on screen, so rank 0 is shown as "1".
        const std::string rank = std::to_string(entry.Rank + 1);
        auto replay = [this](const std::string& playerId) { OnReplayClick(playerId); };
        if (mIsChallengeBoard)
        {
            row->SetData(rank, entry.PlayerName, std::to_string(entry.ScoreFixed), false, entry.PlayerId, highlight, 0,
                         nullptr, nullptr);
        }
        else
        {
            const std::string time = racetext::TimeText(entry.TimeMsec);
            // The style decides which callback slot gets the replay handler: the small button, the
            // whole row or neither. SetData hides or disables whatever is left without one.
            switch (mShowReplayButtons)
            {
            case EScoreboardButtonStyle::MovieClapper:
                row->SetData(rank, entry.PlayerName, time, true, entry.PlayerId, highlight, 0, replay, nullptr);
                break;
            case EScoreboardButtonStyle::WholeEntry:
                row->SetData(rank, entry.PlayerName, time, true, entry.PlayerId, highlight, 0, nullptr, replay);
                break;
            case EScoreboardButtonStyle::None:
                row->SetData(rank, entry.PlayerName, time, true, entry.PlayerId, highlight, timeDiff, nullptr, nullptr);
                break;
            }
        }
        mRows.push_back(row);
    }
    mWaitingForRequest = false;
    if (mUpdateCallback)
    {
        mUpdateCallback(true, "");
    }
}

void ScoreboardElement::OnReplayClick(const std::string& playerId)
{
    if (mReplayCallback)
    {
        // The status is always true here and the text carries the player id; the owner tells this
        // apart from a message by the status.
        mReplayCallback(true, playerId);
    }
}

void ScoreboardElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ListRoot);
    context.Remap(ScoreElementTemplate);
    context.Remap(ScoreScrollRect);
}

} // namespace korveld
