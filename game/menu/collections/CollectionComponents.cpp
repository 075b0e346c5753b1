/*
 * Tells the component registry how four collection components exchange their fields with a scene
 * archive. Each registration pairs a type name with a function that gets a component and the
 * archive and hands over the fields one by one under fixed names. RegisterCollectionComponents has
 * to run before a scene that contains these components is loaded, since the registry learns of
 * them here.
 */
#include "game/menu/collections/CollectionComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/collections/CollectionDetails.h"
#include "game/menu/collections/CollectionPanelTutorials.h"
#include "game/menu/collections/Collections.h"

namespace korveld::menu
{

using engine::SceneArchive;

// A new serialized member needs both its declaration in the component and a line here; with the
// declaration alone it keeps its default value, and nothing fails to compile.
void RegisterCollectionComponents()
{
    auto& registry = engine::ComponentRegistry::Get();
    // The type is given twice, as template argument and as string. The compiler checks only the
    // first, so a misspelt string would show up only when a scene is read.
    registry.Register<CollectionPanelTutorials>("CollectionPanelTutorials",
                                                [](CollectionPanelTutorials& c, SceneArchive& a)
                                                {
                                                    // Field takes plain values such as this count, while
                                                    // Ref takes links to other objects in the scene. The
                                                    // call has to fit the kind of member.
                                                    a.Field("VisibleElementCount", c.VisibleElementCount);
                                                    a.Ref("FeaturedTemplate", c.FeaturedTemplate);
                                                    a.Ref("ListTemplate", c.ListTemplate);
                                                    a.Ref("FeaturedRoot", c.FeaturedRoot);
                                                    a.Ref("ListRoot", c.ListRoot);
                                                    a.Ref("TextNotAvailable", c.TextNotAvailable);
                                                });
    registry.Register<Collections>("Collections",
                                   [](Collections& c, SceneArchive& a)
                                   {
                                       // Hands over the fields this component has as a page. Only
                                       // Collections and CollectionDetails make this call; without
                                       // it those fields would be missing from the exchange.
                                       SerializePageFields(c, a);
                                       // Refs is the form for a whole list of links, where Ref
                                       // takes a single one.
                                       a.Refs("Panels", c.Panels);
                                       a.Ref("TutorialButton", c.TutorialButton);
                                       a.Ref("ChallengesButton", c.ChallengesButton);
                                       a.Field("ListItemCount", c.ListItemCount);
                                       a.Ref("Description", c.Description);
                                       a.Ref("ButtonHelp", c.ButtonHelp);
                                       a.Ref("ButtonBack", c.ButtonBack);
                                   });
    registry.Register<CollectionEntryElement>("CollectionEntryElement",
                                              [](CollectionEntryElement& c, SceneArchive& a)
                                              {
                                                  // The strings are the names used on the archive's
                                                  // side. A member can be renamed in C++ as long as
                                                  // its string stays; changing the string would cut
                                                  // the link to scenes stored under the old name.
                                                  a.Ref("TrackNameText", c.TrackNameText);
                                                  a.Ref("TrackAreaText", c.TrackAreaText);
                                                  a.Ref("StateText", c.StateText);
                                                  a.Ref("NextLevelText", c.NextLevelText);
                                                  a.Ref("WeatherBackgroundImage", c.WeatherBackgroundImage);
                                                  a.Ref("RaceTypeImage", c.RaceTypeImage);
                                                  a.Ref("Background", c.Background);
                                                  a.Ref("RowButton", c.RowButton);
                                                  // The sprites go through Field and not through Ref,
                                                  // unlike the images above: those are objects in the
                                                  // scene, these are values the component carries
                                                  // itself.
                                                  a.Field("SpriteSun", c.SpriteSun);
                                                  a.Field("SpriteSnow", c.SpriteSnow);
                                                  a.Field("SpriteIce", c.SpriteIce);
                                                  a.Field("SpriteDownhill", c.SpriteDownhill);
                                                  a.Field("SpriteSuperG", c.SpriteSuperG);
                                                  a.Field("SpriteSlalom", c.SpriteSlalom);
                                              });
    registry.Register<CollectionDetails>("CollectionDetails",
                                         [](CollectionDetails& c, SceneArchive& a)
                                         {
                                             SerializePageFields(c, a);
                                             // Both templates are linked separately from the roots
                                             // their copies belong under, so each pair has to be
                                             // set in the scene.
                                             a.Ref("EntryTemplate", c.EntryTemplate);
                                             a.Ref("RaceListRoot", c.RaceListRoot);
                                             a.Ref("NameText", c.NameText);
                                             a.Ref("DescriptionText", c.DescriptionText);
                                             a.Ref("RewardTemplate", c.RewardTemplate);
                                             a.Ref("RewardsContent", c.RewardsContent);
                                             a.Ref("ChallengeStatusText", c.ChallengeStatusText);
                                             a.Ref("DevButton", c.DevButton);
                                             // ButtonHelp and ButtonBack carry the same names in
                                             // Collections. They do not clash, because each
                                             // function hands over the fields of its own
                                             // component.
                                             a.Ref("ButtonRewards", c.ButtonRewards);
                                             a.Ref("ButtonHelp", c.ButtonHelp);
                                             a.Ref("ButtonBack", c.ButtonBack);
                                         });
}

} // namespace korveld::menu
