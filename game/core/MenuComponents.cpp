/*
 * Tells the component registry which menu components exist and which of their members a scene file
 * holds. A registration pairs a type name with a function that hands the members to the archive
 * one by one under a text key: pointers to scene objects go through Ref or Refs, other values
 * through Field. Members that come from a shared base class are listed by small helpers, which the
 * function of the derived component calls first. The two Serialize methods do the same job for the
 * nested records of the menu scene.
 */
#include "game/core/MenuComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuDevPage.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/NotificationsPopup.h"
#include "game/core/TimeRenderer.h"
#include "game/core/UiTransitionMove.h"
#include "game/core/UiTransitionScale.h"
#include "game/core/WorldTrigger.h"

namespace korveld
{

using engine::SceneArchive;

// Describes one camera record. Only CameraTarget is a link to a scene object; the page is stored
// as a value, so it is not tied to a page component in the scene.
void MenuSceneManager::CameraConfig::Serialize(SceneArchive& a)
{
    a.Ref("CameraTarget", CameraTarget);
    a.Field("MenuPage", MenuPage);
    a.Field("TransitionDuration", TransitionDuration);
    // EnabledTriggers goes through Field, so it is stored as a value and not as links to
    // WorldTrigger components.
    a.Field("EnabledTriggers", EnabledTriggers);
}

// Describes one trigger record: a link to the trigger component in the scene, paired with the page
// it belongs to, which is again stored as a value.
void MenuSceneManager::TriggerConfig::Serialize(SceneArchive& a)
{
    // The key, the member and the component type share one name here; the text key is what ties
    // the member to the scene file.
    a.Ref("WorldTrigger", WorldTrigger);
    a.Field("TargetPage", TargetPage);
}

namespace
{
// Takes the base class, so one helper serves all popup types registered below. A further Popup
// member that scene files should hold needs a line only here, while a new popup type has to call
// this itself, since nothing adds the base fields automatically.
void PopupFields(Popup& popup, SceneArchive& a)
{
    a.Field("AllowCancel", popup.AllowCancel);
}

// Lists the members that a page inherits from MenuPage. They go to the same archive as the page's
// own members, so a derived page should not use one of these five keys again for something else.
void PageFields(MenuPage& page, SceneArchive& a)
{
    a.Field("AlwaysVisible", page.AlwaysVisible);
    a.Field("AutoSetupTransitions", page.AutoSetupTransitions);
    a.Field("TransitionDuration", page.TransitionDuration);
    a.Field("SceneLocation", page.SceneLocation);
    a.Field("PageId", page.PageId);
}

// Lists the timing members shared by the move and scale transitions. The parameter is the common
// base, so neither transition has to repeat them, and a change here alters the stored fields of
// both.
void TransitionFields(UiTransitionBase& t, SceneArchive& a)
{
    a.Field("Duration", t.Duration);
    a.Field("Delay", t.Delay);
    a.Field("TweenFunction", t.TweenFunction);
}
} // namespace

// The type names and keys below are part of the scene-file format. Renaming a C++ member is
// harmless as long as its text key stays, but changing a key or a type name also means changing
// the scene files that use it.
void RegisterMenuComponents()
{
    auto& registry = engine::ComponentRegistry::Get();
    // The manager holds its pages and popups as lists of links, hence Refs for these two and Ref
    // for single objects. The three text colours are plain values.
    registry.Register<MenuManager>("MenuManager",
                                   [](MenuManager& c, SceneArchive& a)
                                   {
                                       a.Refs("MenuPages", c.MenuPages);
                                       // StartPage is a link to a page object, unlike InitialPage
                                       // and FallbackPage of MenuSceneManager, which are stored as
                                       // values.
                                       a.Ref("StartPage", c.StartPage);
                                       a.Refs("Popups", c.Popups);
                                       // MenuDevPage checks this link for null before it queues a
                                       // notification, so a scene may leave it unset as far as
                                       // that page is concerned.
                                       a.Ref("NotificationOverlay", c.NotificationOverlay);
                                       a.Ref("MenuAudioSource", c.MenuAudioSource);
                                       a.Ref("MenuAudioListener", c.MenuAudioListener);
                                       a.Field("TextColorDefault", c.TextColorDefault);
                                       a.Field("TextColorDefaultBright", c.TextColorDefaultBright);
                                       a.Field("TextColorWarning", c.TextColorWarning);
                                       a.Ref("SplashScreen", c.SplashScreen);
                                   });
    // The thirteen buttons and the status text are the same fourteen pointers that
    // MenuDevPage::RemapReferences lists. A new button needs a line in both places, and a Bind
    // call in Setup to do anything.
    registry.Register<MenuDevPage>("MenuDevPage",
                                   [](MenuDevPage& c, SceneArchive& a)
                                   {
                                       PageFields(c, a);
                                       a.Ref("ButtonDialog", c.ButtonDialog);
                                       a.Ref("ButtonMessage", c.ButtonMessage);
                                       a.Ref("ButtonTextEntry", c.ButtonTextEntry);
                                       a.Ref("ButtonLoading", c.ButtonLoading);
                                       a.Ref("ButtonTextChooser", c.ButtonTextChooser);
                                       a.Ref("ButtonIconChooser", c.ButtonIconChooser);
                                       a.Ref("ButtonHelp", c.ButtonHelp);
                                       a.Ref("ButtonQueue", c.ButtonQueue);
                                       a.Ref("ButtonCritical", c.ButtonCritical);
                                       a.Ref("ButtonDateTime", c.ButtonDateTime);
                                       a.Ref("ButtonLicense", c.ButtonLicense);
                                       a.Ref("ButtonBanner", c.ButtonBanner);
                                       a.Ref("ButtonNotifications", c.ButtonNotifications);
                                       a.Ref("StatusText", c.StatusText);
                                   });
    // Mixes links and values: the camera, scene root, ticker and timer are objects in the scene,
    // while the trigger and camera lists and the two page settings go through Field.
    registry.Register<MenuSceneManager>("MenuSceneManager",
                                        [](MenuSceneManager& c, SceneArchive& a)
                                        {
                                            a.Ref("Camera3d", c.Camera3d);
                                            a.Ref("SceneRoot", c.SceneRoot);
                                            a.Ref("CameraObject", c.CameraObject);
                                            // Triggers and CamLocations are stored inside this
                                            // component and do not refer to separate components,
                                            // so they use Field and not Refs.
                                            a.Field("Triggers", c.Triggers);
                                            a.Field("CamLocations", c.CamLocations);
                                            a.Field("InitialPage", c.InitialPage);
                                            a.Field("FallbackPage", c.FallbackPage);
                                            a.Ref("NewsTicker", c.NewsTicker);
                                            a.Ref("FrameTimer", c.FrameTimer);
                                        });
    // Holds only values. The link runs the other way: a TriggerConfig record refers to the
    // WorldTrigger, and the trigger does not name its page here.
    registry.Register<WorldTrigger>("WorldTrigger",
                                    [](WorldTrigger& c, SceneArchive& a)
                                    {
                                        a.Field("HighlightColor", c.HighlightColor);
                                        a.Field("FlashColor", c.FlashColor);
                                        a.Field("TimeBetweenFlashes", c.TimeBetweenFlashes);
                                        a.Field("FlashDuration", c.FlashDuration);
                                    });
    // The shared timing fields come first, then the move's own positions. There is no link to a
    // target object, in contrast to the scale transition below.
    registry.Register<UiTransitionMove>("UiTransitionMove",
                                        [](UiTransitionMove& c, SceneArchive& a)
                                        {
                                            TransitionFields(c, a);
                                            a.Field("InitialPosition", c.InitialPosition);
                                            a.Field("StartOffset", c.StartOffset);
                                            a.Field("EndOffset", c.EndOffset);
                                            a.Field("SetStartPosOnInit", c.SetStartPosOnInit);
                                        });
    // Besides the two scales it stores a link to Target, so the object named there can be a
    // different one from the object that carries the component.
    registry.Register<UiTransitionScale>("UiTransitionScale",
                                         [](UiTransitionScale& c, SceneArchive& a)
                                         {
                                             TransitionFields(c, a);
                                             a.Field("InScale", c.InScale);
                                             a.Field("OutScale", c.OutScale);
                                             a.Ref("Target", c.Target);
                                         });
    // This is the object that MenuManager links to under the same key; its own links are the
    // message text and the button.
    registry.Register<NotificationOverlay>("NotificationOverlay",
                                           [](NotificationOverlay& c, SceneArchive& a)
                                           {
                                               a.Ref("MessageText", c.MessageText);
                                               a.Ref("MessageButton", c.MessageButton);
                                           });
    // Registered as a component of its own, apart from the popup below, so that its texts, buttons
    // and icon are stored with the element itself and not with the popup.
    registry.Register<NotificationListElement>("NotificationListElement",
                                               [](NotificationListElement& c, SceneArchive& a)
                                               {
                                                   a.Ref("TextFrom", c.TextFrom);
                                                   a.Ref("TextDate", c.TextDate);
                                                   a.Ref("TextSubject", c.TextSubject);
                                                   a.Ref("ButtonOk", c.ButtonOk);
                                                   a.Ref("ButtonDeny", c.ButtonDeny);
                                                   a.Ref("ImageIcon", c.ImageIcon);
                                               });
    // Stores the content object and the element template as separate links. The parts inside an
    // element are not listed here, as NotificationListElement has its own registration.
    registry.Register<NotificationsPopup>("NotificationsPopup",
                                          [](NotificationsPopup& c, SceneArchive& a)
                                          {
                                              PopupFields(c, a);
                                              a.Ref("ScrollViewContent", c.ScrollViewContent);
                                              a.Ref("ElementTemplate", c.ElementTemplate);
                                              a.Ref("ButtonClose", c.ButtonClose);
                                          });
    // Only the picker and the buttons are stored. The dates to show are not scene data:
    // MenuDevPage, for example, passes them in the parameters when it opens the popup.
    registry.Register<DateTimePopup>("DateTimePopup",
                                     [](DateTimePopup& c, SceneArchive& a)
                                     {
                                         PopupFields(c, a);
                                         a.Ref("DateTimePicker", c.DateTimePicker);
                                         a.Ref("ButtonDone", c.ButtonDone);
                                         a.Ref("ButtonCancel", c.ButtonCancel);
                                         a.Ref("ButtonHelp", c.ButtonHelp);
                                     });
    // The same four pointers appear in LicensePopup::RemapReferences, so a new link has to be
    // added in both places. Without Content or LineTemplate the popup still opens but builds no
    // lines.
    registry.Register<LicensePopup>("LicensePopup",
                                    [](LicensePopup& c, SceneArchive& a)
                                    {
                                        PopupFields(c, a);
                                        a.Ref("LineTemplate", c.LineTemplate);
                                        a.Ref("Content", c.Content);
                                        // This key has a small r in the middle, while HelpPopup
                                        // spells its key ScrollRect; the two are not
                                        // interchangeable.
                                        a.Ref("Scrollrect", c.Scrollrect);
                                        a.Ref("ButtonOk", c.ButtonOk);
                                    });
    // One text and one button are all it stores next to the shared popup field; the message itself
    // is not scene data.
    registry.Register<ErrorMessagePopup>("ErrorMessagePopup",
                                         [](ErrorMessagePopup& c, SceneArchive& a)
                                         {
                                             PopupFields(c, a);
                                             a.Ref("MessageText", c.MessageText);
                                             a.Ref("ButtonOk", c.ButtonOk);
                                         });
    // Stores a button template and a space for buttons where other popups link to fixed buttons,
    // because the options vary by call: MenuDevPage passes the three labels Start, Later and
    // Never.
    registry.Register<DialogPopup>("DialogPopup",
                                   [](DialogPopup& c, SceneArchive& a)
                                   {
                                       PopupFields(c, a);
                                       a.Ref("MessageText", c.MessageText);
                                       a.Ref("ButtonSpace", c.ButtonSpace);
                                       a.Ref("ButtonTemplate", c.ButtonTemplate);
                                   });
    // Minutes, seconds and milliseconds are three separate text objects, each with its own link.
    // The last key is shortened to MillisecText and has to be written that way in scene files.
    registry.Register<TimeRenderer>("TimeRenderer",
                                    [](TimeRenderer& c, SceneArchive& a)
                                    {
                                        a.Ref("MinutesText", c.MinutesText);
                                        a.Ref("SecondsText", c.SecondsText);
                                        a.Ref("MillisecText", c.MillisecText);
                                    });
    // Registered by name alone, without a function, so no member of it is listed for the scene
    // file.
    registry.Register<UiTranslator>("UiTranslator");
    // LoadingPopup checks both texts for null before each use, so a scene can leave out the
    // message or the percent.
    registry.Register<LoadingPopup>("LoadingPopup",
                                    [](LoadingPopup& c, SceneArchive& a)
                                    {
                                        PopupFields(c, a);
                                        a.Ref("TextMessage", c.TextMessage);
                                        a.Ref("TextProgress", c.TextProgress);
                                    });
    // Text and button captions have links of their own, so the popup does not have to search for
    // them below the button or the input field.
    registry.Register<InputFieldPopup>("InputFieldPopup",
                                       [](InputFieldPopup& c, SceneArchive& a)
                                       {
                                           PopupFields(c, a);
                                           a.Ref("TitleText", c.TitleText);
                                           a.Ref("InputField", c.InputField);
                                           a.Ref("PlaceholderText", c.PlaceholderText);
                                           a.Ref("Button", c.Button);
                                           a.Ref("ButtonText", c.ButtonText);
                                           a.Ref("InfoText", c.InfoText);
                                           a.Ref("ButtonCancel", c.ButtonCancel);
                                       });
    // The element for text options: a name and a button. Its counterpart with an icon is
    // OptionButtonElement.
    registry.Register<ConfigOptionElement>("ConfigOptionElement",
                                           [](ConfigOptionElement& c, SceneArchive& a)
                                           {
                                               a.Ref("Name", c.Name);
                                               a.Ref("Button", c.Button);
                                           });
    // Stores the same five links as VisualOptionPopup. The keys are listed separately in each
    // function, so a change to one popup does not carry over to the other.
    registry.Register<ConfigOptionPopup>("ConfigOptionPopup",
                                         [](ConfigOptionPopup& c, SceneArchive& a)
                                         {
                                             PopupFields(c, a);
                                             a.Ref("ElementTemplate", c.ElementTemplate);
                                             a.Ref("Content", c.Content);
                                             a.Ref("Window", c.Window);
                                             a.Ref("Background", c.Background);
                                             a.Ref("ButtonCancel", c.ButtonCancel);
                                         });
    // Differs from ConfigOptionElement by the extra Icon link, which gives the visual chooser a
    // picture for an option.
    registry.Register<OptionButtonElement>("OptionButtonElement",
                                           [](OptionButtonElement& c, SceneArchive& a)
                                           {
                                               a.Ref("Name", c.Name);
                                               a.Ref("Icon", c.Icon);
                                               a.Ref("Button", c.Button);
                                           });
    // Repeats the links of ConfigOptionPopup under the same keys. The two remain separate types,
    // and MenuDevPage asks for each by its own typeid.
    registry.Register<VisualOptionPopup>("VisualOptionPopup",
                                         [](VisualOptionPopup& c, SceneArchive& a)
                                         {
                                             PopupFields(c, a);
                                             a.Ref("ElementTemplate", c.ElementTemplate);
                                             a.Ref("Content", c.Content);
                                             a.Ref("Window", c.Window);
                                             a.Ref("Background", c.Background);
                                             a.Ref("ButtonCancel", c.ButtonCancel);
                                         });
    // Has one title but two main texts, TextMainLarge and TextMainImage, as well as two images.
    // All are separate links, so a template has to fill each one it wants to use.
    registry.Register<HelpElement>("HelpElement",
                                   [](HelpElement& c, SceneArchive& a)
                                   {
                                       a.Ref("ImageBackground", c.ImageBackground);
                                       a.Ref("ImageCustom", c.ImageCustom);
                                       a.Ref("TextTitle", c.TextTitle);
                                       a.Ref("TextMainLarge", c.TextMainLarge);
                                       a.Ref("TextMainImage", c.TextMainImage);
                                   });
    // The smallest element here, a single image; HelpPopup links to its template under
    // DotElementTemplate.
    registry.Register<DotElement>("DotElement", [](DotElement& c, SceneArchive& a) { a.Ref("DotImage", c.DotImage); });
    // Needs two templates, one for help elements and one for dots, with a place for each: Content
    // and DotRoot. The remaining links are the scroll view and six buttons.
    registry.Register<HelpPopup>("HelpPopup",
                                 [](HelpPopup& c, SceneArchive& a)
                                 {
                                     PopupFields(c, a);
                                     a.Ref("HelpElementTemplate", c.HelpElementTemplate);
                                     a.Ref("DotElementTemplate", c.DotElementTemplate);
                                     a.Ref("Content", c.Content);
                                     a.Ref("ScrollRect", c.ScrollRect);
                                     a.Ref("DotRoot", c.DotRoot);
                                     a.Ref("ButtonPrev", c.ButtonPrev);
                                     a.Ref("ButtonNext", c.ButtonNext);
                                     a.Ref("ButtonClose", c.ButtonClose);
                                     a.Ref("ButtonForum", c.ButtonForum);
                                     a.Ref("ButtonMail", c.ButtonMail);
                                     a.Ref("ButtonChat", c.ButtonChat);
                                 });
}

} // namespace korveld
