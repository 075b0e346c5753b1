/*
 * Shows one row of a course list and manages the rows as a group. ResizeRows creates rows in the
 * loading state, RowsToRequest picks the visible ones whose data is still to be fetched, and
 * SetData then fills them and plays their entry transitions. The button listeners stay attached
 * for the row's life; what a click does depends on the list index and callbacks stored by the
 * latest SetData or SetLoading. Colours depend on the inactive flag, so it has to be set before
 * they are applied.
 */
#include "game/menu/courses/TrackListElement.h"

#include "engine/render/Screen.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/core/UiTransitionBase.h"
#include "game/menu/courses/CourseTexts.h"
#include "game/menu/courses/ScreenControls.h"
#include "game/model/TrackList.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{
void Show(engine::GameObject* object, bool show)
{
    if (object != nullptr)
    {
        object->SetActive(show);
    }
}
// Looks the manager up per click, so a row works without sound when there is none.
void Click()
{
    if (MenuManager* manager = MenuManager::Find())
    {
        manager->PlayClick();
    }
}
} // namespace

// The listeners go through OnClick and OnBookmarkClick instead of binding a callback directly, so
// SetData can swap the callbacks on a reused row without touching the buttons.
void TrackListElement::Awake()
{
    if (ElementButton != nullptr)
    {
        ElementButton->OnClick().AddListener([this] { OnClick(); });
    }
    if (FavouriteButton != nullptr)
    {
        FavouriteButton->OnClick().AddListener([this] { OnBookmarkClick(); });
    }
}

// Puts the row back to waiting for data. Clearing Requested makes it eligible for RowsToRequest
// again, and setting IsLoading makes the next course SetData play the transitions.
void TrackListElement::SetLoading()
{
    // IsVisible answers false until this is set, so a row that was not yet filled or put into
    // loading is not requested.
    mRectTransform = GetGameObject()->GetComponent<engine::RectTransform>();
    SetText(TrackName, TranslationDB::Get(std::string("Loading...")));
    SetText(Creator, "");
    SetText(Popularity, "");
    if (RatingSlider != nullptr)
    {
        RatingSlider->SetValueWithoutNotify(0.0f);
    }
    mIsBookmarked = false;
    ShowStar();
    // An index of -1 blocks both click handlers, including the bookmark one, whose callback is
    // left in place.
    mListIndex = -1;
    mSelectCallback = nullptr;
    Requested = false;
    IsLoading = true;
    for (const auto* list : {&Transitions, &PublishedTransitions, &UnpublishedTransitions})
    {
        for (UiTransitionBase* transition : *list)
        {
            if (transition != nullptr)
            {
                // The parts start from their hidden end so that the later out-to-in transition has
                // something to play.
                transition->SetToOut();
            }
        }
    }
}

void TrackListElement::SetData(const std::string& name, const std::string& creator, float rating,
                               const std::string& popstatus, bool bookmarked, bool published, bool inactive,
                               int listIdx, float delay, SelectCallback select, BookmarkCallback bookmark)
{
    mRectTransform = GetGameObject()->GetComponent<engine::RectTransform>();
    SetText(TrackName, name);
    SetText(Creator, creator);
    if (RatingSlider != nullptr)
    {
        // Ratings run from 0 to 5 and the slider from 0 to 1: 4.0 gives 0.8, and anything above 5
        // stays at 1.
        RatingSlider->SetValueWithoutNotify(std::clamp(rating / 5.0f, 0.0f, 1.0f));
        RatingSlider->GetGameObject()->SetActive(published && rating > 0.0f);
    }
    // Depends on the rating alone, while the slider also needs a published course; an unpublished
    // course with a rating shows neither.
    Show(NoRatingsObj, rating <= 0.0f);
    SetText(Popularity, popstatus);

    mIsBookmarked = bookmarked;
    mIsInactive = inactive;
    ShowStar();
    if (Favourite != nullptr)
    {
        Favourite->GetGameObject()->SetActive(true);
    }
    Show(RaceCountImage, true);
    // These icons belong to start-position rows and are hidden in case the row showed one before.
    for (engine::GameObject* icon : {ImageDownhillActive, ImageDownhillInactive, ImageSuperGActive,
                                     ImageSuperGInactive, ImageSlalomActive, ImageSlalomInactive})
    {
        Show(icon, false);
    }
    // Has to follow the assignment of mIsInactive, which overrides the normal colours. It also
    // drops an earlier selection.
    ApplyColors(false);
    if (ElementButton != nullptr)
    {
        ElementButton->SetInteractable(!inactive);
    }
    // Only a row coming out of loading animates. A refresh of a row that is already filled, for
    // example after other rows' data arrived, changes its contents without replaying the
    // transitions.
    if (IsLoading)
    {
        PlayTransitions(Transitions, delay);
        PlayTransitions(published ? PublishedTransitions : UnpublishedTransitions, delay);
        IsLoading = false;
    }
    mListIndex = listIdx;
    mSelectCallback = std::move(select);
    mBookmarkCallback = std::move(bookmark);
}

void TrackListElement::SetData(const std::string& name, int listIdx, bool dh, bool sg, bool sl, float delay,
                               SelectCallback select)
{
    mRectTransform = GetGameObject()->GetComponent<engine::RectTransform>();
    SetText(TrackName, name);
    SetText(Creator, "");
    SetText(Popularity, "");
    if (RatingSlider != nullptr)
    {
        RatingSlider->GetGameObject()->SetActive(false);
    }
    Show(NoRatingsObj, false);
    if (Favourite != nullptr)
    {
        Favourite->GetGameObject()->SetActive(false);
    }
    Show(RaceCountImage, false);
    mListIndex = listIdx;
    mSelectCallback = std::move(select);
    // A start position has no bookmark; the star is hidden above and OnBookmarkClick does nothing
    // without a callback.
    mBookmarkCallback = nullptr;
    mIsInactive = false;
    if (ElementButton != nullptr)
    {
        ElementButton->SetInteractable(true);
    }
    GetGameObject()->SetActive(true);
    // Exactly one icon of each pair is shown: with dh true and sg false, the active downhill and
    // the inactive super-G icon appear.
    Show(ImageDownhillActive, dh);
    Show(ImageDownhillInactive, !dh);
    Show(ImageSuperGActive, sg);
    Show(ImageSuperGInactive, !sg);
    Show(ImageSlalomActive, sl);
    Show(ImageSlalomInactive, !sl);
    ApplyColors(false);
    PlayTransitions(Transitions, delay);
    PlayTransitions(PublishedTransitions, delay);
}

// Selecting also moves the button's own selection here; deselecting changes just the colours and
// mIsSelected.
void TrackListElement::Select(bool select)
{
    if (select && ElementButton != nullptr)
    {
        ElementButton->Select();
    }
    ApplyColors(select);
}

// Paints the row as unselected, which resets mIsSelected too.
void TrackListElement::UpdateColors()
{
    ApplyColors(false);
}

void TrackListElement::ApplyColors(bool selected)
{
    mIsSelected = selected;
    // Inactive wins over selected, so an inactive row keeps its grey even when Select(true) is
    // called.
    const engine::Color left = mIsInactive ? ColorInactive : selected ? ColorSelectedLeft : ColorUnselectedLeft;
    const engine::Color right = mIsInactive ? ColorInactive : selected ? ColorSelectedRight : ColorUnselectedRight;
    if (GradientLeft != nullptr)
    {
        GradientLeft->SetColor(left);
    }
    if (GradientRight != nullptr)
    {
        GradientRight->SetColor(right);
    }
}

void TrackListElement::Hover(bool hover)
{
    if (SelectionImage == nullptr || ElementButton == nullptr)
    {
        return;
    }
    const auto& colors = ElementButton->GetColors();
    // The tint comes from the button's own colour set; an inactive row keeps the normal colour
    // under the pointer.
    SelectionImage->SetColor(hover && !mIsInactive ? colors.highlightedColor : colors.normalColor);
}

void TrackListElement::OnClick()
{
    if (mSelectCallback && mListIndex >= 0)
    {
        Click();
        mSelectCallback(mListIndex);
    }
}

void TrackListElement::OnBookmarkClick()
{
    if (mBookmarkCallback && mListIndex >= 0)
    {
        // The star flips at once, without waiting for an answer, and the callback receives the new
        // state: a row at index 4 without a bookmark reports (4, true).
        mIsBookmarked = !mIsBookmarked;
        ShowStar();
        Click();
        mBookmarkCallback(mListIndex, mIsBookmarked);
    }
}

bool TrackListElement::IsVisible() const
{
    if (mRectTransform == nullptr || !GetGameObject()->IsActiveInHierarchy())
    {
        return false;
    }
    const auto& screen = engine::Screen::Get();
    const auto width = static_cast<float>(screen.GetWidth());
    const auto height = static_cast<float>(screen.GetHeight());
    // Corners are compared with the screen's size in pixels, edges included. One corner inside is
    // enough, so a row that is partly scrolled in already counts as visible.
    for (const engine::Vector3& corner : mRectTransform->GetWorldCorners())
    {
        if (corner.x >= 0.0f && corner.x <= width && corner.y >= 0.0f && corner.y <= height)
        {
            return true;
        }
    }
    return false;
}

void TrackListElement::OnPointerEnter(engine::PointerEventData&)
{
    Hover(true);
}

void TrackListElement::OnPointerExit(engine::PointerEventData&)
{
    Hover(false);
}

void TrackListElement::ShowStar()
{
    if (Favourite != nullptr)
    {
        Favourite->SetSpritePath(mIsBookmarked ? IconFavorite : IconNotFavorite);
        Favourite->SetColor(mIsBookmarked ? StarOnColor : StarOffColor);
    }
}

void TrackListElement::PlayTransitions(const std::vector<UiTransitionBase*>& transitions, float delay)
{
    for (UiTransitionBase* transition : transitions)
    {
        if (transition != nullptr)
        {
            transition->Delay = delay;
            transition->TransitionOutToIn(nullptr);
        }
    }
}

// Meant to be called repeatedly. With five visible rows lacking data, the first call returns 0, 1,
// 2 and the next 3, 4; after that the result is empty until SetLoading clears a mark or new rows
// appear.
std::vector<int> TrackListElement::RowsToRequest(const std::vector<TrackListElement*>& rows, TrackList& list)
{
    std::vector<int> indexes;
    // Rows and list may differ in length for a while, so only indexes valid in both are looked at.
    const int count = std::min(list.Count(), static_cast<int>(rows.size()));
    for (int i = 0; i < count && static_cast<int>(indexes.size()) < CourseTexts::TRACKS_PER_REQUEST; ++i)
    {
        TrackListElement* row = rows[static_cast<std::size_t>(i)];
        const TrackList::Entry* entry = list.Get(i);
        if (row != nullptr && entry != nullptr && entry->TrackData == nullptr && !row->Requested && row->IsVisible())
        {
            // Marked before the request goes out, otherwise the next call would ask for the same
            // row again.
            row->Requested = true;
            indexes.push_back(i);
        }
    }
    return indexes;
}

void TrackListElement::ResizeRows(std::vector<TrackListElement*>& rows, int count,
                                  const engine::GameObject& rowTemplate, engine::RectTransform& container)
{
    // Going from 5 rows to 3 destroys index 4, then 3; the remaining rows keep their index and
    // contents.
    while (static_cast<int>(rows.size()) > count)
    {
        TrackListElement* row = rows.back();
        rows.pop_back();
        if (row != nullptr)
        {
            engine::Destroy(row->GetGameObject());
        }
    }
    while (static_cast<int>(rows.size()) < count)
    {
        engine::GameObject* object = InstantiateFromTemplate(rowTemplate, container);
        object->SetActive(true);
        auto* row = object->GetComponent<TrackListElement>();
        // Without the component every further copy would fail the same way, so the copy is
        // destroyed and the work stops with the rows made so far.
        if (row == nullptr)
        {
            engine::Log::Error("the course row template has no TrackListElement");
            engine::Destroy(object);
            return;
        }
        // Gives the new row its rectangle and the loading flag, which the visibility check and the
        // first transitions rely on.
        row->SetLoading();
        rows.push_back(row);
    }
    for (TrackListElement* row : rows)
    {
        row->GetGameObject()->GetTransform()->SetParent(container.GetTransform(), false);
    }
}

void TrackListElement::DestroyRows(std::vector<TrackListElement*>& rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        if (*it != nullptr)
        {
            engine::Destroy((*it)->GetGameObject());
        }
    }
    // The pointers refer to destroyed rows by now and must not stay in the list.
    rows.clear();
}

// After cloning, the copied pointers still refer to the template's objects; each is redirected to
// its counterpart in the clone. A new scene reference has to be added here, or the clone would
// write to the template's object.
void TrackListElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TrackName);
    context.Remap(Creator);
    context.Remap(Popularity);
    context.Remap(Favourite);
    context.Remap(FavouriteButton);
    context.Remap(RatingSlider);
    context.Remap(NoRatingsObj);
    context.Remap(RaceCountImage);
    context.Remap(ImageDownhillActive);
    context.Remap(ImageDownhillInactive);
    context.Remap(ImageSuperGActive);
    context.Remap(ImageSuperGInactive);
    context.Remap(ImageSlalomActive);
    context.Remap(ImageSlalomInactive);
    context.Remap(ElementButton);
    context.Remap(SelectionImage);
    context.Remap(GradientLeft);
    context.Remap(GradientRight);
    for (auto* list : {&Transitions, &PublishedTransitions, &UnpublishedTransitions})
    {
        // Taken by reference so that the pointer inside the vector itself is replaced.
        for (UiTransitionBase*& transition : *list)
        {
            context.Remap(transition);
        }
    }
}

} // namespace korveld::menu
