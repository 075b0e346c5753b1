/*
 * Splits one long string at its newlines and shows each piece in its own copy of LineTemplate
 * under Content. Opening clears the old lines, builds the new ones, scrolls to the top and only
 * then hands over to the base popup. The OK button goes through Close, which clears the lines
 * before the base class closes.
 */
#include "game/core/LicensePopup.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"

namespace korveld
{

void LicensePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (ButtonOk != nullptr)
    {
        ButtonOk->OnClick().AddListener([this] { OnConfirmClick(); });
    }
}

void LicensePopup::Open(std::shared_ptr<IParameters> parameters)
{
    // A null or foreign parameter object gives null here, and the popup returns before it touches
    // the lines already shown.
    const auto* own = dynamic_cast<const Parameters*>(parameters.get());
    if (own == nullptr)
    {
        return;
    }
    ClearLines();
    if (Content != nullptr && LineTemplate != nullptr)
    {
        std::size_t start = 0;
        // The <= lets the position after the last character start a line too: "a\n" gives "a" and
        // an empty line, and an empty message gives one empty line. After the last piece start is
        // size + 1, which ends the loop.
        while (start <= own->Message.size())
        {
            std::size_t end = own->Message.find('\n', start);
            if (end == std::string::npos)
            {
                end = own->Message.size();
            }
            engine::GameObject* line = InstantiateFromTemplate(*LineTemplate, *Content);
            if (engine::Text* text = line != nullptr ? FirstTextIn(*line) : nullptr)
            {
                text->SetText(own->Message.substr(start, end - start));
            }
            start = end + 1;
        }
        // The scroll position set below is a fraction of the scrollable height, so the new lines
        // must be laid out first.
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*Content);
    }
    if (Scrollrect != nullptr)
    {
        Scrollrect->SetVerticalNormalizedPosition(1.0f);
    }
    // own points into the object that parameters holds, so the move has to come after its last
    // use.
    Popup::Open(std::move(parameters));
}

void LicensePopup::Close(std::shared_ptr<IResult> result)
{
    ClearLines();
    Popup::Close(std::move(result));
}

void LicensePopup::OnConfirmClick()
{
    Close(nullptr);
}

std::size_t LicensePopup::LineCount() const
{
    return Content != nullptr ? LiveChildren(*Content, LineTemplate).size() : 0;
}

void LicensePopup::ClearLines()
{
    if (Content != nullptr)
    {
        ClearChildren(*Content, LineTemplate);
    }
}

void LicensePopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(LineTemplate);
    context.Remap(Content);
    context.Remap(Scrollrect);
    context.Remap(ButtonOk);
}

} // namespace korveld
