/*
 * Fills one area's tile with picture, name, release state and country flag, and hands the area id
 * to a callback when the tile is pressed. Awake binds the button, while Setup supplies the id and
 * callback that OnClick uses, so a press before Setup has no effect. Widgets that are not assigned
 * are skipped.
 */
#include "game/menu/courses/AreaElement.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"

#include <cctype>

namespace korveld::menu
{

void AreaElement::Awake()
{
    if (TileButton != nullptr)
    {
        TileButton->OnClick().AddListener([this] { OnClick(); });
    }
}

void AreaElement::Setup(int areaId, engine::Sprite* picture, const std::string& areaName, bool released,
                        const std::string& countryCode, std::function<void(int)> callback)
{
    mAreaId = areaId;
    mCallback = std::move(callback);
    // A null picture leaves the sprite already shown in place.
    if (picture != nullptr && Image != nullptr)
    {
        Image->SetSprite(picture);
    }
    if (AreaName != nullptr)
    {
        AreaName->SetText(areaName);
    }
    if (UnreleasedIcon != nullptr)
    {
        // The two icons get opposite states, so with both assigned exactly one is active.
        UnreleasedIcon->GetGameObject()->SetActive(!released);
    }
    if (UnlockedIcon != nullptr)
    {
        UnlockedIcon->GetGameObject()->SetActive(released);
        UnlockedIcon->SetColor(UnlockedColor);
    }
    if (CountryFlag != nullptr)
    {
        CountryFlag->SetSpritePath(FlagSprite(countryCode));
    }
}

void AreaElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mAreaId);
    }
}

// "DE" becomes "ui/flags/de" if the sprite library has it; "D1" fails at the digit, and "DEU" or
// an empty code fails the length test, all giving the unknown flag.
std::string AreaElement::FlagSprite(const std::string& countryCode)
{
    std::string code;
    for (char c : countryCode)
    {
        // The cast is needed because std::isalpha is undefined for negative char values other than
        // EOF.
        if (std::isalpha(static_cast<unsigned char>(c)) == 0)
        {
            return "ui/flags/unknown";
        }
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string path = "ui/flags/" + code;
    return code.size() == 2 && engine::SpriteLibrary::Find(path) != nullptr ? path : "ui/flags/unknown";
}

void AreaElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Image);
    context.Remap(AreaName);
    context.Remap(UnlockedIcon);
    context.Remap(UnreleasedIcon);
    context.Remap(CountryFlag);
    context.Remap(TileButton);
}

} // namespace korveld::menu
