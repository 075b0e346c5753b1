#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventHandlers.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld
{
class TrackList;
class UiTransitionBase;
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// One row of a course list (the course browser and the course picker): a course with its creator, rating, race
/// count and bookmark star, or a free-ride start position with its discipline icons, or the loading state while
/// the course's data has not arrived. The list owner creates rows from a template, fills them and asks for the
/// data of the visible ones (RowsToRequest).
class TrackListElement : public engine::Component,
                         public engine::IPointerEnterHandler,
                         public engine::IPointerExitHandler
{
public:
    using SelectCallback = std::function<void(int)>;
    using BookmarkCallback = std::function<void(int, bool)>;

    KV_COMPONENT_CLONE(TrackListElement)
    std::string TypeName() const override { return "TrackListElement"; }

    engine::Text* TrackName = nullptr;
    engine::Text* Creator = nullptr;
    engine::Text* Popularity = nullptr;
    engine::Image* Favourite = nullptr;
    engine::Button* FavouriteButton = nullptr;
    /// Sprite paths of the star.
    std::string IconFavorite = "ui/icons/star";
    std::string IconNotFavorite = "ui/icons/star";
    engine::Color StarOnColor{1.0f, 0.78f, 0.2f, 1.0f};
    engine::Color StarOffColor{0.6f, 0.64f, 0.7f, 0.6f};
    engine::Slider* RatingSlider = nullptr;
    engine::GameObject* NoRatingsObj = nullptr;
    engine::GameObject* RaceCountImage = nullptr;
    engine::GameObject* ImageDownhillActive = nullptr;
    engine::GameObject* ImageDownhillInactive = nullptr;
    engine::GameObject* ImageSuperGActive = nullptr;
    engine::GameObject* ImageSuperGInactive = nullptr;
    engine::GameObject* ImageSlalomActive = nullptr;
    engine::GameObject* ImageSlalomInactive = nullptr;
    engine::Button* ElementButton = nullptr;
    engine::Image* SelectionImage = nullptr;
    /// The background's two ends.
    engine::Image* GradientLeft = nullptr;
    engine::Image* GradientRight = nullptr;
    engine::Color ColorUnselectedLeft{0.16f, 0.19f, 0.25f, 1.0f};
    engine::Color ColorUnselectedRight{0.12f, 0.14f, 0.19f, 1.0f};
    engine::Color ColorSelectedLeft{0.16f, 0.45f, 0.85f, 1.0f};
    engine::Color ColorSelectedRight{0.1f, 0.3f, 0.6f, 1.0f};
    engine::Color ColorInactive{0.3f, 0.3f, 0.32f, 1.0f};
    std::vector<UiTransitionBase*> Transitions;
    std::vector<UiTransitionBase*> PublishedTransitions;
    std::vector<UiTransitionBase*> UnpublishedTransitions;

    /// The row's course data has been asked for.
    bool Requested = false;
    /// The row shows the loading state.
    bool IsLoading = false;

    void Awake() override;

    void SetLoading();
    /// A course row.
    void SetData(const std::string& name, const std::string& creator, float rating, const std::string& popstatus,
                 bool bookmarked, bool published, bool inactive, int listIdx, float delay, SelectCallback select,
                 BookmarkCallback bookmark);
    /// A free-ride start-position row.
    void SetData(const std::string& name, int listIdx, bool dh, bool sg, bool sl, float delay, SelectCallback select);
    void Select(bool select);
    void UpdateColors();
    void Hover(bool hover);
    void OnClick();
    void OnBookmarkClick();
    /// At least one corner of the row's rectangle lies on the screen; false before the row was first filled.
    bool IsVisible() const;

    int ListIndex() const { return mListIndex; }
    bool IsBookmarked() const { return mIsBookmarked; }
    bool IsInactive() const { return mIsInactive; }
    bool IsSelected() const { return mIsSelected; }

    void OnPointerEnter(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;
    void RemapReferences(const engine::CloneContext& context) override;

    /// The visible-row rule: up to TRACKS_PER_REQUEST indexes, in list order, of visible rows whose list entry has
    /// no data and that were not asked for yet; their rows are marked requested.
    static std::vector<int> RowsToRequest(const std::vector<TrackListElement*>& rows, TrackList& list);
    /// One row per list entry: surplus rows destroyed from the end, missing ones made from `rowTemplate` under
    /// `container` in the loading state; every row is then a child of `container`, in order.
    static void ResizeRows(std::vector<TrackListElement*>& rows, int count, const engine::GameObject& rowTemplate,
                           engine::RectTransform& container);
    /// Destroys every row, the last first.
    static void DestroyRows(std::vector<TrackListElement*>& rows);

private:
    void ShowStar();
    void ApplyColors(bool selected);
    void PlayTransitions(const std::vector<UiTransitionBase*>& transitions, float delay);

    SelectCallback mSelectCallback;
    BookmarkCallback mBookmarkCallback;
    int mListIndex = -1;
    bool mIsBookmarked = false;
    bool mIsInactive = false;
    bool mIsSelected = false;
    engine::RectTransform* mRectTransform = nullptr;
};

} // namespace korveld::menu
