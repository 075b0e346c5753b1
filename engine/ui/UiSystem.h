#pragma once

#include "engine/math/Rect.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiMatrix.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Camera;
class Canvas;
class Graphic;
class RenderTexture;
class Texture;

/// One graphic under a pointer, as the hit test found it.
struct UiHit
{
    Graphic* graphic = nullptr;
    /// The canvas that drew it (the root canvas).
    Canvas* canvas = nullptr;
    /// Draw layer: the sorting order of the root canvas, or of the nested canvas that overrides sorting.
    int sortingOrder = 0;
    /// Place in drawing order within the canvas (higher = drawn later = on top).
    int drawIndex = 0;
};

/// The toolkit's frame work for every enabled canvas: the layout pass, geometry (rectangles, placements, group
/// alpha and interactivity, mask clipping), cached graphic meshes, batching and the interface pass drawn through
/// the render backend. It is the render system's interface part (set when the first canvas enables) and answers
/// hit tests for the event system.
///
/// Batching: within a canvas, elements are drawn in hierarchy order, except that an element may move before
/// earlier ones it does not overlap, so neighbours with the same texture and clip merge into one batch (all
/// button backgrounds of a page, then all labels). Overlapping elements always keep their order.
class UiSystem final : public IUiRenderer
{
public:
    static UiSystem& Get();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Called by canvases as they enable and disable.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    /// Enabled root canvases, in creation order.
    std::vector<Canvas*> GetCanvases() const;

    /// Layout and geometry of every root canvas now.
    void UpdateCanvases();
    /// Layout and geometry of one root canvas now.
    void UpdateCanvas(Canvas& canvas);

    /// The draw list of the root canvases drawn into the camera's target (or the overlay for null), at their
    /// current state, drawn over nothing. The list refers to `target` pixels of `width` x `height`.
    void BuildDrawList(const Camera* camera, UiDrawList& out);
    /// The draw list of one root canvas alone.
    void BuildDrawList(Canvas& canvas, UiDrawList& out);

    /// Graphics that are raycast targets under the target pixel `point` in the canvases drawn by `camera` (null =
    /// overlay canvases), topmost first. Uses the geometry of the latest update.
    void Raycast(const Camera* camera, const Vector2& point, std::vector<UiHit>& hits) const;
    /// Same for one root canvas.
    void RaycastCanvas(const Canvas& canvas, const Vector2& point, std::vector<UiHit>& hits) const;
    /// Whether the latest update drew `graphic` (enabled, inside its masks, visible alpha).
    bool WasDrawn(const Graphic& graphic) const;

    /// Figures of the latest draw list built, for tests and benchmarks.
    struct Stats
    {
        int canvases = 0;
        int elements = 0;
        int graphics = 0;
        int batches = 0;
        std::size_t triangles = 0;
    };
    const Stats& GetStats() const { return mStats; }

    // IUiRenderer
    void BeforeCameras() override;
    void AfterCamera(const Camera& camera, RenderTexture* target, const Rect& pixelRect) override;
    void AfterCameras() override;

private:
    UiSystem() = default;

    struct Element
    {
        RectTransform* rt;
        int parent;
        UiMatrix world;
        Rect rect;
        float alpha;
        bool interactable;
        bool blocksRaycasts;
        bool clipped;
        Rect clip;
        int sortingOrder;
    };
    struct Item
    {
        Graphic* graphic;
        std::shared_ptr<const Texture> texture;
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
        Rect bounds;
        bool clipped;
        Rect clip;
        int sortingOrder;
        int depth;
        int order;
    };
    struct Target
    {
        Graphic* graphic;
        int element;
        int drawIndex;
    };
    struct CanvasState
    {
        Canvas* canvas = nullptr;
        std::vector<LayoutRebuilder::Node> nodes;
        std::vector<Element> elements;
        std::vector<Item> items;
        std::vector<Target> targets;
        std::vector<UiVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::int64_t updatedFrame = -1;
    };

    CanvasState* StateOf(const Canvas& canvas);
    const CanvasState* StateOf(const Canvas& canvas) const;
    void Update(CanvasState& state);
    void Geometry(CanvasState& state);
    void Emit(CanvasState& state);
    /// Appends the canvas's items to `out` in batched order.
    void AppendBatches(CanvasState& state, UiDrawList& out);
    /// Root canvases drawn by `camera` (null = overlay), in drawing order.
    void CanvasesOf(const Camera* camera, std::vector<CanvasState*>& out);
    void Draw(const Camera* camera, RenderTexture* target, int width, int height);
    void AttachToRenderer();

    std::map<std::uint64_t, CanvasState> mCanvases;
    Stats mStats;
    bool mAttached = false;
    std::vector<int> mSortScratch;
    std::vector<int> mKeys;
    std::vector<int> mSeen;
    /// Cells of the overlap grid an item covers (inclusive).
    struct CellRange
    {
        int x0, x1, y0, y1;
    };
    std::vector<CellRange> mCellRanges;
    /// The grid's cells flattened: cell c lists mCellItems[mCellStart[c] .. mCellStart[c + 1]).
    std::vector<std::uint32_t> mCellStart;
    std::vector<std::uint32_t> mCellFill;
    std::vector<int> mCellItems;
    std::vector<std::size_t> mFirstOfKey;
    /// The root canvases of the camera being drawn, and of the camera whose render just ended (their updates run
    /// before its draw).
    std::vector<CanvasState*> mDrawnCanvases;
    std::vector<CanvasState*> mCameraCanvases;
    UiDrawList mScratchList;
};

} // namespace korveld::engine
