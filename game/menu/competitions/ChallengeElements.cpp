/*
 * Fills the widgets of a competition page: event rows, the ranking and description panels, and
 * reward lines. Data comes in through SetData, Set or Setup and goes straight to texts, pictures
 * and colours; little is kept besides an event row's id and callback. A click on an event row runs
 * OnElementClick, which hands that id to the callback. RemapReferences passes the widget pointers
 * to the clone context, so rows made from a template can work on their own widgets.
 */
#include "game/menu/competitions/ChallengeElements.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/competitions/ChallengeTexts.h"
#include "game/menu/competitions/CornerGradient.h"

namespace korveld::menu
{

namespace
{
// An empty name switches the image off and leaves its last sprite in place; a null image is
// skipped.
void ShowPicture(engine::Image* image, const std::string& sprite)
{
    if (image == nullptr)
    {
        return;
    }
    image->SetEnabled(!sprite.empty());
    if (!sprite.empty())
    {
        image->SetSpritePath(sprite);
    }
}
} // namespace

// May be called again on the same row: texts, colours, id and callback are overwritten, while the
// click is bound only once. The gradient steps depend on their order: state colour first, then the
// highlight, then the copy to the second corner.
void ChallengeEntryElement::SetData(int raceId, const std::string& startDateText, const std::string& endDateText,
                                    WeatherType weather, const std::string& areaName,
                                    const std::vector<EventRaceEntry>& entries, bool weatherHidden,
                                    ChallengeState state, bool highlight, int rank, int score,
                                    const engine::Color& areaColor, std::function<void(int)> callback)
{
    SetText(DateText, startDateText + " - " + endDateText);
    SetText(StateText, ChallengeTexts::StateName(state));
    SetText(TrackAreaText, areaName);
    if (TrackAreaText != nullptr)
    {
        TrackAreaText->SetColor(areaColor);
    }
    // Hiding only counts while the event is upcoming. Once it is active the real weather shows,
    // even if weatherHidden is still true.
    if (state == ChallengeState::Upcoming && weatherHidden)
    {
        ShowPicture(WeatherBackgroundImage, SpriteHidden);
        if (Gradient != nullptr)
        {
            Gradient->BottomRight = ColorFuture;
        }
    }
    else
    {
        // Weather other than Ice or Snow gets the sun picture.
        ShowPicture(WeatherBackgroundImage, weather == WeatherType::Ice    ? SpriteIce
                                            : weather == WeatherType::Snow ? SpriteSnow
                                                                           : SpriteSun);
        if (Gradient != nullptr)
        {
            // A closed event keeps the template's colour.
            if (state == ChallengeState::Upcoming)
            {
                Gradient->BottomRight = ColorFuture;
            }
            else if (state == ChallengeState::Active)
            {
                Gradient->BottomRight = ColorActive;
            }
            else if (state == ChallengeState::Finished)
            {
                Gradient->BottomRight = ColorFinished;
            }
        }
    }
    // Comes after the state colours so that the highlight wins over whichever of them was chosen.
    if (highlight && Gradient != nullptr)
    {
        Gradient->BottomRight = ColorUpNext;
    }
    if (Gradient != nullptr)
    {
        // Copied only after the final colour is known, so both right corners match when Apply
        // runs.
        Gradient->TopRight = Gradient->BottomRight;
        Gradient->Apply();
    }
    // A rank of 0 or less blanks both texts, whatever the score. With rank 3, a score of 0 still
    // prints "0" and the points label, while -1 leaves only the rank.
    if (rank <= 0)
    {
        SetText(RankText, "");
        SetText(ScoreText, "");
    }
    else
    {
        SetText(RankText, TranslationDB::Get("Rank") + ": " + std::to_string(rank));
        SetText(ScoreText, score >= 0 ? std::to_string(score) + " " + TranslationDB::Get("Points") : std::string());
    }
    mRaceId = raceId;
    mClickCallback = std::move(callback);
    // The handler reads mRaceId and mClickCallback at click time, so a later SetData takes effect
    // without binding again.
    if (!mBound)
    {
        mBound = true;
        BindClick(RowButton, [this] { OnElementClick(); });
    }

    // Leaving here comes after the click setup, so a row without entries can still be clicked; its
    // course texts and race pictures stay as they were.
    if (entries.empty())
    {
        return;
    }
    SetText(TrackNameText, entries[0].TrackName);
    ShowPicture(RaceTypeImage, GetRaceTypeSprite(entries[0].RaceType));
    // Needs both the second entry and the widgets of a two-race row; entries after the second are
    // not shown. Slalom with Slalom reads "Two Runs", Slalom with SuperG reads "Combination".
    if (entries.size() >= 2 && TrackName2Text != nullptr && RaceType2Image != nullptr)
    {
        SetText(TrackName2Text, entries[1].TrackName);
        ShowPicture(RaceType2Image, GetRaceTypeSprite(entries[1].RaceType));
        SetText(CombiText, TranslationDB::Get(entries[0].RaceType == entries[1].RaceType ? "Two Runs" : "Combination"));
    }
}

std::string ChallengeEntryElement::GetRaceTypeSprite(TrackRaceType raceType) const
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return SpriteDownhill;
    case TrackRaceType::SuperG:
        return SpriteSuperG;
    case TrackRaceType::Slalom:
        return SpriteSlalom;
    // The empty name makes ShowPicture switch the race picture off.
    default:
        return {};
    }
}

void ChallengeEntryElement::OnElementClick()
{
    if (mClickCallback)
    {
        mClickCallback(mRaceId);
    }
}

void ChallengeEntryElement::RemapReferences(const engine::CloneContext& context)
{
    // The list holds addresses of the members, so Remap works on the fields themselves and not on
    // copies. Images need a second loop because one braced list can hold only one pointer type.
    for (auto* field : {&TrackNameText, &TrackAreaText, &DateText, &StateText, &RankText, &ScoreText,
                        &TrackName2Text, &CombiText})
    {
        context.Remap(*field);
    }
    for (auto* field : {&WeatherBackgroundImage, &RaceTypeImage, &RaceType2Image})
    {
        context.Remap(*field);
    }
    context.Remap(RowButton);
    context.Remap(Gradient);
}

void ChallengeGroupElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(GroupName);
    context.Remap(ListRoot);
}

void PanelDescriptionElement::SetText(const std::string& text)
{
    // The menu:: prefix is needed: inside this class a plain SetText finds the member, which takes
    // one argument and hides the free function.
    menu::SetText(Text, text);
}

void PanelDescriptionElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Text);
}

// Rank 3 of 40 with score 1200 gives "3 / 40" and "1200". A negative score blanks only the score;
// the rank still shows.
void PanelRankingElement::Set(int rank, int playercount, int score)
{
    const bool ranked = rank > 0 && playercount > 0;
    SetText(TextRank, ranked ? std::to_string(rank) + " / " + std::to_string(playercount) : std::string("-"));
    SetText(TextScore, ranked && score >= 0 ? std::to_string(score) : std::string());
}

void PanelRankingElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextRank);
    context.Remap(TextScore);
}

void RewardElement::Setup(const std::string& condition, const std::string& itemName, int itemCount,
                          engine::Sprite* itemImage)
{
    SetText(TextCondition, condition);
    // A count of 3 puts "3x " before the name; 1 or less shows the name alone.
    SetText(TextItemName, itemCount >= 2 ? std::to_string(itemCount) + "x " + itemName : itemName);
    // Without a sprite the row keeps the picture it already has.
    if (ImageItem != nullptr && itemImage != nullptr)
    {
        ImageItem->SetSprite(itemImage);
    }
    // A competition's reward is only handed out when it ends: no done mark.
    SetObjectActive(ImageCheckmark, false);
}

void RewardElement::Setup(const std::string& condition, const std::string& itemName, int itemCount,
                          engine::Sprite* itemImage, bool isDone)
{
    // Must run first, because the shorter Setup hides the checkmark; called afterwards it would
    // undo the mark set below.
    Setup(condition, itemName, itemCount, itemImage);
    if (TextItemName != nullptr)
    {
        TextItemName->SetColor(isDone ? ColorDone : ColorPending);
    }
    SetObjectActive(ImageCheckmark, isDone);
}

void RewardElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextCondition);
    context.Remap(TextItemName);
    context.Remap(ImageItem);
    context.Remap(ImageCheckmark);
}

void PanelRewardsElement::Clear()
{
    if (ListRoot != nullptr)
    {
        ClearChildren(*ListRoot);
    }
}

// Appends one row and leaves the done mark hidden; the returned element lets the caller change the
// row further. The result is null without a list root or template, and also when the new row has
// no RewardElement, in which case the row stays in the list unfilled.
RewardElement* PanelRewardsElement::AddReward(const std::string& condition, const std::string& itemName,
                                              int itemCount, engine::Sprite* icon)
{
    if (ListRoot == nullptr || RewardsElementTemplate == nullptr)
    {
        return nullptr;
    }
    engine::GameObject* row = InstantiateFromTemplate(*RewardsElementTemplate, *ListRoot);
    // Switched on explicitly, so the template itself may stay inactive.
    row->SetActive(true);
    auto* element = row->GetComponent<RewardElement>();
    if (element != nullptr)
    {
        element->Setup(condition, itemName, itemCount, icon);
    }
    return element;
}

void PanelRewardsElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ListRoot);
    context.Remap(RewardsElementTemplate);
}

} // namespace korveld::menu
