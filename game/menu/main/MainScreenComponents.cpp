/*
 * Ties the menu's component types to their names in scene data. For each type a callback lists the
 * members that a SceneArchive visits: Field for plain values such as strings, limits and colours,
 * Ref for pointers to other objects and components. Two local helpers hold the member groups that
 * more than one screen needs, so both screens use the same keys for them. Members left out of a
 * callback, such as ids, click callbacks and controllers, get their values at run time from the
 * components' own Setup methods.
 */
#include "game/menu/main/MainScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuSkier.h"
#include "game/menu/main/IAPPopup.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/menu/main/MainScreenMinimal.h"
#include "game/menu/main/NewsPopup.h"
#include "game/menu/main/SplashPopup.h"

namespace korveld::menu
{

using engine::SceneArchive;

namespace
{
// Visits the members that both main screens inherit from MenuPage. Taking the base by reference
// lets either screen be passed directly, and the archive then works on the screen's own members
// rather than on a copy.
void PageFields(MenuPage& page, SceneArchive& a)
{
    a.Field("SceneLocation", page.SceneLocation);
    a.Field("PageId", page.PageId);
}

// Spreads one badge over three keys by adding a suffix to the given prefix. "ShopCount", for
// instance, yields "ShopCountObject", "ShopCountBackground" and "ShopCountText". The prefix is
// therefore part of the scene data: changing it at a call changes all three keys at once. The
// struct comes in by non-const reference so that its pointers can be filled in place.
void Badge(SceneArchive& a, const std::string& name, CountCircle::Widgets& badge)
{
    a.Ref(name + "Object", badge.Object);
    a.Ref(name + "Background", badge.Background);
    a.Ref(name + "Text", badge.Text);
}
} // namespace

// The callbacks handed to the registry capture nothing, so they hold no reference to this
// function's locals and can be kept after it returns. Each works only on the component and the
// archive it is given. When a member is added to a component, it needs a line in that component's
// callback to take part in scene data, and, if it is a pointer, an entry in the component's
// RemapReferences as well.
void RegisterMainScreenComponents()
{
    // Brings in the account and settings screens, so one call to this function covers them along
    // with the main screens.
    RegisterAccountScreenComponents();
    // The skier of the 3D menu scene behind the main screen.
    RegisterMenuSkier();
    // Held by reference, so that the registrations below land in the shared registry and not in a
    // local copy.
    auto& registry = engine::ComponentRegistry::Get();
    // The quoted keys are separate from the C++ member names. A member can be renamed freely as
    // long as its string stays the same, whereas a changed string no longer matches scenes that
    // were stored with the old one.
    registry.Register<SplashPopup>("SplashPopup",
                                   [](SplashPopup& c, SceneArchive& a)
                                   {
                                       a.Field("AllowCancel", c.AllowCancel);
                                       a.Ref("Image", c.Image);
                                       a.Ref("TextTop", c.TextTop);
                                       a.Ref("TextBottom", c.TextBottom);
                                   });
    // The registered string equals what the type's TypeName() returns; keep the two the same when
    // renaming. The element's id, flags and callback are absent here because its Setup supplies
    // them for each listed entry.
    registry.Register<MainscreenChallengeElement>("MainscreenChallengeElement",
                                                  [](MainscreenChallengeElement& c, SceneArchive& a)
                                                  {
                                                      a.Ref("ChallengeTypeImage", c.ChallengeTypeImage);
                                                      a.Ref("ParticipationImage", c.ParticipationImage);
                                                      a.Ref("DescriptionText", c.DescriptionText);
                                                      // From here on the members are resource paths held
                                                      // as strings, not pointers to loaded sprites, which
                                                      // is why they go through Field while the two images
                                                      // above go through Ref.
                                                      a.Field("SpriteOfficialCup", c.SpriteOfficialCup);
                                                      a.Field("SpriteOfficialCompetition", c.SpriteOfficialCompetition);
                                                      a.Field("SpriteFeaturedCup", c.SpriteFeaturedCup);
                                                      a.Field("SpriteFeaturedCompetition", c.SpriteFeaturedCompetition);
                                                      a.Field("SpriteCommunity", c.SpriteCommunity);
                                                      a.Field("SpriteTutorial", c.SpriteTutorial);
                                                      a.Field("SpriteChallenge", c.SpriteChallenge);
                                                      a.Field("SpriteActive", c.SpriteActive);
                                                      a.Field("SpriteUpcoming", c.SpriteUpcoming);
                                                  });
    // The two click callbacks of the tab are not scene data; they arrive through its Setup, so a
    // tab that has only been loaded has none yet.
    registry.Register<MainscreenTabCompetitions>("MainscreenTabCompetitions",
                                                 [](MainscreenTabCompetitions& c, SceneArchive& a)
                                                 {
                                                     a.Ref("OldTabText", c.OldTabText);
                                                     a.Ref("TutorialsBox", c.TutorialsBox);
                                                     a.Ref("CompetitionsBox", c.CompetitionsBox);
                                                     a.Ref("CompetitionsText", c.CompetitionsText);
                                                     a.Ref("ChallengesRoot", c.ChallengesRoot);
                                                     a.Ref("CompetitionsRoot", c.CompetitionsRoot);
                                                     a.Ref("ChallengesElementTemplate", c.ChallengesElementTemplate);
                                                     // The class initialises the two limits to 4 and 5.
                                                     // Visiting them as fields lets a scene carry other
                                                     // limits without a change in code.
                                                     a.Field("TutorialsMaxCount", c.TutorialsMaxCount);
                                                     a.Field("CompetitionsMaxCount", c.CompetitionsMaxCount);
                                                 });
    // Only the widgets of the four badges are visited. The CountCircle objects that drive them are
    // private run-time state of the screen and have no key.
    registry.Register<MainScreenClassic>("MainScreenClassic",
                                         [](MainScreenClassic& c, SceneArchive& a)
                                         {
                                             PageFields(c, a);
                                             Badge(a, "NotificationsCount", c.NotificationsCount);
                                             Badge(a, "ShopCount", c.ShopCount);
                                             Badge(a, "NewsCount", c.NewsCount);
                                             // This badge is optional for the screen, so its three
                                             // references may be null after loading, and code that
                                             // uses them has to allow for that.
                                             Badge(a, "ChallengesCount", c.ChallengesCount);
                                             a.Ref("NotificationsButton", c.NotificationsButton);
                                             a.Ref("CreationpointsText", c.CreationpointsText);
                                             a.Ref("RacestartsButton", c.RacestartsButton);
                                             a.Ref("NewsTicker", c.NewsTicker);
                                             a.Ref("FrameTimer", c.FrameTimer);
                                             a.Ref("CompetitionsTab", c.CompetitionsTab);
                                             // VisitButtons supplies both the key and the pointer
                                             // for each button, so the names are not spelled out
                                             // here. The pointer must be taken as a reference to a
                                             // pointer: with a plain pointer the archive would
                                             // fill a temporary and the button member would stay
                                             // null. The inner callback captures the archive by
                                             // reference, which is sound only because it is used
                                             // during this call.
                                             VisitButtons(c.Buttons, [&](const char* name, engine::Button*& button)
                                                          { a.Ref(name, button); });
                                         });
    // These four references are the same four that MainscreenRaceElement::RemapReferences handles.
    // The lists have to stay in step, since race elements are made by copying a template, and a
    // pointer left out of the remapping would not be redirected to the copy's own widget.
    registry.Register<MainscreenRaceElement>("MainscreenRaceElement",
                                             [](MainscreenRaceElement& c, SceneArchive& a)
                                             {
                                                 a.Ref("BackgroundImage", c.BackgroundImage);
                                                 a.Ref("RaceName", c.RaceName);
                                                 a.Ref("InfoText", c.InfoText);
                                                 a.Ref("Button", c.Button);
                                             });
    // Shares the page, badge and button helpers with the classic screen, but carries a single
    // badge, for notifications. The chosen weather and the controller are missing here because
    // Setup assigns them.
    registry.Register<MainScreenMinimal>("MainScreenMinimal",
                                         [](MainScreenMinimal& c, SceneArchive& a)
                                         {
                                             PageFields(c, a);
                                             Badge(a, "NotificationsCount", c.NotificationsCount);
                                             a.Ref("NotificationsButton", c.NotificationsButton);
                                             a.Ref("FrameTimer", c.FrameTimer);
                                             a.Ref("RaceElementTemplate", c.RaceElementTemplate);
                                             a.Ref("RaceListRoot", c.RaceListRoot);
                                             // The order of this list matters: UpdateWeather uses
                                             // the numeric value of the weather type as the index
                                             // into it. Reordering the entries in a scene would
                                             // put the wrong icon on the button.
                                             a.Field("WeatherIcons", c.WeatherIcons);
                                             a.Ref("WeatherButtonIcon", c.WeatherButtonIcon);
                                             VisitButtons(c.Buttons, [&](const char* name, engine::Button*& button)
                                                          { a.Ref(name, button); });
                                         });
    registry.Register<NewsElement>("NewsElement",
                                   [](NewsElement& c, SceneArchive& a)
                                   {
                                       a.Ref("ImageBackground", c.ImageBackground);
                                       a.Ref("ImageCustom", c.ImageCustom);
                                       a.Ref("TextTitle", c.TextTitle);
                                       a.Ref("TextMainLarge", c.TextMainLarge);
                                       a.Ref("TextMainImage", c.TextMainImage);
                                       a.Ref("ButtonUrl", c.ButtonUrl);
                                   });
    registry.Register<NewsPopup>("NewsPopup",
                                 [](NewsPopup& c, SceneArchive& a)
                                 {
                                     // Adds the fields that popups have in common; the lines after
                                     // it cover only what is particular to the news popup.
                                     SerializePopupFields(c, a);
                                     a.Ref("NewsElementTemplate", c.NewsElementTemplate);
                                     a.Ref("DotElementTemplate", c.DotElementTemplate);
                                     a.Ref("Content", c.Content);
                                     a.Ref("ScrollRect", c.ScrollRect);
                                     a.Ref("DotRoot", c.DotRoot);
                                     a.Ref("ButtonPrev", c.ButtonPrev);
                                     a.Ref("ButtonNext", c.ButtonNext);
                                     a.Ref("ButtonClose", c.ButtonClose);
                                 });
    registry.Register<NewsTickerItemElement>("NewsTickerItemElement",
                                             [](NewsTickerItemElement& c, SceneArchive& a)
                                             {
                                                 a.Ref("Image", c.Image);
                                                 a.Ref("Text", c.Text);
                                                 a.Ref("Button", c.Button);
                                             });
    registry.Register<IAPElement>("IAPElement",
                                  [](IAPElement& c, SceneArchive& a)
                                  {
                                      a.Ref("ItemImage", c.ItemImage);
                                      a.Ref("TextPrice", c.TextPrice);
                                      a.Ref("TextTitle", c.TextTitle);
                                      a.Ref("TextDescription", c.TextDescription);
                                      a.Ref("ButtonBuy", c.ButtonBuy);
                                      a.Ref("OnSaleImage", c.OnSaleImage);
                                      // The colours are values stored with the element itself, so
                                      // a scene can tune them per template; they are not
                                      // references to shared objects.
                                      a.Field("ColorSale", c.ColorSale);
                                      a.Field("ColorDefault", c.ColorDefault);
                                      a.Field("ColorPurchased", c.ColorPurchased);
                                      a.Field("ColorDisabled", c.ColorDisabled);
                                  });
    registry.Register<IAPPopup>("IAPPopup",
                                [](IAPPopup& c, SceneArchive& a)
                                {
                                    // The same shared popup fields as for the news popup, under
                                    // the same keys, followed by this popup's own references.
                                    SerializePopupFields(c, a);
                                    a.Ref("IAPElementTemplate", c.IAPElementTemplate);
                                    a.Ref("Content", c.Content);
                                    a.Ref("SaleText", c.SaleText);
                                    a.Ref("TogglePackages", c.TogglePackages);
                                    a.Ref("ToggleSkiareas", c.ToggleSkiareas);
                                    a.Ref("ScrollRect", c.ScrollRect);
                                    a.Ref("ButtonClose", c.ButtonClose);
                                    a.Ref("ButtonHelp", c.ButtonHelp);
                                    a.Ref("ButtonShowLog", c.ButtonShowLog);
                                });
    // MainScreenClassic::Ticker() returns this type, although the screen's own NewsTicker member
    // is a plain game object. The panel is therefore registered as a component in its own right,
    // separate from the screen.
    registry.Register<NewsTickerPanelElement>("NewsTickerPanelElement",
                                              [](NewsTickerPanelElement& c, SceneArchive& a)
                                              {
                                                  a.Ref("ScrollRect", c.ScrollRect);
                                                  a.Ref("ScrollContent", c.ScrollContent);
                                                  a.Ref("ItemTemplate", c.ItemTemplate);
                                              });
}

} // namespace korveld::menu
