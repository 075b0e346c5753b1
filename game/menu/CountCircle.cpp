/*
 * Shows a number as a badge and keeps no counter of its own: the text widget holds the value, and
 * Counter parses it back. SetCounter also derives the text colour and, with HideWhenZero, the
 * visibility from the number. Null widgets are skipped.
 */
#include "game/menu/CountCircle.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <charconv>
#include <string>

namespace korveld::menu
{

void CountCircle::SetCounter(int value)
{
    if (mWidgets.Text != nullptr)
    {
        mWidgets.Text->SetText(std::to_string(value));
        if (mColors != nullptr)
        {
            // 0 takes Warning; 5 and -1 alike take the colour chosen by UseDarkText.
            mWidgets.Text->SetColor(value == 0 ? mColors->Warning
                                               : (UseDarkText ? mColors->Default : mColors->DefaultBright));
        }
    }
    if (HideWhenZero)
    {
        // Without HideWhenZero the visibility stays as it was.
        SetVisible(value > 0);
    }
}

int CountCircle::Counter() const
{
    if (mWidgets.Text == nullptr)
    {
        return 0;
    }
    const std::string& text = mWidgets.Text->GetText();
    int value = 0;
    // Parsing stops at the first non-digit, so "12+" gives 12; on failure value keeps its 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void CountCircle::SetInteractable(bool interactable)
{
    if (mWidgets.Background != nullptr)
    {
        mWidgets.Background->SetColor(interactable ? ColorInteractable : ColorInactive);
    }
}

bool CountCircle::Visible() const
{
    return mWidgets.Object != nullptr && mWidgets.Object->IsActiveSelf();
}

void CountCircle::SetVisible(bool visible)
{
    if (mWidgets.Object != nullptr)
    {
        mWidgets.Object->SetActive(visible);
    }
}

} // namespace korveld::menu
