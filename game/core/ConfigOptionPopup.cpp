/*
 * Fills two chooser popups, one with text rows and one with icon buttons, and reports which entry
 * was clicked. Open keeps the parameters, clones the element template once per option and sizes
 * the window to the count. A click runs from the element through its stored callback to
 * OnItemClick and on to the shared Choose, which closes the popup before calling the caller's
 * function. Cancel closes with a null result and runs no callback. The index passed along is the
 * option's position in the parameter list.
 */
#include "game/core/ConfigOptionPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"

#include <algorithm>

namespace korveld
{

template <class Derived> void ChooserPopup<Derived>::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (ButtonCancel != nullptr)
    {
        ButtonCancel->OnClick().AddListener([this] { Cancel(); });
    }
}

template <class Derived> void ChooserPopup<Derived>::Choose(int idx, const std::function<void(int)>& callback)
{
    // Kept before closing: the callback may open this popup again.
    std::function<void(int)> keep = callback;
    // Result is nested in the template, so each chooser has its own distinct result type, and a
    // cast to the other chooser's Result fails. After this call only the local copy and idx are
    // used.
    Close(std::make_shared<Result>(idx));
    if (keep)
    {
        keep(idx);
    }
}

// Covers the references both choosers share. A new pointer field in ChooserPopup needs its own
// line here to take part in the cloning.
template <class Derived> void ChooserPopup<Derived>::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ElementTemplate);
    context.Remap(Content);
    context.Remap(Window);
    context.Remap(Background);
    context.Remap(ButtonCancel);
}

// The member templates are defined in this source file, so other sources can link to them only
// through these instantiations. A further chooser type needs a line of its own.
template class ChooserPopup<ConfigOptionPopup>;
template class ChooserPopup<VisualOptionPopup>;

// ---- Text chooser ----

void ConfigOptionElement::Setup(int index, const std::string& itemName, std::function<void(int)> callback)
{
    mIndex = index;
    mCallback = std::move(callback);
    if (Name != nullptr)
    {
        Name->SetText(itemName);
    }
    // Each call adds another listener, so Setup is meant to run once per element, as Open does
    // with fresh clones.
    if (Button != nullptr)
    {
        Button->OnClick().AddListener([this] { OnClick(); });
    }
}

void ConfigOptionElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void ConfigOptionElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Name);
    context.Remap(Button);
}

float ConfigOptionPopup::WindowExtent(int count, float background, float row)
{
    const float n = static_cast<float>(count);
    // There is one gap fewer than there are rows: three rows of 100 need 300 + 4 + 10 = 314. Ten
    // rows need 1028, so a background of 900 limits the window to 900. A count of zero leaves 8.
    return std::min(background, n * row + (n - 1.0f) * ROW_GAP + PADDING);
}

void ConfigOptionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    // The cast yields null for a null pointer or for another popup's parameters. The member is
    // then null too, so a click on a row left from an earlier Open passes on no callback.
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    if (mParameters == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    if (Content != nullptr && ElementTemplate != nullptr)
    {
        // Removes the rows of the previous Open. The template is handed over as well because the
        // loop below still clones from it.
        ClearChildren(*Content, ElementTemplate);
        for (int i = 0; i < static_cast<int>(mParameters->Options.size()); ++i)
        {
            engine::GameObject* row = InstantiateFromTemplate(*ElementTemplate, *Content);
            if (auto* element = row != nullptr ? row->GetComponent<ConfigOptionElement>() : nullptr)
            {
                element->Setup(i, mParameters->Options[static_cast<std::size_t>(i)], [this](int idx) { OnItemClick(idx); });
            }
        }
    }
    if (Window != nullptr && Background != nullptr)
    {
        Window->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                          WindowExtent(static_cast<int>(mParameters->Options.size()),
                                                       Background->GetSize().y, ROW_HEIGHT));
    }
}

void ConfigOptionPopup::OnItemClick(int idx)
{
    // A missing parameter object becomes an empty function, which Choose accepts: the popup still
    // closes with the index.
    Choose(idx, mParameters != nullptr ? mParameters->Callback : nullptr);
}

// ---- Icon chooser ----

void OptionButtonElement::Setup(int index, const std::string& itemName, engine::Sprite* itemIcon,
                                std::function<void(int)> callback)
{
    mIndex = index;
    mCallback = std::move(callback);
    if (Name != nullptr)
    {
        Name->SetText(itemName);
    }
    if (Icon != nullptr)
    {
        if (itemIcon != nullptr)
        {
            Icon->SetSprite(itemIcon);
        }
        else
        {
            // Only alpha changes and the colour channels stay. The branch with a sprite does not
            // raise alpha again, which suits elements that are set up once.
            engine::Color clear = Icon->GetColor();
            clear.a = 0.0f;
            Icon->SetColor(clear);
        }
    }
    // Tests the member because the parameter has already been moved from.
    if (Button != nullptr && mCallback)
    {
        Button->OnClick().AddListener([this] { OnClick(); });
    }
}

void OptionButtonElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void OptionButtonElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Name);
    context.Remap(Icon);
    context.Remap(Button);
}

void VisualOptionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    if (mParameters == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    const int count = static_cast<int>(mParameters->OptionNames.size());
    if (Content != nullptr && ElementTemplate != nullptr)
    {
        ClearChildren(*Content, ElementTemplate);
        for (int i = 0; i < count; ++i)
        {
            engine::GameObject* button = InstantiateFromTemplate(*ElementTemplate, *Content);
            auto* element = button != nullptr ? button->GetComponent<OptionButtonElement>() : nullptr;
            if (element == nullptr)
            {
                // Skips this option only; later buttons keep their own index, so their clicks
                // still name the right option.
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(i);
            // An icon list shorter than the names gives null for the remaining buttons instead of
            // reading past its end.
            engine::Sprite* icon = at < mParameters->OptionIcons.size() ? mParameters->OptionIcons[at] : nullptr;
            element->Setup(i, mParameters->OptionNames[at], icon, [this](int idx) { OnItemClick(idx); });
        }
    }
    if (Window != nullptr && Background != nullptr)
    {
        // Uses the text chooser's formula along the other axis, including its gap and padding: two
        // buttons need 600 + 2 + 10 = 612, limited by the background's width.
        Window->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                          ConfigOptionPopup::WindowExtent(count, Background->GetSize().x, BUTTON_WIDTH));
    }
}

void VisualOptionPopup::OnItemClick(int idx)
{
    Choose(idx, mParameters != nullptr ? mParameters->Callback : nullptr);
}

} // namespace korveld
