/*
 * Puts a CountCircle into the scene as a component; the counter methods go through Circle(), which
 * builds it on demand.
 */
#pragma once

#include "engine/scene/Component.h"
#include "game/menu/CountCircle.h"

#include <string>

namespace korveld::menu
{

/// A count badge bound in the scene: the badge object is this component's object.
class CountBadge : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CountBadge)
    std::string TypeName() const override { return "CountBadge"; }

    engine::Image* Background = nullptr;
    engine::Text* Text = nullptr;
    // Read once when the circle is built; a later change does not reach an already built circle.
    bool HideWhenZero = true;

    void SetCounter(int value) { Circle().SetCounter(value); }
    int Counter() { return Circle().Counter(); }
    void SetInteractable(bool interactable) { Circle().SetInteractable(interactable); }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    CountCircle& Circle();

    // Declared before mCircle, which receives its address, so it is destroyed after it.
    MenuTextColors mColors = MenuTextColors::FromTheme();
    CountCircle mCircle;
    bool mBound = false;
};

} // namespace korveld::menu
