#pragma once

#include <vector>

namespace korveld
{
namespace engine
{
class GameObject;
class RectTransform;
class Text;
} // namespace engine

/// Rows, buttons and dots of popups come from templates kept inactive in the scene.

/// A live copy of `templateObject` as the last child of `parent`.
engine::GameObject* InstantiateFromTemplate(const engine::GameObject& templateObject, engine::RectTransform& parent);
/// The children of `parent` that are not `keep` and not about to be destroyed, in order.
std::vector<engine::GameObject*> LiveChildren(engine::RectTransform& parent, const engine::GameObject* keep = nullptr);
/// Destroys every child of `parent` except `keep` (a template that lives among the rows).
void ClearChildren(engine::RectTransform& parent, const engine::GameObject* keep = nullptr);
/// The first text component on `object` or below it, inactive ones included.
engine::Text* FirstTextIn(engine::GameObject& object);

} // namespace korveld
