/*
 * Flattens a subtree of rect transforms into a list in which parents precede their children, then
 * lays it out by walking that list. Sizes are gathered walking backwards and applied walking
 * forwards. The x axis is finished before y starts, so vertical inputs can depend on widths
 * already set. A node names its parent by its index in the same list, so Run needs the list whole
 * and in the order Collect made it.
 */
#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace korveld::engine
{

namespace
{
void CollectBelow(RectTransform& rt, int index, std::vector<LayoutRebuilder::Node>& nodes)
{
    const Transform* transform = rt.GetTransform();
    for (std::size_t i = 0; i < transform->ChildCount(); ++i)
    {
        GameObject* child = transform->GetChild(i)->GetGameObject();
        if (!child->IsActiveSelf())
        {
            continue;
        }
        RectTransform* childRect = rt.ChildRect(i, *transform->GetChild(i));
        if (childRect == nullptr)
        {
            continue;
        }
        // The index is taken before the push, so it is the slot the child lands in. Descendants
        // refer to it by index because growing the vector would invalidate pointers to its nodes.
        const int childIndex = static_cast<int>(nodes.size());
        nodes.push_back(LayoutRebuilder::Node{childRect, index});
        CollectBelow(*childRect, childIndex, nodes);
    }
}

bool Running(const Component* component)
{
    return component != nullptr && component->IsActiveAndEnabled();
}
} // namespace

void LayoutRebuilder::Collect(RectTransform& root, std::vector<Node>& nodes)
{
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(Node{&root, -1});
    CollectBelow(root, index, nodes);
}

void LayoutRebuilder::Run(const std::vector<Node>& nodes)
{
    const auto calculate = [&nodes](bool horizontal)
    {
        // Children before parents: the reverse of hierarchy order.
        for (std::size_t i = nodes.size(); i-- > 0;)
        {
            const RectTransform::Parts& parts = nodes[i].rt->GetParts();
            for (const RectTransform::Parts::LayoutSource& source : parts.layoutSources)
            {
                if (Running(source.component))
                {
                    if (horizontal)
                        source.element->CalculateLayoutInputHorizontal();
                    else
                        source.element->CalculateLayoutInputVertical();
                }
            }
        }
    };
    const auto refresh = [&nodes](const Node& node)
    {
        // The root's parent is not in the list, so the overload without an argument looks it up in
        // the hierarchy.
        if (node.parent < 0)
            node.rt->RefreshPassRect();
        else
            node.rt->RefreshPassRect(nodes[static_cast<std::size_t>(node.parent)].rt);
    };
    const auto set = [&nodes, &refresh](bool horizontal)
    {
        for (const Node& node : nodes)
        {
            // An ancestor handled earlier in this walk may have changed size, so the rectangle is
            // recomputed before the fitter or group reads it.
            refresh(node);
            const RectTransform::Parts& parts = node.rt->GetParts();
            // Self-sizing first, then the children of a group.
            if (Running(parts.fitter))
            {
                if (horizontal)
                    parts.fitter->SetLayoutHorizontal();
                else
                    parts.fitter->SetLayoutVertical();
            }
            if (Running(parts.layoutGroup))
            {
                if (horizontal)
                    parts.layoutGroup->SetLayoutHorizontal();
                else
                    parts.layoutGroup->SetLayoutVertical();
            }
        }
    };
    // The first calculation runs children first, so all nodes need a current rectangle before it.
    // Going forwards, each node measures against a parent that is already refreshed.
    for (const Node& node : nodes)
    {
        refresh(node);
    }
    calculate(true);
    set(true);
    calculate(false);
    set(false);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root)
{
    std::vector<Node> nodes;
    Collect(root, nodes);
    RectTransform::BeginPass();
    Run(nodes);
    RectTransform::EndPass();
}

} // namespace korveld::engine
