#pragma once

#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Clips everything below to this rectangle (its axis-aligned bounds in target pixels; masks inside masks clip to
/// the overlap). Graphics wholly outside are not drawn, and pointers outside do not hit anything below.
/// Scroll views clip their content with it.
class RectMask2D : public UiBehaviour
{
public:
    RectMask2D() = default;
    KV_COMPONENT_CLONE(RectMask2D)
    std::string TypeName() const override { return "RectMask2D"; }

protected:
    void RegisterParts(RectTransform::Parts& parts, bool add) override
    {
        if (add)
        {
            parts.mask = this;
        }
        else if (parts.mask == this)
        {
            parts.mask = nullptr;
        }
    }
};

} // namespace korveld::engine
