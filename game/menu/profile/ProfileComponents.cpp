/*
 * Tells the component registry how the profile screen's components are filled from a scene
 * archive. Each registration pairs a type name with a function that offers the component's
 * reference members to the archive, one name per member. These functions capture nothing and work
 * only on the component and archive they are given, so the three registrations share no state
 * beyond the registry itself. Page and popup fields common to other screens go through shared
 * helpers, and the type's own fields follow.
 */
#include "game/menu/profile/ProfileComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/menu/profile/Player.h"

namespace korveld::menu
{

using engine::SceneArchive;

// A reference member added to one of these classes needs its own Ref line here as well. Without
// one, a member of Player stays at the null it is declared with.
void RegisterProfileComponents()
{
    auto& registry = engine::ComponentRegistry::Get();
    // The string matches what Player::TypeName() returns, so the two have to change together. The
    // page's two controller pointers are private and not offered to the archive; code has to set
    // them.
    registry.Register<Player>("Player",
                              [](Player& c, SceneArchive& a)
                              {
                                  SerializePageFields(c, a);
                                  a.Ref("BrightnessSlider", c.BrightnessSlider);
                                  a.Ref("HueSlider", c.HueSlider);
                                  a.Ref("BrightnessColorImage", c.BrightnessColorImage);
                                  a.Ref("HueColorImage", c.HueColorImage);
                                  a.Ref("PlayerNameText", c.PlayerNameText);
                                  // These two are bound as whole objects rather than as Button
                                  // components, which lets the page show or hide them outright.
                                  a.Ref("ButtonPlayers", c.ButtonPlayers);
                                  a.Ref("ButtonShowCodes", c.ButtonShowCodes);
                                  a.Ref("ImageHelmet", c.ImageHelmet);
                                  a.Ref("ImageGlasses", c.ImageGlasses);
                                  a.Ref("ImageDress", c.ImageDress);
                                  a.Ref("ImageGloves", c.ImageGloves);
                                  a.Ref("ImageBoots", c.ImageBoots);
                                  a.Ref("ImageSki", c.ImageSki);
                                  a.Ref("ImageSticks", c.ImageSticks);
                                  a.Ref("ImageCountry", c.ImageCountry);
                                  a.Ref("TextCountry", c.TextCountry);
                                  a.Ref("StartnumberInputField", c.StartnumberInputField);
                                  a.Ref("ToggleMale", c.ToggleMale);
                                  a.Ref("ToggleFemale", c.ToggleFemale);
                                  a.Ref("ToggleGroupSex", c.ToggleGroupSex);
                                  a.Ref("ButtonCountry", c.ButtonCountry);
                                  a.Ref("ButtonStartnumberDown", c.ButtonStartnumberDown);
                                  a.Ref("ButtonStartnumberUp", c.ButtonStartnumberUp);
                                  a.Ref("ButtonRedeem", c.ButtonRedeem);
                                  a.Ref("ButtonStatistics", c.ButtonStatistics);
                                  a.Ref("ButtonHelp", c.ButtonHelp);
                                  a.Ref("ButtonBack", c.ButtonBack);
                              });
    // No shared helper is involved for this type, so these three references are all that its
    // registration binds.
    registry.Register<ItemElement>("ItemElement",
                                   [](ItemElement& c, SceneArchive& a)
                                   {
                                       a.Ref("Image", c.Image);
                                       a.Ref("ItemName", c.ItemName);
                                       a.Ref("Button", c.Button);
                                   });
    registry.Register<ItemSelectionPopup>("ItemSelectionPopup",
                                          [](ItemSelectionPopup& c, SceneArchive& a)
                                          {
                                              // Popup counterpart of the page helper used for
                                              // Player.
                                              SerializePopupFields(c, a);
                                              a.Ref("ItemElementTemplate", c.ItemElementTemplate);
                                              a.Ref("Content", c.Content);
                                              a.Ref("ButtonCancel", c.ButtonCancel);
                                          });
}

} // namespace korveld::menu
