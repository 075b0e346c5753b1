/*
 * Small helpers for bound widgets and scene data. The widget helpers skip a null pointer, so a
 * screen can run on a scene that lacks some controls.
 */
#include "game/menu/MenuBinding.h"

#include "engine/assets/SceneArchive.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/MenuPage.h"
#include "game/core/Popup.h"
#include "game/core/StateService.h"

namespace korveld::menu
{

void BindClick(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        // The listener's id is not kept here, so unlike a ListenerSet entry it cannot be removed
        // later; whatever the action captures must stay valid while the button can be clicked.
        button->OnClick().AddListener(std::move(action));
    }
}

void SetText(engine::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

void SerializePageFields(MenuPage& page, engine::SceneArchive& a)
{
    a.Field("AlwaysVisible", page.AlwaysVisible);
    a.Field("SceneLocation", page.SceneLocation);
    a.Field("PageId", page.PageId);
}

void SerializePopupFields(Popup& popup, engine::SceneArchive& a)
{
    a.Field("AllowCancel", popup.AllowCancel);
}

bool BackOfficeEnabled()
{
    // The stored switch is read in development builds only.
    return engine::Platform::Get().IsDevelopmentBuild() && StateService::Get().ConfigState.EnableBoui;
}

void SetInteractable(engine::Selectable* selectable, bool interactable)
{
    if (selectable != nullptr)
    {
        selectable->SetInteractable(interactable);
    }
}

} // namespace korveld::menu
