/*
 * Fills the dress logo's widgets, each independently of the others.
 */
#include "game/model/RtDressLogo.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korveld
{

void RtDressLogo::RemapReferences(const engine::CloneContext& context)
{
    // Passes each widget pointer through the clone context, so a copied logo can refer to the
    // copied widgets.
    context.Remap(FlagImage);
    context.Remap(StartnumberText);
    context.Remap(PlayernameText);
}

void RtDressLogo::Set(std::int32_t startnumber, const std::string& playername, engine::Sprite* countrySprite)
{
    // Logs one error however many widgets are missing, then carries on, so the bound ones are
    // still filled.
    if (StartnumberText == nullptr || PlayernameText == nullptr || FlagImage == nullptr)
    {
        engine::Log::Error("RtDressLogo " + GetName() + ": flag image or texts not bound");
    }
    if (StartnumberText != nullptr)
    {
        StartnumberText->SetText(std::to_string(startnumber));
    }
    if (PlayernameText != nullptr)
    {
        PlayernameText->SetText(playername);
    }
    // A null sprite is not an error.
    if (countrySprite != nullptr && FlagImage != nullptr)
    {
        FlagImage->SetSprite(countrySprite);
        // A logo template may keep its flag picture hidden until it has a flag to show.
        FlagImage->SetEnabled(true);
    }
}

} // namespace korveld
