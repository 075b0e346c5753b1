/*
 * Reads the course rows of an open details page back as components, in list order, so that tests
 * can address a row by its index.
 */
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/collections/CollectionDetails.h"

#include <vector>

namespace korveld::menutest
{

/// The course rows the details page shows, in order.
inline std::vector<menu::CollectionEntryElement*> CollectionRows(const menu::CollectionDetails& details)
{
    std::vector<menu::CollectionEntryElement*> rows;
    const engine::Transform* list = details.RaceListRoot->GetTransform();
    for (std::size_t i = 0; i < list->ChildCount(); ++i)
    {
        engine::GameObject* child = list->GetChild(i)->GetGameObject();
        // A child marked for destruction can still hang in the list; counting it would shift the
        // indices.
        if (!child->IsPendingDestroy())
        {
            rows.push_back(child->GetComponent<menu::CollectionEntryElement>());
        }
    }
    return rows;
}

} // namespace korveld::menutest
