/*
 * Tells the component registry how the components of the course screens exchange their fields with
 * a scene archive. An entry pairs a type name with a function that walks the public fields of that
 * type: Ref takes a pointer to a scene object, Refs a list of such pointers, and Field a value.
 * Fields of shared base classes go through PopupFields, PageFields and ChoiceFields, which the
 * entries call before naming their own. RegisterCourseScreenComponents has to run before a scene
 * containing these components is read.
 */
#include "game/menu/courses/CourseScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/UiTransitionBase.h"
#include "game/menu/courses/AreaElement.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/courses/AreaSelectionPopup.h"
#include "game/menu/courses/RaceTypePopup.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/courses/WeatherSelectionPopup.h"

namespace korveld::menu
{

using engine::SceneArchive;

namespace
{
// The archive is given exactly the fields named in these functions, so a popup's entry has to call
// this, directly or through ChoiceFields, for AllowCancel to be included.
void PopupFields(Popup& popup, SceneArchive& a)
{
    a.Field("AllowCancel", popup.AllowCancel);
}

// The counterpart of PopupFields for pages, used by the Tracks and AreaPreview entries.
void PageFields(MenuPage& page, SceneArchive& a)
{
    a.Field("AlwaysVisible", page.AlwaysVisible);
    a.Field("SceneLocation", page.SceneLocation);
    a.Field("PageId", page.PageId);
}

// Includes the popup fields already, so an entry that calls this must not call PopupFields as
// well.
void ChoiceFields(ValueChoicePopup& popup, SceneArchive& a)
{
    PopupFields(popup, a);
    // The buttons are scene objects and go through Refs, while the values are data and go through
    // Field. Nothing here checks that the two lists have the same length.
    a.Refs("Buttons", popup.Buttons);
    a.Field("Values", popup.Values);
    a.Ref("CancelButton", popup.CancelButton);
}
} // namespace

// The strings are the keys of the stored data: a member can be renamed freely as long as its
// string stays, but changing a string cuts the tie to scenes already saved. A member that is not
// listed keeps whatever its class gives it, so a new scene reference needs a line here and, if the
// component is cloned, one in its RemapReferences.
void RegisterCourseScreenComponents()
{
    auto& registry = engine::ComponentRegistry::Get();
    // This component derives its fields from no helper, so the list below is all the archive sees
    // of it.
    registry.Register<TrackListElement>(
        "TrackListElement",
        [](TrackListElement& c, SceneArchive& a)
        {
            a.Ref("TrackName", c.TrackName);
            a.Ref("Creator", c.Creator);
            a.Ref("Popularity", c.Popularity);
            a.Ref("Favourite", c.Favourite);
            a.Ref("FavouriteButton", c.FavouriteButton);
            // The favourite icons and star colours are stored with the component, so the look of
            // both states can be changed in the scene without touching code.
            a.Field("IconFavorite", c.IconFavorite);
            a.Field("IconNotFavorite", c.IconNotFavorite);
            a.Field("StarOnColor", c.StarOnColor);
            a.Field("StarOffColor", c.StarOffColor);
            a.Ref("RatingSlider", c.RatingSlider);
            a.Ref("NoRatingsObj", c.NoRatingsObj);
            a.Ref("RaceCountImage", c.RaceCountImage);
            // Each discipline has an active and an inactive image as two separate references. A
            // further discipline needs both members and both lines.
            a.Ref("ImageDownhillActive", c.ImageDownhillActive);
            a.Ref("ImageDownhillInactive", c.ImageDownhillInactive);
            a.Ref("ImageSuperGActive", c.ImageSuperGActive);
            a.Ref("ImageSuperGInactive", c.ImageSuperGInactive);
            a.Ref("ImageSlalomActive", c.ImageSlalomActive);
            a.Ref("ImageSlalomInactive", c.ImageSlalomInactive);
            a.Ref("ElementButton", c.ElementButton);
            a.Ref("SelectionImage", c.SelectionImage);
            a.Ref("GradientLeft", c.GradientLeft);
            a.Ref("GradientRight", c.GradientRight);
            // The selected and unselected looks each have a colour for the left and the right
            // gradient, with ColorInactive stored on its own.
            a.Field("ColorUnselectedLeft", c.ColorUnselectedLeft);
            a.Field("ColorUnselectedRight", c.ColorUnselectedRight);
            a.Field("ColorSelectedLeft", c.ColorSelectedLeft);
            a.Field("ColorSelectedRight", c.ColorSelectedRight);
            a.Field("ColorInactive", c.ColorInactive);
            // Lists of references, so a scene can attach as many transitions as it needs; the
            // published and unpublished sets are kept apart from the general one.
            a.Refs("Transitions", c.Transitions);
            a.Refs("PublishedTransitions", c.PublishedTransitions);
            a.Refs("UnpublishedTransitions", c.UnpublishedTransitions);
        });
    // This popup and the weather one add no stored fields to the shared choice popup, so
    // ChoiceFields is their whole entry.
    registry.Register<TrackFilterPopup>("TrackFilterPopup", [](TrackFilterPopup& c, SceneArchive& a) { ChoiceFields(c, a); });
    registry.Register<WeatherSelectionPopup>("WeatherSelectionPopup",
                                             [](WeatherSelectionPopup& c, SceneArchive& a) { ChoiceFields(c, a); });
    registry.Register<RaceTypePopup>("RaceTypePopup",
                                     [](RaceTypePopup& c, SceneArchive& a)
                                     {
                                         ChoiceFields(c, a);
                                         // Stored beside the shared button list because only this
                                         // popup has it.
                                         a.Ref("FreeOption", c.FreeOption);
                                     });
    // The tile's area id and callback are left out because AreaElement::Setup supplies them at run
    // time; until then the id is -1. Only the parts of the template's layout are stored.
    registry.Register<AreaElement>("AreaElement",
                                   [](AreaElement& c, SceneArchive& a)
                                   {
                                       a.Ref("Image", c.Image);
                                       a.Ref("AreaName", c.AreaName);
                                       a.Ref("UnlockedIcon", c.UnlockedIcon);
                                       a.Ref("UnreleasedIcon", c.UnreleasedIcon);
                                       a.Ref("CountryFlag", c.CountryFlag);
                                       a.Ref("TileButton", c.TileButton);
                                       // A colour value rather than a scene object, hence Field;
                                       // the header starts it at 0.25, 0.8, 0.35 with full alpha.
                                       a.Field("UnlockedColor", c.UnlockedColor);
                                   });
    registry.Register<AreaSelectionPopup>("AreaSelectionPopup",
                                          [](AreaSelectionPopup& c, SceneArchive& a)
                                          {
                                              // Uses the plain popup fields because this class
                                              // derives from Popup directly and has no fixed
                                              // buttons and values; its tiles are made from the
                                              // catalogue on opening.
                                              PopupFields(c, a);
                                              // The template and Content are both required: if
                                              // either is null, Open logs an error and shows no
                                              // tiles. ScrollView and CancelButton may be left
                                              // unset, as the popup checks them before use.
                                              a.Ref("AreaElementTemplate", c.AreaElementTemplate);
                                              a.Ref("Content", c.Content);
                                              a.Ref("ScrollView", c.ScrollView);
                                              a.Ref("CancelButton", c.CancelButton);
                                          });
    registry.Register<TrackSelectionPopup>("TrackSelectionPopup",
                                           [](TrackSelectionPopup& c, SceneArchive& a)
                                           {
                                               PopupFields(c, a);
                                               a.Ref("AreaText", c.AreaText);
                                               a.Ref("FilterText", c.FilterText);
                                               a.Ref("RaceTypeText", c.RaceTypeText);
                                               a.Ref("FilterImage", c.FilterImage);
                                               a.Ref("RacetypeImage", c.RacetypeImage);
                                               a.Ref("AreaButton", c.AreaButton);
                                               a.Ref("FilterButton", c.FilterButton);
                                               a.Ref("RaceTypeButton", c.RaceTypeButton);
                                               a.Ref("ConfirmButton", c.ConfirmButton);
                                               a.Ref("HelpButton", c.HelpButton);
                                               // BackButtonControl and the BackButton further down
                                               // are two members with keys of their own, so a scene
                                               // has to set each separately.
                                               a.Ref("BackButtonControl", c.BackButtonControl);
                                               a.Ref("TrackList", c.TrackList);
                                               a.Ref("TrackListElementTemplate", c.TrackListElementTemplate);
                                               a.Ref("BackButton", c.BackButton);
                                               // The sprite sets go through Field, unlike the
                                               // images above, which are objects in the scene.
                                               a.Field("RacetypeSprites", c.RacetypeSprites);
                                               a.Field("FilterSprites", c.FilterSprites);
                                           });
    registry.Register<Tracks>("Tracks",
                              [](Tracks& c, SceneArchive& a)
                              {
                                  // Tracks is a page, so the page fields come first and no popup
                                  // fields are read.
                                  PageFields(c, a);
                                  a.Ref("TrackListContent", c.TrackListContent);
                                  // The list's container, its entry template and its scroll view
                                  // are three separate references; the entries themselves are not
                                  // stored.
                                  a.Ref("TrackListEntryTemplate", c.TrackListEntryTemplate);
                                  a.Ref("TrackListScroll", c.TrackListScroll);
                                  a.Ref("Preview", c.Preview);
                                  a.Ref("PreviewImage", c.PreviewImage);
                                  a.Ref("RaceButton", c.RaceButton);
                                  a.Ref("RankingButton", c.RankingButton);
                                  a.Ref("EditButton", c.EditButton);
                                  a.Ref("PublishButton", c.PublishButton);
                                  a.Ref("BackButton", c.BackButton);
                                  a.Ref("AreaButton", c.AreaButton);
                                  a.Ref("CreateButton", c.CreateButton);
                                  a.Ref("FilterButton", c.FilterButton);
                                  a.Ref("WeatherButton", c.WeatherButton);
                                  a.Ref("PreviewButton", c.PreviewButton);
                                  // The delete button and DeleteButtonObj are distinct references
                                  // under similar keys, so a mix-up between them is easy to miss.
                                  a.Ref("DeleteButton", c.DeleteButton);
                                  a.Ref("DeleteButtonObj", c.DeleteButtonObj);
                                  // The race type buttons are single references rather than a Refs
                                  // list, so another race type means a new member and a new line.
                                  a.Ref("RtDownhillButton", c.RtDownhillButton);
                                  a.Ref("RtSuperGButton", c.RtSuperGButton);
                                  a.Ref("RtSlalomButton", c.RtSlalomButton);
                                  a.Ref("RtFreeButton", c.RtFreeButton);
                                  a.Ref("FilterText", c.FilterText);
                                  a.Ref("AreaText", c.AreaText);
                                  a.Ref("PreviewName", c.PreviewName);
                                  a.Ref("PreviewLength", c.PreviewLength);
                                  a.Ref("PreviewDrop", c.PreviewDrop);
                                  a.Ref("LoadingText", c.LoadingText);
                                  a.Ref("WeatherImage", c.WeatherImage);
                                  a.Ref("FilterImage", c.FilterImage);
                                  a.Ref("BackgroundImage", c.BackgroundImage);
                                  // The publish counter is stored as three references, the counter
                                  // and its text and image, each under its own key.
                                  a.Ref("PublishCounter", c.PublishCounter);
                                  a.Ref("PublishCounterText", c.PublishCounterText);
                                  a.Ref("PublishCounterImage", c.PublishCounterImage);
                                  a.Field("WeatherSprites", c.WeatherSprites);
                                  a.Field("FilterSprites", c.FilterSprites);
                              });
    // Only the layout is stored. The tour's progress, such as the current anchor id and the stall
    // flag, is set when the page opens.
    registry.Register<AreaPreview>("AreaPreview",
                                   [](AreaPreview& c, SceneArchive& a)
                                   {
                                       PageFields(c, a);
                                       // The page checks these three for null before use, so a
                                       // scene may leave them out; without BackButton no click
                                       // listener is attached.
                                       a.Ref("TextTrackName", c.TextTrackName);
                                       a.Ref("DebugStats", c.DebugStats);
                                       a.Ref("BackButton", c.BackButton);
                                   });
}

} // namespace korveld::menu
