#pragma once

namespace korveld::engine
{

class RectTransform;

/// The sizes an element reports to layout, combined over its sources (LayoutElement, texts, images, groups): per
/// value the enabled source with the highest priority that has an opinion (>= 0) wins; without any, min and
/// preferred are 0 and flexible is 0. The preferred size is never below the min size. Canvas units.
namespace LayoutUtility
{
float GetMinSize(const RectTransform& rt, int axis);
float GetPreferredSize(const RectTransform& rt, int axis);
float GetFlexibleSize(const RectTransform& rt, int axis);
/// Whether a layout group above should leave the element alone (LayoutElement::ignoreLayout).
bool IgnoresLayout(const RectTransform& rt);
} // namespace LayoutUtility

} // namespace korveld::engine
