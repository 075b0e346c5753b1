/*
 * Shows a message with one button per option and reports the index of the one clicked. Each Open
 * rebuilds the buttons from the template and stores the new callback; a click goes through
 * OnOptionClick, which closes with a Result before calling that callback.
 */
#include "game/core/DialogPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"

namespace korveld
{

void DialogPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    if (MessageText != nullptr)
    {
        MessageText->SetText(own->Message);
    }
    if (ButtonSpace != nullptr && ButtonTemplate != nullptr)
    {
        // Buttons of an earlier opening go first; otherwise their listeners would still answer
        // with old indices next to the new options.
        ClearChildren(*ButtonSpace, ButtonTemplate);
        for (int i = 0; i < static_cast<int>(own->Options.size()); ++i)
        {
            engine::GameObject* button = InstantiateFromTemplate(*ButtonTemplate, *ButtonSpace);
            if (engine::Text* label = FirstTextIn(*button))
            {
                label->SetText(own->Options[static_cast<std::size_t>(i)]);
            }
            if (auto* control = button->GetComponent<engine::Button>())
            {
                // The index is captured by value, so each button keeps its own: with three options
                // the last one answers 2.
                control->OnClick().AddListener([this, i] { OnOptionClick(i); });
            }
        }
    }
    mCallback = own->OptionCallback;
}

void DialogPopup::OnOptionClick(int idx)
{
    // The callback may open this popup again: keep it before closing.
    std::function<void(int)> callback = mCallback;
    // The result is delivered before the callback runs, so a callback that opens this popup again
    // is not undone by this Close.
    Close(std::make_shared<Result>(idx));
    if (callback)
    {
        callback(idx);
    }
}

void DialogPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(MessageText);
    context.Remap(ButtonSpace);
    context.Remap(ButtonTemplate);
}

} // namespace korveld
