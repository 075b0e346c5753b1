/*
 * Builds the wrapped circle on first use and again after cloning.
 */
#include "game/menu/competitions/CountBadge.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korveld::menu
{

CountCircle& CountBadge::Circle()
{
    if (!mBound)
    {
        mBound = true;
        mCircle = CountCircle({GetGameObject(), Background, Text}, &mColors);
        mCircle.HideWhenZero = HideWhenZero;
    }
    return mCircle;
}

void CountBadge::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Background);
    context.Remap(Text);
    // The copied circle was built around the source's objects, so the clone has to build its own.
    mBound = false;
}

} // namespace korveld::menu
