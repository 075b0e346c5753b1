/*
 * Connects the race screens' component classes to the names they carry in scene data, and gives
 * the menu manager its ways into two of those screens. One function hands the component registry a
 * type name and a binding lambda per class; the lambda pairs archive names with the members of the
 * instance it is given. Three small helpers bind the members that several classes share, so those
 * names are written once. After the registrations, two routes are set on MenuManager that turn
 * plain parameter structs into a page change or a popup. Nothing here builds a screen or keeps
 * state of its own.
 */
#include "game/menu/race/RaceScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/MenuManager.h"
#include "game/menu/race/FinishPanels.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuFinish.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/ScoreboardElement.h"
#include "game/menu/race/ScoreboardPopup.h"
#include "game/menu/race/SteeringPanelElement.h"

namespace korveld
{

using engine::SceneArchive;

namespace
{
// Binds the members that a page has through MenuPage. The four page classes registered below call
// it first and then add their own references to the same archive, so a page's own names should not
// repeat these three. A new page class that skips this call would leave these members at their
// defaults.
void PageFields(MenuPage& page, SceneArchive& a)
{
    // These three go through Field because they are values held by the page itself; Ref is used
    // for pointers to other objects in the scene.
    a.Field("AlwaysVisible", page.AlwaysVisible);
    a.Field("SceneLocation", page.SceneLocation);
    a.Field("PageId", page.PageId);
}

// Shared part of the three race input components. It takes the base class by reference, so it can
// touch just what RaceInputElement declares; whatever differs between the inputs stays in their
// own lambdas.
void InputElementFields(RaceInputElement& element, SceneArchive& a)
{
    a.Ref("ButtonObjRestart", element.ButtonObjRestart);
    a.Field("ColorButtonPressed", element.ColorButtonPressed);
    a.Field("ColorButtonReleased", element.ColorButtonReleased);
}

// Shared part of two finish panels, FinishPanelChallenge and FinishPanelPublished, which both
// convert to FinishResultLine. Renaming a string here changes the expected scene data of both
// panels at once.
void ResultLineFields(FinishResultLine& line, SceneArchive& a)
{
    a.Ref("TextTitle", line.TextTitle);
    a.Ref("TextTime", line.TextTime);
    a.Ref("TextDiff", line.TextDiff);
}
} // namespace

// Has to run before scene data that uses these type names is read and before the routes at its end
// are used. To add a component, register it here with a lambda that names its scene members. The
// strings are a contract with the scene data: a C++ member can be renamed freely, but changing its
// string also means changing the data. A misspelled string still compiles, so the compiler gives
// no help in keeping the two sides in step.
void RegisterRaceScreenComponents()
{
    // Taken by reference, so the registrations go into the shared registry and not into a local
    // copy.
    auto& registry = engine::ComponentRegistry::Get();
    // The name is the same text that TypeName() returns for this class, so a rename has to
    // consider both places. The lambda captures nothing and works just on the instance and archive
    // passed in, which lets it outlive this function.
    registry.Register<ReplayPanelElement>("ReplayPanelElement",
                                          [](ReplayPanelElement& c, SceneArchive& a)
                                          {
                                              // The nine pointers of this panel start as nullptr
                                              // in the header. One left out here would compile and
                                              // stay null unless other code sets it. The class
                                              // also overrides RemapReferences for cloning, so a
                                              // new pointer needs attention there as well.
                                              a.Ref("ReplayTypeText", c.ReplayTypeText);
                                              a.Ref("TextReplayPanelName", c.TextReplayPanelName);
                                              a.Ref("TextReplayPanelTime", c.TextReplayPanelTime);
                                              a.Ref("TextSkiSettings", c.TextSkiSettings);
                                              a.Ref("ButtonReplayPanelWatch", c.ButtonReplayPanelWatch);
                                              a.Ref("ButtonPrev", c.ButtonPrev);
                                              a.Ref("ButtonNext", c.ButtonNext);
                                              a.Ref("SelectFromRankingButton", c.SelectFromRankingButton);
                                              a.Ref("ToggleHideGhost", c.ToggleHideGhost);
                                          });
    // Binds the controls and not the settings: slider positions and texts are filled later from a
    // SkiSettings object through UpdateValues and UpdateTexts.
    registry.Register<SkiSettingsPanelElement>("SkiSettingsPanelElement",
                                               [](SkiSettingsPanelElement& c, SceneArchive& a)
                                               {
                                                   a.Ref("SliderAgility", c.SliderAgility);
                                                   a.Ref("SliderEdges", c.SliderEdges);
                                                   a.Ref("SliderGlide", c.SliderGlide);
                                                   a.Ref("TextAgility", c.TextAgility);
                                                   a.Ref("TextEdges", c.TextEdges);
                                                   a.Ref("TextGlide", c.TextGlide);
                                                   a.Ref("TextTotal", c.TextTotal);
                                                   a.Ref("ToggleExperimental", c.ToggleExperimental);
                                                   // Points to a GameObject while its neighbours point
                                                   // to UI controls; Ref accepts both, so a whole group
                                                   // of objects can be bound through one name.
                                                   a.Ref("ExperimentalOptions", c.ExperimentalOptions);
                                                   // Minus and plus are separate references for each
                                                   // setting, six in all. Swapping two strings would
                                                   // still compile, because the members have the same
                                                   // type, but would exchange the buttons on screen.
                                                   a.Ref("AgilityMinus", c.AgilityMinus);
                                                   a.Ref("AgilityPlus", c.AgilityPlus);
                                                   a.Ref("EdgesMinus", c.EdgesMinus);
                                                   a.Ref("EdgesPlus", c.EdgesPlus);
                                                   a.Ref("GlideMinus", c.GlideMinus);
                                                   a.Ref("GlidePlus", c.GlidePlus);
                                               });
    // Covers the public pointers of the page. Its private members, such as the loaded replays and
    // the request counter, are left out on purpose of the binding: they belong to a running page
    // and have no place in scene data.
    registry.Register<RaceMenuStart>("RaceMenuStart",
                                     [](RaceMenuStart& c, SceneArchive& a)
                                     {
                                         PageFields(c, a);
                                         a.Ref("TitleText", c.TitleText);
                                         a.Ref("StartButton", c.StartButton);
                                         a.Ref("StartButtonText", c.StartButtonText);
                                         a.Ref("ReplayButton", c.ReplayButton);
                                         a.Ref("SkiSettingsButton", c.SkiSettingsButton);
                                         a.Ref("BackButton", c.BackButton);
                                         // Refers to a component that has its own registration
                                         // above. The page binds the panel as one object, and the
                                         // panel's texts and buttons are bound by the panel's
                                         // lambda, so a new ghost control belongs there and not
                                         // here.
                                         a.Ref("ReplayPanel", c.ReplayPanel);
                                         a.Ref("SkiSettingsPanel", c.SkiSettingsPanel);
                                         // Bound in every build, with no condition around it.
                                         // Whether the button is shown is decided elsewhere, so
                                         // the scene data can stay the same for development and
                                         // other builds.
                                         a.Ref("DevInputReplayButton", c.DevInputReplayButton);
                                     });
    // Follows the page pattern: shared page values first, then the page's own references.
    // StartButton and BackButton are also names in RaceMenuStart, which is no conflict, since each
    // lambda binds the members of its own class.
    registry.Register<RaceMenuPreRace>("RaceMenuPreRace",
                                       [](RaceMenuPreRace& c, SceneArchive& a)
                                       {
                                           PageFields(c, a);
                                           a.Ref("PowerSlider", c.PowerSlider);
                                           a.Ref("MarkerSlider", c.MarkerSlider);
                                           a.Ref("DelayImage", c.DelayImage);
                                           a.Ref("TrackNameText", c.TrackNameText);
                                           a.Ref("StartButton", c.StartButton);
                                           a.Ref("BackButton", c.BackButton);
                                       });
    // A component of its own, so its texts and image are bound per instance and code that holds
    // one needs no names for its inner objects.
    registry.Register<SplittimeElement>("SplittimeElement",
                                        [](SplittimeElement& c, SceneArchive& a)
                                        {
                                            a.Ref("NumberText", c.NumberText);
                                            a.Ref("SignText", c.SignText);
                                            a.Ref("TimeDifferenceTextA", c.TimeDifferenceTextA);
                                            a.Ref("TimeDifferenceTextB", c.TimeDifferenceTextB);
                                            a.Ref("IndicatorImage", c.IndicatorImage);
                                        });
    registry.Register<RacePlayerElement>("RacePlayerElement",
                                         [](RacePlayerElement& c, SceneArchive& a)
                                         {
                                             a.Ref("NameText", c.NameText);
                                             a.Ref("RowButton", c.RowButton);
                                         });
    // The largest binding of the set. Apart from the shared page values it consists of references,
    // so adding an element to the race page means a pointer in the class and a line here.
    registry.Register<RaceMenuRace>("RaceMenuRace",
                                    [](RaceMenuRace& c, SceneArchive& a)
                                    {
                                        PageFields(c, a);
                                        a.Ref("UiRootObj", c.UiRootObj);
                                        a.Ref("ButtonCrash", c.ButtonCrash);
                                        a.Ref("ButtonFlagMiss", c.ButtonFlagMiss);
                                        a.Ref("ButtonRestart", c.ButtonRestart);
                                        a.Ref("ButtonQuit", c.ButtonQuit);
                                        a.Ref("ButtonHideUi", c.ButtonHideUi);
                                        a.Ref("ButtonSwitchCamera", c.ButtonSwitchCamera);
                                        // A root and a row template are bound, but no list of
                                        // rows. The same pairing comes back below for the
                                        // checkpoint markers and the split times, so a rename in
                                        // the scene should keep both halves of a pair.
                                        a.Ref("PlayerListRoot", c.PlayerListRoot);
                                        a.Ref("PlayerRowTemplate", c.PlayerRowTemplate);
                                        a.Ref("OffPiste", c.OffPiste);
                                        a.Ref("TimeDisplay", c.TimeDisplay);
                                        a.Ref("TextSpeed", c.TextSpeed);
                                        a.Ref("FocusedProgress", c.FocusedProgress);
                                        a.Ref("OtherProgress", c.OtherProgress);
                                        a.Ref("CheckpointRoot", c.CheckpointRoot);
                                        a.Ref("CheckpointMarkerTemplate", c.CheckpointMarkerTemplate);
                                        a.Ref("SplittimeListRoot", c.SplittimeListRoot);
                                        a.Ref("SplittimeRowTemplate", c.SplittimeRowTemplate);
                                        a.Ref("SplittimePopup", c.SplittimePopup);
                                        a.Ref("SplittimeDisplay", c.SplittimeDisplay);
                                        a.Ref("JumpdistPopup", c.JumpdistPopup);
                                        a.Ref("TextJumpdist", c.TextJumpdist);
                                        // The three input variants are bound side by side. Nothing
                                        // here picks one of them, so that choice cannot be made by
                                        // leaving out a line.
                                        a.Ref("InputMotion", c.InputMotion);
                                        a.Ref("InputTouch", c.InputTouch);
                                        a.Ref("InputTouchClassic", c.InputTouchClassic);
                                        // The debug references are bound without a build
                                        // condition, like the rest of the page.
                                        a.Ref("DebugPanelObj", c.DebugPanelObj);
                                        a.Ref("DebugSliderSteering", c.DebugSliderSteering);
                                        a.Ref("DebugSliderPose", c.DebugSliderPose);
                                        a.Ref("DebugTextPressJump", c.DebugTextPressJump);
                                        a.Ref("DebugTextStatus", c.DebugTextStatus);
                                        a.Ref("DebugInfoRoot", c.DebugInfoRoot);
                                        a.Ref("FrameTimerOverlay", c.FrameTimerOverlay);
                                    });
    // Binds its own pressed and released colours instead of calling InputElementFields. The
    // strings match those of the helper, but they are separate bindings, so a change to one does
    // not reach the other.
    registry.Register<SteeringPanelElement>("SteeringPanelElement",
                                            [](SteeringPanelElement& c, SceneArchive& a)
                                            {
                                                a.Ref("LeftSide", c.LeftSide);
                                                a.Ref("RightSide", c.RightSide);
                                                a.Ref("SteeringRect", c.SteeringRect);
                                                a.Ref("SteeringSlider", c.SteeringSlider);
                                                a.Ref("ButtonHocke", c.ButtonHocke);
                                                a.Ref("ButtonNeutral", c.ButtonNeutral);
                                                a.Ref("ButtonUpright", c.ButtonUpright);
                                                a.Ref("ButtonPressJump", c.ButtonPressJump);
                                                a.Field("ColorButtonPressed", c.ColorButtonPressed);
                                                a.Field("ColorButtonReleased", c.ColorButtonReleased);
                                                // A value stored with each panel, so two panels of
                                                // this class can differ in it while sharing this one
                                                // registration.
                                                a.Field("RightHandSide", c.RightHandSide);
                                            });
    // Adds just two references to the shared input members; the buttons and slider of a steering
    // panel are bound by SteeringPanelElement.
    registry.Register<RaceInputTouchClassic>("RaceInputTouchClassic",
                                             [](RaceInputTouchClassic& c, SceneArchive& a)
                                             {
                                                 InputElementFields(c, a);
                                                 a.Ref("SteeringLeftElement", c.SteeringLeftElement);
                                                 a.Ref("SteeringRightElement", c.SteeringRightElement);
                                             });
    registry.Register<RaceInputTouch>("RaceInputTouch",
                                      [](RaceInputTouch& c, SceneArchive& a)
                                      {
                                          InputElementFields(c, a);
                                          a.Ref("TouchBarLeft", c.TouchBarLeft);
                                          a.Ref("TouchBarRight", c.TouchBarRight);
                                          // Refs binds a whole collection under one name, where
                                          // Ref binds a single pointer. A further button is
                                          // therefore a change to the collection in the scene data
                                          // and needs no new line here.
                                          a.Refs("ButtonObjects", c.ButtonObjects);
                                          a.Refs("Backgrounds", c.Backgrounds);
                                          a.Ref("SliderLeft", c.SliderLeft);
                                          a.Ref("SliderRight", c.SliderRight);
                                      });
    registry.Register<RaceInputMotion>("RaceInputMotion",
                                       [](RaceInputMotion& c, SceneArchive& a)
                                       {
                                           InputElementFields(c, a);
                                           a.Refs("ButtonObjects", c.ButtonObjects);
                                           a.Refs("ButtonImages", c.ButtonImages);
                                           a.Refs("BackgroundImages", c.BackgroundImages);
                                           // The four images go through Field like the colours, as
                                           // values of this component, while the ButtonImages and
                                           // BackgroundImages collections above refer to objects
                                           // in the scene.
                                           a.Field("ImageHocke", c.ImageHocke);
                                           a.Field("ImageUpright", c.ImageUpright);
                                           a.Field("ImagePressJump", c.ImagePressJump);
                                           a.Field("ImageNeutral", c.ImageNeutral);
                                           a.Ref("SliderSteeringLeft", c.SliderSteeringLeft);
                                           a.Ref("SliderSteeringRight", c.SliderSteeringRight);
                                       });
    // The background is a reference, but its normal and highlight colours are values of the row
    // itself, so they can be tuned in the scene data without touching code.
    registry.Register<ScoreListElement>("ScoreListElement",
                                        [](ScoreListElement& c, SceneArchive& a)
                                        {
                                            a.Ref("Rank", c.Rank);
                                            a.Ref("UserName", c.UserName);
                                            a.Ref("Time", c.Time);
                                            a.Ref("TimeDiff", c.TimeDiff);
                                            a.Ref("ReplayButton", c.ReplayButton);
                                            a.Ref("ElementButton", c.ElementButton);
                                            a.Ref("Background", c.Background);
                                            a.Field("BackgroundColorNormal", c.BackgroundColorNormal);
                                            a.Field("BackgroundColorHighlight", c.BackgroundColorHighlight);
                                        });
    // Again a root with one element template; the rows themselves have no binding.
    registry.Register<ScoreboardElement>("ScoreboardElement",
                                         [](ScoreboardElement& c, SceneArchive& a)
                                         {
                                             a.Ref("ListRoot", c.ListRoot);
                                             a.Ref("ScoreElementTemplate", c.ScoreElementTemplate);
                                             a.Ref("ScoreScrollRect", c.ScoreScrollRect);
                                         });
    // The registered name is "Scoreboard" although the class is ScoreboardPopup, the one place
    // here where the two differ. Making the string follow the class name would break scene data
    // that uses the present one.
    registry.Register<ScoreboardPopup>("Scoreboard",
                                       [](ScoreboardPopup& c, SceneArchive& a)
                                       {
                                           // The popup does not go through PageFields: it has no
                                           // page values to bind here and is opened with
                                           // OpenPopup, not with a page transition.
                                           a.Field("AllowCancel", c.AllowCancel);
                                           a.Ref("List", c.List);
                                           a.Ref("TitleText", c.TitleText);
                                           a.Ref("SeasonButtonText", c.SeasonButtonText);
                                           a.Ref("SeasonButton", c.SeasonButton);
                                           a.Ref("CloseButton", c.CloseButton);
                                       });
    registry.Register<FinishPanelChallenge>("FinishPanelChallenge",
                                            [](FinishPanelChallenge& c, SceneArchive& a)
                                            {
                                                ResultLineFields(c, a);
                                                // In spite of the plural names, each of these three
                                                // is bound with Ref and so stands for one reference,
                                                // not a collection as with Refs.
                                                a.Ref("Level1Objects", c.Level1Objects);
                                                a.Ref("Level2Objects", c.Level2Objects);
                                                a.Ref("Level3Objects", c.Level3Objects);
                                                a.Ref("Level1Checkmark", c.Level1Checkmark);
                                                a.Ref("Level2Checkmark", c.Level2Checkmark);
                                                a.Ref("Level3Checkmark", c.Level3Checkmark);
                                                // Descriptions exist for levels 2 and 3 only; there
                                                // is no matching name for level 1, so code that
                                                // walks the levels cannot treat the three alike.
                                                a.Ref("Level2Description", c.Level2Description);
                                                a.Ref("Level3Description", c.Level3Description);
                                            });
    registry.Register<FinishPanelPublished>("FinishPanelPublished",
                                            [](FinishPanelPublished& c, SceneArchive& a)
                                            {
                                                ResultLineFields(c, a);
                                                // A member name inside this panel. It is unrelated
                                                // to the type name "Scoreboard" registered above,
                                                // which merely has the same spelling.
                                                a.Ref("Scoreboard", c.Scoreboard);
                                            });
    registry.Register<SplitListElement>("SplitListElement",
                                        [](SplitListElement& c, SceneArchive& a)
                                        {
                                            a.Ref("TimeText", c.TimeText);
                                            a.Ref("Background", c.Background);
                                            a.Field("ColorBright", c.ColorBright);
                                            a.Field("ColorDark", c.ColorDark);
                                        });
    registry.Register<FinishPanelUnpublished>("FinishPanelUnpublished",
                                              [](FinishPanelUnpublished& c, SceneArchive& a)
                                              {
                                                  // Binds its title directly, since ResultLineFields
                                                  // would also ask for TextTime and TextDiff, which
                                                  // this panel does not bind.
                                                  a.Ref("TextTitle", c.TextTitle);
                                                  a.Ref("ContentRoot", c.ContentRoot);
                                                  a.Ref("ListElement", c.ListElement);
                                              });
    registry.Register<RatingElement>("RatingElement",
                                     [](RatingElement& c, SceneArchive& a)
                                     {
                                         // One name for the whole set of rating buttons; the four
                                         // colours after it are single values shared by the
                                         // component.
                                         a.Refs("Buttons", c.Buttons);
                                         a.Field("ColorEmpty", c.ColorEmpty);
                                         a.Field("ColorFilled", c.ColorFilled);
                                         a.Field("ColorNormal", c.ColorNormal);
                                         a.Field("ColorRated", c.ColorRated);
                                     });
    registry.Register<FinishPanelRateReplay>("FinishPanelRateReplay",
                                             [](FinishPanelRateReplay& c, SceneArchive& a)
                                             {
                                                 a.Ref("ResultRoot", c.ResultRoot);
                                                 a.Ref("RatingRoot", c.RatingRoot);
                                                 a.Ref("Rating", c.Rating);
                                                 a.Ref("ReplayButton", c.ReplayButton);
                                                 a.Ref("RestartButton", c.RestartButton);
                                                 a.Ref("ResultText", c.ResultText);
                                             });
    // Binds the four finish panels side by side, next to the two buttons of the page. The contents
    // of a panel belong to the panel's own registration, and which panel is shown is not settled
    // here.
    registry.Register<RaceMenuFinish>("RaceMenuFinish",
                                      [](RaceMenuFinish& c, SceneArchive& a)
                                      {
                                          PageFields(c, a);
                                          a.Ref("BackButton", c.BackButton);
                                          a.Ref("RetryUploadButton", c.RetryUploadButton);
                                          a.Ref("PanelChallenge", c.PanelChallenge);
                                          a.Ref("PanelPublished", c.PanelPublished);
                                          a.Ref("PanelUnpublished", c.PanelUnpublished);
                                          a.Ref("PanelRateReplay", c.PanelRateReplay);
                                      });

    // The routes let callers open these screens with a MenuManager and a plain parameter struct,
    // without naming the page classes. Both lambdas get the manager as an argument and capture
    // nothing, so they do not depend on a particular manager staying alive.
    MenuManager::RaceScreenRoutes routes;
    // The caller's parameters are copied into a new RaceMenuStart::Parameters, which is both an
    // IParameters and a RaceMenuStartParameters, so the page's Open can receive it as a shared
    // pointer to the base. The caller's struct may go away afterwards as far as this record is
    // concerned. The transition is requested at once; code that may run during another page change
    // has to wait first, as AfterTransition does.
    routes.OpenRaceStart = [](MenuManager& menu, const RaceMenuStartParameters& parameters)
    { menu.TransitionTo(typeid(RaceMenuStart), std::make_shared<RaceMenuStart::Parameters>(parameters)); };
    // Works like the route above, but opens a popup instead of changing the page. typeid names the
    // class without needing an instance, so it must be the popup class itself and not its
    // registered name.
    routes.OpenScoreboard = [](MenuManager& menu, const ScoreboardParameters& parameters)
    { menu.OpenPopup(typeid(ScoreboardPopup), std::make_shared<ScoreboardPopup::Parameters>(parameters)); };
    // A static call, so the routes are set for the class and not for one manager. The local struct
    // is moved from here and must not be used after this line.
    MenuManager::SetRaceScreenRoutes(std::move(routes));
}

} // namespace korveld
