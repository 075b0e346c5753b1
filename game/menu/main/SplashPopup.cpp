/*
 * Fills the cover's two texts from the opening parameters and points its widget references at the
 * copies when the popup is cloned.
 */
#include "game/menu/main/SplashPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korveld::menu
{

void SplashPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The cast gives null for missing parameters as well as for another type, so one test covers
    // both.
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("splash popup: invalid parameters");
    }
    Popup::Open(parameters);
    if (TextTop != nullptr)
    {
        TextTop->SetText(own != nullptr ? own->TopText : "");
    }
    if (TextBottom != nullptr)
    {
        TextBottom->SetText(own != nullptr ? own->BottomText : "");
    }
}

void SplashPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Image);
    context.Remap(TextTop);
    context.Remap(TextBottom);
}

} // namespace korveld::menu
