/*
 * Fills and switches the panels shown after a race: the result line with its levels or ranking,
 * the split times of a trial run, and the star rating with the replay and restart buttons. The
 * panels don't call each other, except that the rate-and-replay panel reaches into its rating
 * element's buttons. References to scene objects may mostly be null, and the code then skips that
 * part of the display. Lists are emptied when their panel is hidden, so they have to be filled
 * again for the next showing.
 */
#include "game/menu/race/FinishPanels.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/menu/race/RaceTexts.h"
#include "game/menu/race/ScoreboardElement.h"
#include "game/model/ChallengeData.h"
#include "game/model/ChallengeEvent.h"

namespace korveld
{

namespace
{
// Lets the panels switch objects that a scene leaves unbound without a check at each call.
void Show(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

void Write(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}
} // namespace

// The colour is set on every call, so a reused panel never keeps the one from the previous result.
// A positive difference means slower and gives red; zero or a lead is up to the caller's flag.
void FinishResultLine::SetTopPanel(const std::string& title, const std::string& time, const std::string& diff,
                                   bool timePositive)
{
    Write(TextTitle, title);
    Write(TextTime, time);
    Write(TextDiff, diff);
    if (TextDiff != nullptr)
    {
        TextDiff->SetColor(timePositive ? engine::Color::Red() : engine::Color::Green());
    }
}

// ---- FinishPanelChallenge ----

void FinishPanelChallenge::SetActive(bool active) { GetGameObject()->SetActive(active); }
bool FinishPanelChallenge::IsActive() const { return GetGameObject()->IsActiveSelf(); }

void FinishPanelChallenge::SetupLevels(const ChallengeData& challenge, const std::string& trackId)
{
    // The event carries both the time limits and the level the player has reached, so one lookup
    // serves the whole panel.
    const ChallengeEvent* event = challenge.GetEventByTrackId(trackId);
    if (event == nullptr)
    {
        return;
    }
    const int levels = event->MaxLevel();
    SetLevelCount(levels);
    const int reached = event->PlayerLevel();
    // Levels count from 1. With three levels and a reached level of 2, levels 1 and 2 get their
    // checkmark and level 3 does not.
    for (int n = 1; n <= levels; ++n)
    {
        std::string description;
        // Only levels 2 and 3 have a time limit; level 1 passes an empty description, which
        // SetLevel ignores.
        if (n == 2 || n == 3)
        {
            const std::int32_t limit = n == 2 ? event->Level2MinTime : event->Level3MinTime;
            description = TranslationDB::Get("Be faster than {0}");
            // The placeholder is searched for in the translated text, since its position can
            // differ by language. A translation without it is shown as it stands, without the
            // time. The 3 in the replace below is the length of "{0}".
            const std::size_t at = description.find("{0}");
            if (at != std::string::npos)
            {
                description.replace(at, 3, racetext::TimeText(limit));
            }
        }
        SetLevel(n, description, reached >= n);
    }
}

void FinishPanelChallenge::SetLevelCount(int levels)
{
    // Each group is set both ways, so going from three levels to two also hides the third group.
    Show(Level1Objects, levels >= 1);
    Show(Level2Objects, levels >= 2);
    Show(Level3Objects, levels >= 3);
}

void FinishPanelChallenge::SetLevel(int level, const std::string& description, bool isDone)
{
    switch (level)
    {
    case 1: Show(Level1Checkmark, isDone); break;
    case 2:
        Write(Level2Description, description);
        Show(Level2Checkmark, isDone);
        break;
    case 3:
        Write(Level3Description, description);
        Show(Level3Checkmark, isDone);
        break;
    // Level numbers outside 1 to 3 have no objects on the panel and are ignored.
    default: break;
    }
}

void FinishPanelChallenge::RemapReferences(const engine::CloneContext& context)
{
    // The first three texts come from FinishResultLine, which is not a component and has no
    // remapping of its own, so each panel deriving from it remaps them here.
    context.Remap(TextTitle);
    context.Remap(TextTime);
    context.Remap(TextDiff);
    context.Remap(Level1Objects);
    context.Remap(Level2Objects);
    context.Remap(Level3Objects);
    context.Remap(Level1Checkmark);
    context.Remap(Level2Checkmark);
    context.Remap(Level3Checkmark);
    context.Remap(Level2Description);
    context.Remap(Level3Description);
}

// ---- FinishPanelPublished ----

void FinishPanelPublished::SetActive(bool active)
{
    if (!active && Scoreboard != nullptr)
    {
        Scoreboard->Clear();
    }
    GetGameObject()->SetActive(active);
}

bool FinishPanelPublished::IsActive() const { return GetGameObject()->IsActiveSelf(); }

void FinishPanelPublished::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextTitle);
    context.Remap(TextTime);
    context.Remap(TextDiff);
    context.Remap(Scoreboard);
}

// ---- SplitListElement / FinishPanelUnpublished ----

void SplitListElement::Set(const std::string& time, bool bright)
{
    Write(TimeText, time);
    if (Background != nullptr)
    {
        Background->SetColor(bright ? ColorBright : ColorDark);
    }
}

void SplitListElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TimeText);
    context.Remap(Background);
}

void FinishPanelUnpublished::SetupSplittimes(const std::vector<double>& splitTimes)
{
    // Old rows go first, even when the missing references below end the call, so repeated calls
    // replace the list instead of extending it.
    Clear();
    if (ContentRoot == nullptr || ListElement == nullptr)
    {
        return;
    }
    // Writing the bound as i + 1 keeps an empty vector from wrapping size() - 1 around to a huge
    // number. For {12.5, -1, 40.0, -1} the rows are 12.5 and 40.0; the last entry is never looked
    // at.
    for (std::size_t i = 0; i + 1 < splitTimes.size(); ++i)
    {
        if (splitTimes[i] < 0.0)
        {
            // A checkpoint the run did not pass has no time to list.
            continue;
        }
        engine::GameObject* object = InstantiateFromTemplate(*ListElement->GetGameObject(), *ContentRoot);
        auto* row = object != nullptr ? object->GetComponent<SplitListElement>() : nullptr;
        if (row != nullptr)
        {
            // The shade follows the number of rows already added, not i, so a skipped checkpoint
            // does not break the alternation. In the example above, 12.5 is bright and 40.0 dark.
            row->Set(racetext::TimeTextSeconds(splitTimes[i]), mRows.size() % 2 == 0);
            mRows.push_back(row);
        }
    }
}

void FinishPanelUnpublished::Clear()
{
    // The rows are plain pointers to objects under ContentRoot, so the list is dropped together
    // with those objects.
    mRows.clear();
    if (ContentRoot != nullptr)
    {
        ClearChildren(*ContentRoot, ListElement != nullptr ? ListElement->GetGameObject() : nullptr);
    }
}

void FinishPanelUnpublished::SetActive(bool active)
{
    if (!active)
    {
        Clear();
    }
    GetGameObject()->SetActive(active);
}

bool FinishPanelUnpublished::IsActive() const { return GetGameObject()->IsActiveSelf(); }

void FinishPanelUnpublished::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextTitle);
    context.Remap(ContentRoot);
    context.Remap(ListElement);
}

// ---- RatingElement ----

void RatingElement::Awake()
{
    for (std::size_t i = 0; i < Buttons.size(); ++i)
    {
        if (Buttons[i] != nullptr)
        {
            // The index is copied into the listener. It is the position in Buttons, so an empty
            // slot still counts and the later stars keep their score.
            const int index = static_cast<int>(i);
            Buttons[i]->OnClick().AddListener([this, index] { OnRatingButtonClick(index); });
        }
    }
}

void RatingElement::Tint(const engine::Color& color)
{
    for (engine::Button* button : Buttons)
    {
        if (button != nullptr)
        {
            // Colours the label on the button; the star itself is the button's image and is
            // handled by UpdateButtonSprites.
            if (auto* label = FirstTextIn(*button->GetGameObject()))
            {
                label->SetColor(color);
            }
        }
    }
}

void RatingElement::Setup(bool canRate, std::function<void(int)> ratingCallback)
{
    mRatingCallback = std::move(ratingCallback);
    // Starts a fresh rating: hovering previews the score again, and the stars and labels return to
    // their unrated look. An empty callback is allowed, as the click handler checks for it.
    mHasRated = false;
    for (engine::Button* button : Buttons)
    {
        if (button != nullptr)
        {
            button->GetGameObject()->SetActive(canRate);
        }
    }
    UpdateButtonSprites(0);
    Tint(ColorNormal);
}

void RatingElement::OnPointerEnter(int index)
{
    if (!mHasRated)
    {
        // Previews the score a click would give: pointing at index 2 fills the first three stars.
        UpdateButtonSprites(index + 1);
    }
}

void RatingElement::OnPointerExit(int)
{
    if (!mHasRated)
    {
        UpdateButtonSprites(0);
    }
}

void RatingElement::OnRatingButtonClick(int index)
{
    // From here on the hover handlers do nothing, so moving the pointer away leaves the chosen
    // score visible.
    mHasRated = true;
    UpdateButtonSprites(index + 1);
    Tint(ColorRated);
    if (mRatingCallback)
    {
        // Reports the score counted from 1, while the buttons are indexed from 0.
        mRatingCallback(index + 1);
    }
}

void RatingElement::UpdateButtonSprites(int score)
{
    // A star is the button's background: filled up to the score, empty beyond it.
    for (std::size_t i = 0; i < Buttons.size(); ++i)
    {
        if (Buttons[i] == nullptr)
        {
            continue;
        }
        if (auto* image = Buttons[i]->GetGameObject()->GetComponent<engine::Image>())
        {
            image->SetColor(static_cast<int>(i) < score ? ColorFilled : ColorEmpty);
        }
    }
}

void RatingElement::RemapReferences(const engine::CloneContext& context)
{
    for (engine::Button*& button : Buttons)
    {
        context.Remap(button);
    }
}

// ---- FinishPanelRateReplay ----

void FinishPanelRateReplay::SetActive(bool active) { GetGameObject()->SetActive(active); }
bool FinishPanelRateReplay::IsActive() const { return GetGameObject()->IsActiveSelf(); }

void FinishPanelRateReplay::SetPanel(bool enableRating, bool enableText, bool enableRestart, bool enableReplay)
{
    // The rating and the text are hidden entirely when disabled, whereas the two buttons below
    // stay visible and only stop reacting.
    Show(RatingRoot, enableRating);
    Show(ResultRoot, enableText);
    if (RestartButton != nullptr)
    {
        RestartButton->SetInteractable(enableRestart);
    }
    if (ReplayButton != nullptr)
    {
        ReplayButton->SetInteractable(enableReplay);
    }
}

void FinishPanelRateReplay::EnableRatingButtons(bool enable)
{
    if (Rating == nullptr)
    {
        return;
    }
    // Changes only whether the stars react; their visibility is decided by RatingElement::Setup.
    for (engine::Button* button : Rating->Buttons)
    {
        if (button != nullptr)
        {
            button->SetInteractable(enable);
        }
    }
}

void FinishPanelRateReplay::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ResultRoot);
    context.Remap(RatingRoot);
    context.Remap(Rating);
    context.Remap(ReplayButton);
    context.Remap(RestartButton);
    context.Remap(ResultText);
}

} // namespace korveld
