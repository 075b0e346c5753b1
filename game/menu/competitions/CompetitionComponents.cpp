/*
 * Tells the engine's component registry which members of the competition components belong to the
 * scene data. Each type is registered under a name together with a function that receives one
 * instance and the archive, and passes the members to the archive one by one under a key. Pointers
 * to other scene objects go through Ref, a list of pointers through Refs, and plain values such as
 * colours and switches through Field. Pages and popups first hand over the members common to their
 * kind and then their own. RegisterCompetitionComponents is the way in and keeps no state itself.
 */
#include "game/menu/competitions/CompetitionComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeDevOptionsPopup.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/competitions/CornerGradient.h"
#include "game/menu/competitions/CountBadge.h"
#include "game/menu/competitions/CreateChallenge.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/competitions/StartRacePopup.h"

namespace korveld::menu
{

using engine::SceneArchive;

namespace
{
// Keeps this long member list out of the registration call, which takes a plain function as
// readily as a lambda. The keys repeat the member names but are separate strings: renaming a
// member in C++ does not touch the scenes, while changing a key parts the member from the data
// stored under the old one.
void ListElementFields(ChallengeListElement& c, SceneArchive& a)
{
    a.Ref("ChallengeNameText", c.ChallengeNameText);
    a.Ref("NextDateText", c.NextDateText);
    a.Ref("CreatorText", c.CreatorText);
    a.Ref("FlagsText", c.FlagsText);
    a.Ref("PublicPrivateIcon", c.PublicPrivateIcon);
    a.Ref("FlagsIcon", c.FlagsIcon);
    a.Ref("ParticipatingIcon", c.ParticipatingIcon);
    a.Ref("ElementSelectButton", c.ElementSelectButton);
    a.Ref("Gradient", c.Gradient);
    // From here on the members are values the row holds itself, not links to other objects, hence
    // Field in place of Ref. The pictures are among them: the row carries its set of alternatives
    // as data, while the widgets, such as PublicPrivateIcon and FlagsIcon, are references listed
    // above.
    a.Field("ElementStyle", c.ElementStyle);
    a.Field("ColorFuture", c.ColorFuture);
    a.Field("ColorActive", c.ColorActive);
    a.Field("ColorFinished", c.ColorFinished);
    a.Field("ImagePrivate", c.ImagePrivate);
    a.Field("ImagePublic", c.ImagePublic);
    a.Field("ImagePrivateJoined", c.ImagePrivateJoined);
    a.Field("ImageParticipating", c.ImageParticipating);
    a.Field("ImageNotParticipating", c.ImageNotParticipating);
    a.Field("ImageOfficial", c.ImageOfficial);
    a.Field("ImageOfficialCup", c.ImageOfficialCup);
    a.Field("ImageCommunity", c.ImageCommunity);
    a.Field("ImageCommunityCup", c.ImageCommunityCup);
}

// Follows the same split as ListElementFields: references first, then values. A second track name
// and a second race type image are archived beside the first ones, so one component type carries
// both sets of references and needs no variant of its own in the registry.
void EntryFields(ChallengeEntryElement& c, SceneArchive& a)
{
    a.Ref("TrackNameText", c.TrackNameText);
    a.Ref("TrackAreaText", c.TrackAreaText);
    a.Ref("DateText", c.DateText);
    a.Ref("StateText", c.StateText);
    a.Ref("RankText", c.RankText);
    a.Ref("ScoreText", c.ScoreText);
    a.Ref("TrackName2Text", c.TrackName2Text);
    a.Ref("CombiText", c.CombiText);
    a.Ref("WeatherBackgroundImage", c.WeatherBackgroundImage);
    a.Ref("RaceTypeImage", c.RaceTypeImage);
    a.Ref("RaceType2Image", c.RaceType2Image);
    a.Ref("RowButton", c.RowButton);
    a.Ref("Gradient", c.Gradient);
    // The keys ColorFuture, ColorActive and ColorFinished also occur in ListElementFields, but
    // they belong to another type there. Recolouring the competition rows in a scene therefore
    // leaves these entry rows as they are, and the other way round. ColorUpNext is archived for
    // entries alone.
    a.Field("ColorFuture", c.ColorFuture);
    a.Field("ColorActive", c.ColorActive);
    a.Field("ColorFinished", c.ColorFinished);
    a.Field("ColorUpNext", c.ColorUpNext);
    a.Field("SpriteSun", c.SpriteSun);
    a.Field("SpriteSnow", c.SpriteSnow);
    a.Field("SpriteIce", c.SpriteIce);
    a.Field("SpriteHidden", c.SpriteHidden);
    a.Field("SpriteDownhill", c.SpriteDownhill);
    a.Field("SpriteSuperG", c.SpriteSuperG);
    a.Field("SpriteSlalom", c.SpriteSlalom);
}
} // namespace

// The functions passed in below capture nothing and work just on the instance and archive they are
// given. They can therefore be kept and called long after this function has returned. A component
// missing from this list cannot be found in the registry by its name.
void RegisterCompetitionComponents()
{
    // The developer options bring their own registration function; calling it here means that the
    // program needs one call for the whole competition area.
    RegisterChallengeDevOptionsComponents();
    // The reference matters: a plain auto would ask for a copy, and the registrations would not
    // reach the shared registry.
    auto& registry = engine::ComponentRegistry::Get();
    // The name equals what CornerGradient::TypeName returns, as it does for CountBadge and
    // Challenges; keep the two strings the same when a type is renamed. All four corners are
    // archived although Apply tints with BottomRight alone. Target may stay unset, since Apply
    // tests it for null.
    registry.Register<CornerGradient>("CornerGradient",
                                      [](CornerGradient& c, SceneArchive& a)
                                      {
                                          a.Field("TopLeft", c.TopLeft);
                                          a.Field("TopRight", c.TopRight);
                                          a.Field("BottomRight", c.BottomRight);
                                          a.Field("BottomLeft", c.BottomLeft);
                                          a.Ref("Target", c.Target);
                                      });
    // Just the scene-made part of the badge is listed. The wrapped circle, its colours and the
    // bound flag are left out because CountBadge::Circle builds the circle from these members on
    // first use.
    registry.Register<CountBadge>("CountBadge",
                                  [](CountBadge& c, SceneArchive& a)
                                  {
                                      a.Ref("Background", c.Background);
                                      a.Ref("Text", c.Text);
                                      // Has to be in place before the first counter call, since
                                      // CountBadge::Circle copies the value once while building
                                      // and does not look at it again until a clone resets the
                                      // binding.
                                      a.Field("HideWhenZero", c.HideWhenZero);
                                  });
    registry.Register<ChallengeListElement>("ChallengeListElement", ListElementFields);
    // This panel and the official one have seven keys in common, from VisibleElementCount to
    // ViewButton, and each spells them out in its own lambda. A member added to both panels
    // therefore needs an entry in both places; an entry in one does nothing for the other.
    registry.Register<ChallengePanelElementFeatured>("ChallengePanelElementFeatured",
                                                     [](ChallengePanelElementFeatured& c, SceneArchive& a)
                                                     {
                                                         a.Field("VisibleElementCount", c.VisibleElementCount);
                                                         a.Ref("FeaturedTemplate", c.FeaturedTemplate);
                                                         a.Ref("CurrentRoot", c.CurrentRoot);
                                                         a.Ref("FinishedRoot", c.FinishedRoot);
                                                         a.Ref("FinishedScroll", c.FinishedScroll);
                                                         a.Ref("TextNotAvailable", c.TextNotAvailable);
                                                         a.Ref("ButtonPrevText", c.ButtonPrevText);
                                                         a.Ref("ViewButton", c.ViewButton);
                                                     });
    // Differs from the featured panel in its containers: CupRoot and ChallengeRoot take the place
    // of CurrentRoot, and ListTemplate and CurrentView come on top. The finished part uses the
    // same keys as there.
    registry.Register<ChallengePanelElementOfficial>("ChallengePanelElementOfficial",
                                                     [](ChallengePanelElementOfficial& c, SceneArchive& a)
                                                     {
                                                         a.Field("VisibleElementCount", c.VisibleElementCount);
                                                         a.Ref("FeaturedTemplate", c.FeaturedTemplate);
                                                         a.Ref("ListTemplate", c.ListTemplate);
                                                         a.Ref("CupRoot", c.CupRoot);
                                                         a.Ref("ChallengeRoot", c.ChallengeRoot);
                                                         a.Ref("FinishedRoot", c.FinishedRoot);
                                                         a.Ref("FinishedScroll", c.FinishedScroll);
                                                         a.Ref("CurrentView", c.CurrentView);
                                                         a.Ref("TextNotAvailable", c.TextNotAvailable);
                                                         a.Ref("ButtonPrevText", c.ButtonPrevText);
                                                         a.Ref("ViewButton", c.ViewButton);
                                                     });
    // The smallest of the three panels: one template, one container and its scroll area, with no
    // separate place for finished competitions.
    registry.Register<ChallengePanelElementPublic>("ChallengePanelElementPublic",
                                                   [](ChallengePanelElementPublic& c, SceneArchive& a)
                                                   {
                                                       a.Field("VisibleElementCount", c.VisibleElementCount);
                                                       a.Ref("ListTemplate", c.ListTemplate);
                                                       a.Ref("ListRoot", c.ListRoot);
                                                       a.Ref("ListScroll", c.ListScroll);
                                                   });
    // The sort order, the active panel and the back flag are private and not archived, so a loaded
    // page starts from the defaults in the class: the official search type, panel -1 and false.
    registry.Register<Challenges>("Challenges",
                                  [](Challenges& c, SceneArchive& a)
                                  {
                                      // Adds the members a page has from its common base, which
                                      // the lines below do not mention. ChallengeDetails and
                                      // CreateChallenge make the same call; a new page registered
                                      // without it would have just its own members archived.
                                      SerializePageFields(c, a);
                                      a.Ref("ButtonCreate", c.ButtonCreate);
                                      a.Ref("CreateCounter", c.CreateCounter);
                                      // Refs, not Ref, because Panels is a vector of pointers.
                                      // Adding a panel to the scene needs no change here.
                                      a.Refs("Panels", c.Panels);
                                      a.Ref("OfficalButton", c.OfficalButton);
                                      a.Ref("FeaturedButton", c.FeaturedButton);
                                      a.Ref("CommunityButton", c.CommunityButton);
                                      a.Ref("CounterOfficial", c.CounterOfficial);
                                      a.Ref("CounterFeatured", c.CounterFeatured);
                                      a.Ref("CounterCommunity", c.CounterCommunity);
                                      a.Ref("PublicButton", c.PublicButton);
                                      a.Ref("PrivateButton", c.PrivateButton);
                                      a.Ref("ButtonBack", c.ButtonBack);
                                  });
    // Uses the named function from the top of the file, like ChallengeListElement, because the
    // list is long.
    registry.Register<ChallengeEntryElement>("ChallengeEntryElement", EntryFields);
    registry.Register<ChallengeGroupElement>("ChallengeGroupElement",
                                             [](ChallengeGroupElement& c, SceneArchive& a)
                                             {
                                                 a.Ref("GroupName", c.GroupName);
                                                 a.Ref("ListRoot", c.ListRoot);
                                             });
    // The key Text is used by CountBadge as well. That is no clash, because each function lists
    // the keys of one component type and the same word can stand for a member in several of them.
    registry.Register<PanelDescriptionElement>("PanelDescriptionElement",
                                               [](PanelDescriptionElement& c, SceneArchive& a)
                                               { a.Ref("Text", c.Text); });
    registry.Register<PanelRankingElement>("PanelRankingElement",
                                           [](PanelRankingElement& c, SceneArchive& a)
                                           {
                                               a.Ref("TextRank", c.TextRank);
                                               a.Ref("TextScore", c.TextScore);
                                           });
    // The two colours are values and travel with the element, while the item picture and the
    // checkmark are references to image objects, which is why Field follows Ref here too.
    registry.Register<RewardElement>("RewardElement",
                                     [](RewardElement& c, SceneArchive& a)
                                     {
                                         a.Ref("TextCondition", c.TextCondition);
                                         a.Ref("TextItemName", c.TextItemName);
                                         a.Ref("ImageItem", c.ImageItem);
                                         a.Ref("ImageCheckmark", c.ImageCheckmark);
                                         a.Field("ColorPending", c.ColorPending);
                                         a.Field("ColorDone", c.ColorDone);
                                     });
    // A template and the container for its copies are separate references, so the look of a reward
    // row can be changed in the scene without touching this code.
    registry.Register<PanelRewardsElement>("PanelRewardsElement",
                                           [](PanelRewardsElement& c, SceneArchive& a)
                                           {
                                               a.Ref("ListRoot", c.ListRoot);
                                               a.Ref("RewardsElementTemplate", c.RewardsElementTemplate);
                                           });
    // The page refers to several templates, and they are archived as links to objects and not as
    // copies of their contents. An edit to a template in the scene thus needs no new entry here as
    // long as the link itself stays.
    registry.Register<ChallengeDetails>("ChallengeDetails",
                                        [](ChallengeDetails& c, SceneArchive& a)
                                        {
                                            SerializePageFields(c, a);
                                            a.Ref("EntryElementTemplate", c.EntryElementTemplate);
                                            a.Ref("CombiElementTemplate", c.CombiElementTemplate);
                                            a.Ref("ChallengeGroupTemplate", c.ChallengeGroupTemplate);
                                            a.Ref("RaceListRoot", c.RaceListRoot);
                                            a.Ref("NameText", c.NameText);
                                            a.Ref("InfoText", c.InfoText);
                                            a.Ref("ButtonRequest", c.ButtonRequest);
                                            a.Ref("JoinButtonObj", c.JoinButtonObj);
                                            a.Ref("DescriptionTemplate", c.DescriptionTemplate);
                                            a.Ref("RewardsTemplate", c.RewardsTemplate);
                                            a.Ref("RankingInfoTemplate", c.RankingInfoTemplate);
                                            a.Ref("RightPanelRoot", c.RightPanelRoot);
                                            a.Ref("DevButton", c.DevButton);
                                            a.Ref("RewardsButton", c.RewardsButton);
                                            a.Ref("ButtonOverallScores", c.ButtonOverallScores);
                                            a.Ref("ButtonBack", c.ButtonBack);
                                        });
    // Registered apart from StartRacePopup and without the popup members, because this type is
    // archived as an element in its own right.
    registry.Register<StartRacePopupElement>("StartRacePopupElement",
                                             [](StartRacePopupElement& c, SceneArchive& a)
                                             {
                                                 a.Ref("ButtonScoreboard", c.ButtonScoreboard);
                                                 a.Ref("ButtonTraining", c.ButtonTraining);
                                                 a.Ref("ButtonRace", c.ButtonRace);
                                                 a.Ref("TitleText", c.TitleText);
                                                 a.Ref("Content", c.Content);
                                             });
    registry.Register<StartRacePopup>("StartRacePopup",
                                      [](StartRacePopup& c, SceneArchive& a)
                                      {
                                          // The counterpart of SerializePageFields for popups.
                                          // JoinPopup and ChallengeOptionsPopup call it too, and
                                          // as with pages it comes ahead of the popup's own
                                          // members.
                                          SerializePopupFields(c, a);
                                          a.Ref("Panel1", c.Panel1);
                                          a.Ref("Panel2", c.Panel2);
                                          a.Ref("OverallRankingObj", c.OverallRankingObj);
                                          a.Ref("ButtonOverallRanking", c.ButtonOverallRanking);
                                          a.Ref("ButtonClose", c.ButtonClose);
                                      });
    registry.Register<JoinPopup>("JoinPopup",
                                 [](JoinPopup& c, SceneArchive& a)
                                 {
                                     SerializePopupFields(c, a);
                                     a.Ref("CodeInputField", c.CodeInputField);
                                     a.Ref("ButtonJoin", c.ButtonJoin);
                                     a.Ref("ButtonCancel", c.ButtonCancel);
                                 });
    // Holds the same eight references that CreateChallenge::RemapReferences goes through. A new
    // reference needs a line in both: without this one it is not filled from the scene, and
    // without the other a cloned page goes on pointing at the objects of its source. The record,
    // the clock and the controller are set at run time by Setup and Open.
    registry.Register<CreateChallenge>("CreateChallenge",
                                       [](CreateChallenge& c, SceneArchive& a)
                                       {
                                           SerializePageFields(c, a);
                                           a.Ref("ChallengeNameText", c.ChallengeNameText);
                                           // CreateChallenge::UpdateView clears this container
                                           // before it copies a template into it for each event,
                                           // so the two templates have to sit outside it in the
                                           // scene.
                                           a.Ref("ScrollViewContent", c.ScrollViewContent);
                                           a.Ref("ElementTemplate", c.ElementTemplate);
                                           a.Ref("CombiTemplate", c.CombiTemplate);
                                           a.Ref("AddTrackButton", c.AddTrackButton);
                                           a.Ref("NameButton", c.NameButton);
                                           a.Ref("OptionsButton", c.OptionsButton);
                                           a.Ref("ButtonBack", c.ButtonBack);
                                       });
    // Just the widgets are archived. What the toggles and the description start with comes from
    // the parameters that CreateChallenge::OnOptionsClick builds from the edited record.
    registry.Register<ChallengeOptionsPopup>("ChallengeOptionsPopup",
                                             [](ChallengeOptionsPopup& c, SceneArchive& a)
                                             {
                                                 SerializePopupFields(c, a);
                                                 a.Ref("TogglePrivate", c.TogglePrivate);
                                                 a.Ref("ToggleHideWeather", c.ToggleHideWeather);
                                                 a.Ref("InputDescription", c.InputDescription);
                                                 a.Ref("ButtonConfirm", c.ButtonConfirm);
                                                 a.Ref("ButtonCancel", c.ButtonCancel);
                                                 a.Ref("ButtonHelp", c.ButtonHelp);
                                             });
}

} // namespace korveld::menu
