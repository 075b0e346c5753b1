/*
 * Tells the engine's component registry how the back-office popups and their list rows are filled
 * from a scene archive. Each registration joins a component type, a name and a binder, a small
 * function that pairs archive keys with members of the component. Nothing is read here: the
 * binders do their work when they are called with a component and an archive. The three player
 * list popups share one binder for their common part, while the others spell out their keys
 * themselves.
 */
#include "game/menu/backoffice/BackofficeComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/backoffice/DevCodePopups.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/backoffice/DevPlayersPopup.h"

namespace korveld
{

// The strings are separate from the C++ names, even where both read the same. Renaming a member
// leaves its key alone, but changing a key or a component name changes what is looked up, so the
// scene data has to change with it.
void RegisterBackofficeComponents()
{
    using engine::SceneArchive;
    // Bound by reference so that the entries go into the registry Get() hands out and not into a
    // local copy.
    auto& registry = engine::ComponentRegistry::Get();
    // The template argument fixes the type the binder receives. The row elements (this one,
    // InventoryElement and CodeListElement) have references only; AllowCancel belongs to the
    // popups.
    registry.Register<PlayerElement>("PlayerElement",
                                     [](PlayerElement& c, SceneArchive& a)
                                     {
                                         a.Ref("TextPlayerName", c.TextPlayerName);
                                         a.Ref("TextPlayerEmail", c.TextPlayerEmail);
                                         a.Ref("TextPlayerId", c.TextPlayerId);
                                         a.Ref("TextAvgScore", c.TextAvgScore);
                                         a.Ref("TextCreationDate", c.TextCreationDate);
                                         a.Ref("ButtonValidated", c.ButtonValidated);
                                         a.Ref("ButtonBanned", c.ButtonBanned);
                                         a.Ref("ButtonDelete", c.ButtonDelete);
                                         a.Ref("ButtonInventory", c.ButtonInventory);
                                         a.Ref("ButtonTracks", c.ButtonTracks);
                                         a.Ref("ButtonReplays", c.ButtonReplays);
                                         a.Ref("InventoryText", c.InventoryText);
                                         a.Ref("ReplaysText", c.ReplaysText);
                                         a.Ref("TracksText", c.TracksText);
                                     });
    registry.Register<DevPlayersPopup>("DevPlayersPopup",
                                       [](DevPlayersPopup& c, SceneArchive& a)
                                       {
                                           // Plain values go through Field, links to other objects
                                           // through Ref. Each popup's binding has to name
                                           // AllowCancel, directly or through playerList below,
                                           // because one binder does not pick up the keys of
                                           // another.
                                           a.Field("AllowCancel", c.AllowCancel);
                                           // This popup's key is PlayerElementTemplate, where the
                                           // other lists use ElementTemplate, so the shared
                                           // playerList binder would not fit it.
                                           a.Ref("PlayerElementTemplate", c.PlayerElementTemplate);
                                           a.Ref("Content", c.Content);
                                           a.Ref("ButtonNext", c.ButtonNext);
                                           a.Ref("ButtonPrev", c.ButtonPrev);
                                           a.Ref("ButtonNext10", c.ButtonNext10);
                                           a.Ref("ButtonPrev10", c.ButtonPrev10);
                                           a.Ref("ButtonClose", c.ButtonClose);
                                       });
    registry.Register<InventoryElement>("InventoryElement",
                                        [](InventoryElement& c, SceneArchive& a)
                                        {
                                            a.Ref("TextItemName", c.TextItemName);
                                            a.Ref("TextItemType", c.TextItemType);
                                            a.Ref("TextItemCount", c.TextItemCount);
                                            // The player and code rows use the same key; each
                                            // binder writes it to the member of its own type.
                                            a.Ref("ButtonDelete", c.ButtonDelete);
                                        });
    registry.Register<DevPutItemPopup>("DevPutItemPopup",
                                       [](DevPutItemPopup& c, SceneArchive& a)
                                       {
                                           a.Field("AllowCancel", c.AllowCancel);
                                           // DropdownItem and InputCount occur again in
                                           // DevCodePopup and are bound there separately, so a
                                           // rename here does not carry over.
                                           a.Ref("DropdownItem", c.DropdownItem);
                                           a.Ref("InputCount", c.InputCount);
                                           a.Ref("ButtonOk", c.ButtonOk);
                                           a.Ref("ButtonCancel", c.ButtonCancel);
                                       });
    registry.Register<CodeListElement>("CodeListElement",
                                       [](CodeListElement& c, SceneArchive& a)
                                       {
                                           a.Ref("TextCode", c.TextCode);
                                           a.Ref("TextType", c.TextType);
                                           a.Ref("TextCount", c.TextCount);
                                           a.Ref("TextItem", c.TextItem);
                                           a.Ref("TextItemCount", c.TextItemCount);
                                           a.Ref("ButtonDelete", c.ButtonDelete);
                                       });
    // Four of the five keys match playerList below, but this list has ButtonNewCode and no
    // TitleText, so it is bound on its own.
    registry.Register<DevCodeListPopup>("DevCodeListPopup",
                                        [](DevCodeListPopup& c, SceneArchive& a)
                                        {
                                            a.Field("AllowCancel", c.AllowCancel);
                                            a.Ref("ElementTemplate", c.ElementTemplate);
                                            a.Ref("Content", c.Content);
                                            a.Ref("ButtonNewCode", c.ButtonNewCode);
                                            a.Ref("ButtonClose", c.ButtonClose);
                                        });
    // Item and count as in DevPutItemPopup, with the code type added and ButtonGenerate in place
    // of ButtonOk.
    registry.Register<DevCodePopup>("DevCodePopup",
                                    [](DevCodePopup& c, SceneArchive& a)
                                    {
                                        a.Field("AllowCancel", c.AllowCancel);
                                        a.Ref("DropdownCodeType", c.DropdownCodeType);
                                        a.Ref("DropdownItem", c.DropdownItem);
                                        a.Ref("InputCount", c.InputCount);
                                        a.Ref("ButtonGenerate", c.ButtonGenerate);
                                        a.Ref("ButtonCancel", c.ButtonCancel);
                                    });
    registry.Register<DevTextInputPopup>("DevTextInputPopup",
                                         [](DevTextInputPopup& c, SceneArchive& a)
                                         {
                                             a.Field("AllowCancel", c.AllowCancel);
                                             a.Ref("DataInput", c.DataInput);
                                             a.Ref("ButtonOk", c.ButtonOk);
                                             a.Ref("ButtonCancel", c.ButtonCancel);
                                         });
    // The common part of the three popups below. It takes the base type, so a derived popup can be
    // passed as it is, and a key added here reaches all three.
    const auto playerList = [](DevPlayerListPopup& c, SceneArchive& a)
    {
        a.Field("AllowCancel", c.AllowCancel);
        a.Ref("ElementTemplate", c.ElementTemplate);
        a.Ref("Content", c.Content);
        a.Ref("TitleText", c.TitleText);
        a.Ref("ButtonClose", c.ButtonClose);
    };
    // playerList is a local of this function, so it is captured by value: a binder that is run
    // after the function has returned still has its own copy, where a reference would dangle.
    registry.Register<DevInventoryPopup>("DevInventoryPopup",
                                         [playerList](DevInventoryPopup& c, SceneArchive& a)
                                         {
                                             // The five shared keys come first, then the popup's
                                             // own button, which makes six in all.
                                             playerList(c, a);
                                             a.Ref("ButtonGiveItem", c.ButtonGiveItem);
                                         });
    // Adds no key of its own, so the five shared ones are the whole binding.
    registry.Register<DevTracksPopup>("DevTracksPopup", [playerList](DevTracksPopup& c, SceneArchive& a)
                                      { playerList(c, a); });
    // Bound just like DevTracksPopup, but it needs its own entry because the name and the
    // component type differ.
    registry.Register<DevReplaysPopup>("DevReplaysPopup", [playerList](DevReplaysPopup& c, SceneArchive& a)
                                       { playerList(c, a); });
}

} // namespace korveld
