#pragma once

// A page of many widgets built with the layout vocabulary, for benchmarks and tests that need a realistic,
// crowded canvas: rows of buttons, check boxes, sliders, bars, fields and labels in a scroll list.

#include <vector>

namespace korveld::engine
{
class Canvas;
class Scene;
} // namespace korveld::engine

namespace korveld::uitest
{

/// Builds a canvas with `widgets` controls and labels (each one interface element a player sees and uses, most of
/// them two or three graphics) into the loaded `scene`; answers its canvas. Needs the built content's sprites and
/// fonts (Resources root set) to look right, but works without.
engine::Canvas& BuildWidgetPage(engine::Scene& scene, int widgets);

} // namespace korveld::uitest
