/*
 * Tells the component registry how the editor page and its three elements are read from and
 * written to scene data. Each registration pairs a type name with a function that hands the
 * component's members to the archive, one key per member. Plain values go through Field and
 * pointers to other scene objects through Ref. The page refers to the three elements, so the four
 * registrations together describe one connected piece of the scene. Selection, drag and other
 * running state is not listed and starts from the defaults in the class.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/UiTransitionBase.h"
#include "game/menu/editor/CreateTrack.h"

namespace korveld::menu
{

using engine::SceneArchive;

// Has to run before a scene that contains these components is loaded, since the registry is where
// their names are tied to the types.
void RegisterEditorMenuComponents()
{
    auto& registry = engine::ComponentRegistry::Get();
    // The registered name is the same string that the class returns from TypeName; the two have to
    // stay equal. This holds for the other three registrations too.
    registry.Register<CreateTrack>("CreateTrack",
                                   [](CreateTrack& c, SceneArchive& a)
                                   {
                                       // These three members are not declared in CreateTrack but
                                       // inherited from its page base, so they have to be listed
                                       // here along with the page's own.
                                       a.Field("AlwaysVisible", c.AlwaysVisible);
                                       a.Field("SceneLocation", c.SceneLocation);
                                       a.Field("PageId", c.PageId);
                                       // The keys are part of the scene data. Renaming a C++
                                       // member is harmless as long as its key string stays, but
                                       // changing a key breaks the link to scenes that already use
                                       // it.
                                       a.Ref("SliderZoom", c.SliderZoom);
                                       a.Ref("TextZoom", c.TextZoom);
                                       a.Ref("ButtonValidity", c.ButtonValidity);
                                       a.Ref("SymbolTrackValid", c.SymbolTrackValid);
                                       a.Ref("SymbolTrackBuilding", c.SymbolTrackBuilding);
                                       a.Ref("SymbolTrackInvalid", c.SymbolTrackInvalid);
                                       // The control-point panel has a key of the same name. The
                                       // two do not clash, because each belongs to its own
                                       // component.
                                       a.Ref("Remove", c.Remove);
                                       // These three point at components registered further down,
                                       // not at plain engine objects; through them the page
                                       // reaches the panel, the help line and the finish panel.
                                       a.Ref("EditorPanel", c.EditorPanel);
                                       a.Ref("InfoElement", c.InfoElement);
                                       a.Ref("FinishPanel", c.FinishPanel);
                                       a.Ref("ButtonImport", c.ButtonImport);
                                       a.Ref("EditorUIRoot", c.EditorUIRoot);
                                       a.Ref("ButtonBack", c.ButtonBack);
                                       a.Ref("ButtonView", c.ButtonView);
                                       a.Ref("ButtonZoomIn", c.ButtonZoomIn);
                                       a.Ref("ButtonZoomOut", c.ButtonZoomOut);
                                   });
    // The list matches the panel's RemapReferences member for member. A reference missing here
    // would stay null after loading, and the panel's null checks would then hide the mistake by
    // simply showing nothing.
    registry.Register<EditorPanelElement>("EditorPanelElement",
                                          [](EditorPanelElement& c, SceneArchive& a)
                                          {
                                              a.Ref("SliderWidth", c.SliderWidth);
                                              a.Ref("SliderIce", c.SliderIce);
                                              a.Ref("TextWidth", c.TextWidth);
                                              a.Ref("TextIce", c.TextIce);
                                              // One symbol per flag button state;
                                              // SetFlagButtonState shows one of the six.
                                              a.Ref("FlagEnabled", c.FlagEnabled);
                                              a.Ref("FlagDisabled", c.FlagDisabled);
                                              a.Ref("FlagCannotDisable", c.FlagCannotDisable);
                                              a.Ref("FlagSlalomInner", c.FlagSlalomInner);
                                              a.Ref("FlagSlalomBoth", c.FlagSlalomBoth);
                                              a.Ref("FlagSlalomVertical", c.FlagSlalomVertical);
                                              // One symbol per split time state, switched by
                                              // SetSplittimeButtonState.
                                              a.Ref("SplittimeEnabled", c.SplittimeEnabled);
                                              a.Ref("SplittimeDisabled", c.SplittimeDisabled);
                                              a.Ref("SplittimeCannotEnable", c.SplittimeCannotEnable);
                                              a.Ref("PanelWidth", c.PanelWidth);
                                              a.Ref("PanelIce", c.PanelIce);
                                              a.Ref("PanelStamps", c.PanelStamps);
                                              // Without this reference the panel can neither open
                                              // nor close, and IsOpen stays false.
                                              a.Ref("Transition", c.Transition);
                                              a.Ref("Remove", c.Remove);
                                              // The panel itself attaches no handlers to these
                                              // buttons; they are referenced here for the page to
                                              // bind.
                                              a.Ref("ButtonFlags", c.ButtonFlags);
                                              a.Ref("ButtonSplittime", c.ButtonSplittime);
                                              a.Ref("ButtonWidth", c.ButtonWidth);
                                              a.Ref("ButtonIce", c.ButtonIce);
                                              a.Ref("ButtonStamps", c.ButtonStamps);
                                              a.Ref("ButtonRemove", c.ButtonRemove);
                                          });
    // Only the text and the button come from the scene. The menu manager that the help button
    // needs is handed over later by Setup.
    registry.Register<TrackEditorInfoElement>("TrackEditorInfoElement",
                                              [](TrackEditorInfoElement& c, SceneArchive& a)
                                              {
                                                  a.Ref("ShortInfoText", c.ShortInfoText);
                                                  a.Ref("ButtonHelp", c.ButtonHelp);
                                              });
    registry.Register<TrackEditorFinishElement>("TrackEditorFinishElement",
                                                [](TrackEditorFinishElement& c, SceneArchive& a)
                                                {
                                                    a.Ref("StatusText", c.StatusText);
                                                    a.Ref("IconOk", c.IconOk);
                                                    a.Ref("IconWarning", c.IconWarning);
                                                    a.Ref("ButtonSave", c.ButtonSave);
                                                    a.Ref("ButtonDelete", c.ButtonDelete);
                                                    a.Ref("ButtonDiscard", c.ButtonDiscard);
                                                    a.Ref("ButtonCancel", c.ButtonCancel);
                                                    // Open and Close use these two together: the
                                                    // background is switched directly, the panel through
                                                    // its transition.
                                                    a.Ref("PanelTransition", c.PanelTransition);
                                                    a.Ref("Background", c.Background);
                                                });
}

} // namespace korveld::menu
