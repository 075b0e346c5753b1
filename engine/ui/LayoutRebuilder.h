#pragma once

#include <vector>

namespace korveld::engine
{

class RectTransform;

/// The layout pass: over a subtree in hierarchy order, every layout element computes its horizontal sizes
/// bottom-up, fitters and groups set widths top-down, then the same for heights. Canvases run it every frame
/// before drawing and before input; screens call ForceRebuildLayoutImmediate when they need the result at once
/// (sizes of rows just filled in, a scroll position to keep).
class LayoutRebuilder
{
public:
    /// Runs the layout pass over `root` and everything active below it now.
    static void ForceRebuildLayoutImmediate(RectTransform& root);

    /// One element of a pass and the index of its parent element (-1 for the root).
    struct Node
    {
        RectTransform* rt;
        int parent;
    };
    /// Appends `root` and its active descendants that have rect transforms, in hierarchy order. Objects without a
    /// rect transform end their branch. The root's own parent counts as outside the pass.
    static void Collect(RectTransform& root, std::vector<Node>& nodes);
    /// Runs the pass over collected nodes; a pass must be open (RectTransform::BeginPass).
    static void Run(const std::vector<Node>& nodes);
};

} // namespace korveld::engine
