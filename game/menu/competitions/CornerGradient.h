#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

#include <string>

namespace korveld::engine
{
class Image;
}

namespace korveld::menu
{

/// Colours of a row's background by corner. The toolkit draws images in one colour, so the row shows the
/// right-hand corners' colour on its `Target` strip; the four corners are kept as set for the screens to read.
class CornerGradient : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CornerGradient)
    std::string TypeName() const override { return "CornerGradient"; }

    engine::Color TopLeft = engine::Color::White();
    engine::Color TopRight = engine::Color::White();
    engine::Color BottomRight = engine::Color::White();
    engine::Color BottomLeft = engine::Color::White();
    /// The strip that shows the right-hand colour (null: none).
    engine::Image* Target = nullptr;

    /// Re-tints `Target` from the corners.
    void Apply();

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld::menu
