/*
 * Fills popup containers with copies of a template object and empties them again. ClearChildren
 * takes its list from LiveChildren, which passes over objects already waiting for destruction, so
 * a container cleared and refilled within one frame counts just its new children.
 */
#include "game/core/PopupTemplates.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <vector>

namespace korveld
{

engine::GameObject* InstantiateFromTemplate(const engine::GameObject& templateObject, engine::RectTransform& parent)
{
    engine::CloneContext context;
    engine::GameObject* copy = engine::SceneManager::InstantiateInto(templateObject, parent.GetTransform(), nullptr,
                                                                     context);
    if (copy != nullptr)
    {
        // Templates are kept inactive, so the copy is switched on explicitly.
        copy->SetActive(true);
    }
    return copy;
}

std::vector<engine::GameObject*> LiveChildren(engine::RectTransform& parent, const engine::GameObject* keep)
{
    engine::Transform* transform = parent.GetTransform();
    std::vector<engine::GameObject*> children;
    for (std::size_t i = 0; i < transform->ChildCount(); ++i)
    {
        engine::GameObject* child = transform->GetChild(i)->GetGameObject();
        // With a null keep the first test holds for every child, so nothing is spared.
        if (child != keep && !child->IsPendingDestroy())
        {
            children.push_back(child);
        }
    }
    return children;
}

void ClearChildren(engine::RectTransform& parent, const engine::GameObject* keep)
{
    // The list is a separate vector, so hiding and destroying children cannot disturb the walk
    // over the parent.
    const std::vector<engine::GameObject*> doomed = LiveChildren(parent, keep);
    // Hidden at once so layouts and counts skip them; destroyed at the end of the frame, because a click handler
    // of one of them may be running right now.
    for (engine::GameObject* child : doomed)
    {
        child->SetActive(false);
        engine::Destroy(child);
    }
}

engine::Text* FirstTextIn(engine::GameObject& object)
{
    std::vector<engine::Text*> texts = object.GetComponentsInChildren<engine::Text>(true);
    return texts.empty() ? nullptr : texts.front();
}

} // namespace korveld
