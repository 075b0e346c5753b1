/*
 * Fills the two texts of the loading indicator, a message and a whole percent, and skips whichever
 * text is not set.
 */
#include "game/core/LoadingPopup.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace korveld
{

void LoadingPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // Unlike LicensePopup, this popup also opens without parameters of its own type; the message
    // is then emptied, so no text from an earlier use remains.
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    SetMessage(own != nullptr ? own->Message : std::string());
    Popup::Open(std::move(parameters));
}

void LoadingPopup::SetMessage(const std::string& message)
{
    if (TextMessage != nullptr)
    {
        TextMessage->SetText(message);
    }
}

void LoadingPopup::OnProgress(float progress)
{
    if (TextProgress != nullptr)
    {
        // The cast cuts off the fraction: 0.559 shows as 55%, and 100% appears only once progress
        // reaches 1.
        TextProgress->SetText(std::to_string(static_cast<int>(progress * 100.0f)) + "%");
    }
}

void LoadingPopup::EnableProgress(bool enable)
{
    if (TextProgress != nullptr)
    {
        // Hides the whole text object, so the last percent text is kept while it is off.
        TextProgress->GetGameObject()->SetActive(enable);
    }
}

void LoadingPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextMessage);
    context.Remap(TextProgress);
}

} // namespace korveld
