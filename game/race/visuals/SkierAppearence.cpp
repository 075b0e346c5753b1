/*
 * Keeps two models of which one is dressed and visible. SetOutfit picks the model by the outfit's
 * sex, dresses it and hands over to SetSex, which switches visibility and moves mActiveOutfit. The
 * colour, part and alpha calls go through that pointer and do nothing while it is null.
 */
#include "game/race/visuals/SkierAppearence.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/race/visuals/SkierSetup.h"

namespace korveld
{

using ESex = PlayerOutfitDefinition::ESex;

void SkierAppearence::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Male);
    context.Remap(Female);
    // Remapped along with the two models, because CurrentSex compares this pointer with Female and
    // both must belong to the same clone.
    context.Remap(mActiveOutfit);
}

void SkierAppearence::SetOutfit(const PlayerOutfitInstance& poi)
{
    if (!poi.IsLoaded())
    {
        engine::Log::Error(NOT_LOADED_ERROR);
    }
    SkierSetup* chosen = poi.Sex() != ESex::Male ? Female : Male;
    // This has to run before SetSex moves mActiveOutfit, or the model being left could no longer
    // be told apart. Dressing the same model again skips the release here.
    if (mActiveOutfit != nullptr && mActiveOutfit != chosen)
    {
        mActiveOutfit->ReleaseMaterials();
    }
    if (chosen != nullptr)
    {
        chosen->SetFromPlayerOutfitInstance(poi);
    }
    // A sex read from outside data may be neither value: the model shown is always the one just dressed.
    SetSex(poi.Sex() != ESex::Male ? ESex::Female : ESex::Male);
}

void SkierAppearence::SetSex(ESex sex)
{
    SkierSetup* shown = sex == ESex::Female ? Female : Male;
    SkierSetup* hidden = shown == Male ? Female : Male;
    if (hidden != nullptr)
    {
        // Hiding comes before showing, so if both fields hold the same model it still ends up
        // visible.
        hidden->SetActive(false);
    }
    if (shown != nullptr)
    {
        shown->SetActive(true);
    }
    mActiveOutfit = shown;
}

void SkierAppearence::UpdateColors(const TrackPlayerSettings& settings)
{
    if (mActiveOutfit != nullptr)
    {
        mActiveOutfit->UpdateColors(settings);
    }
}

void SkierAppearence::SetPart(EPlayerItemType itemType, engine::Material* material, const engine::Color& secondary)
{
    if (mActiveOutfit != nullptr)
    {
        mActiveOutfit->SetPart(itemType, material, secondary);
    }
}

void SkierAppearence::SetAlpha(float alpha)
{
    if (mActiveOutfit != nullptr)
    {
        mActiveOutfit->SetAlpha(alpha);
    }
}

void SkierAppearence::ReleaseOutfit()
{
    // Releases both models, not only the active one; visibility and mActiveOutfit stay as they
    // are.
    if (Male != nullptr)
    {
        Male->ReleaseMaterials();
    }
    if (Female != nullptr)
    {
        Female->ReleaseMaterials();
    }
}

ESex SkierAppearence::CurrentSex() const
{
    // With no active model the answer is Male.
    return mActiveOutfit != nullptr && mActiveOutfit == Female ? ESex::Female : ESex::Male;
}

} // namespace korveld
