/*
 * Tints the target strip, if there is one, with the bottom-right colour and redirects its pointer
 * after cloning.
 */
#include "game/menu/competitions/CornerGradient.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Image.h"

namespace korveld::menu
{

void CornerGradient::Apply()
{
    if (Target != nullptr)
    {
        Target->SetColor(BottomRight);
    }
}

void CornerGradient::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Target);
}

} // namespace korveld::menu
