/*
 * Lays out registered canvases, turns their graphics into batched triangles and answers which
 * graphics lie under a point. Update does the work for one root canvas: it collects and lays out
 * the rectangles, Geometry derives matrix, opacity and clip from parent to child, and Emit writes
 * vertices, items and raycast targets. The results stay in that canvas's CanvasState, where
 * AppendBatches and the raycasts read them, so both see the last update and not later changes. The
 * renderer reaches this code through BeforeCameras, AfterCamera and AfterCameras.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/StableSortInPlace.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
/// Alpha below which a graphic is not drawn (it may still be hit).
constexpr float MIN_VISIBLE_ALPHA = 0.001f;
/// Side of the cells of the batching grid, target pixels, and the most cells along one side.
constexpr float GRID_CELL = 64.0f;
constexpr int MAX_GRID_SIDE = 64;

// The far edges are held at or beyond the near ones, so rectangles that do not meet give size
// zero, not a negative one: 0 to 10 and 20 to 30 give 20 to 20.
Rect Intersect(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.XMin(), b.XMin());
    const float y0 = std::max(a.YMin(), b.YMin());
    const float x1 = std::max(x0, std::min(a.XMax(), b.XMax()));
    const float y1 = std::max(y0, std::min(a.YMax(), b.YMax()));
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Accepts null, so callers can pass a part that the element may not have.
bool Running(const Component* component)
{
    return component != nullptr && component->IsActiveAndEnabled();
}

// Adds 0.5 because the cast cuts off the fraction: 255 at factor 0.5 is 127.5 and becomes 128.
// Results outside the byte range are clamped first, so 200 at factor 2 gives 255.
std::uint8_t Scale(std::uint8_t channel, float factor)
{
    const float v = static_cast<float>(channel) * factor;
    return static_cast<std::uint8_t>(v >= 255.0f ? 255.0f : (v <= 0.0f ? 0.0f : v + 0.5f));
}
} // namespace

UiSystem& UiSystem::Get()
{
    // Never destroyed: canvases may unregister during static destruction of whatever holds their scenes.
    static UiSystem* system = new UiSystem();
    return *system;
}

UiSystem::~UiSystem()
{
    // The renderer's pointer is cleared only while it still points here, so another interface
    // renderer set in the meantime stays in place. TryGet allows for the render system being gone
    // already.
    if (RenderSystem* render = RenderSystem::TryGet(); render != nullptr && render->GetUiRenderer() == this)
    {
        render->SetUiRenderer(nullptr);
    }
}

// Does nothing when already attached, so Register can call it for each canvas.
void UiSystem::AttachToRenderer()
{
    RenderSystem& render = RenderSystem::Get();
    if (render.GetUiRenderer() != this)
    {
        render.SetUiRenderer(this);
    }
}

void UiSystem::Register(Canvas& canvas)
{
    // Creates the state on first use and finds the existing one if the canvas registers again.
    CanvasState& state = mCanvases[canvas.GetInstanceId()];
    state.canvas = &canvas;
    AttachToRenderer();
}

void UiSystem::Unregister(Canvas& canvas)
{
    // Destroys the state together with its buffers. The lists of state pointers kept as members
    // are refilled by CanvasesOf before they are used, so old entries are not followed.
    mCanvases.erase(canvas.GetInstanceId());
}

std::vector<Canvas*> UiSystem::GetCanvases() const
{
    std::vector<Canvas*> out;
    for (const auto& [id, state] : mCanvases)
    {
        (void)id;
        // Nested canvases are left out because their elements are part of the root canvas's tree
        // and are updated and drawn with it.
        if (state.canvas->IsRootCanvas())
        {
            out.push_back(state.canvas);
        }
    }
    return out;
}

UiSystem::CanvasState* UiSystem::StateOf(const Canvas& canvas)
{
    auto it = mCanvases.find(canvas.GetInstanceId());
    return it != mCanvases.end() ? &it->second : nullptr;
}

const UiSystem::CanvasState* UiSystem::StateOf(const Canvas& canvas) const
{
    auto it = mCanvases.find(canvas.GetInstanceId());
    return it != mCanvases.end() ? &it->second : nullptr;
}

void UiSystem::UpdateCanvases()
{
    for (auto& [id, state] : mCanvases)
    {
        (void)id;
        if (state.canvas->IsRootCanvas())
        {
            Update(state);
        }
    }
}

// Does nothing for a canvas that is unregistered or nested; to refresh a nested one, update its
// root.
void UiSystem::UpdateCanvas(Canvas& canvas)
{
    if (CanvasState* state = StateOf(canvas); state != nullptr && canvas.IsRootCanvas())
    {
        Update(*state);
    }
}

void UiSystem::Update(CanvasState& state)
{
    Canvas& canvas = *state.canvas;
    RectTransform* root = canvas.GetRectTransform();
    if (root == nullptr)
    {
        return;
    }
    // The target size has to be in place before layout, since the other rectangles are worked out
    // from the root's.
    canvas.ApplyTargetSize();
    state.nodes.clear();
    LayoutRebuilder::Collect(*root, state.nodes);
    // The pass spans layout, Geometry and Emit, because Geometry still refreshes each rectangle
    // for this pass after layout has run. EndPass must therefore follow all three.
    RectTransform::BeginPass();
    LayoutRebuilder::Run(state.nodes);
    Geometry(state);
    Emit(state);
    RectTransform::EndPass();
    state.updatedFrame = Time::Current().FrameCount();
}

// One forward loop is enough because a parent stands before its children in the node list, so its
// element is finished when a child reads it. Any change to the order in which Collect lists nodes
// must keep this.
void UiSystem::Geometry(CanvasState& state)
{
    const std::size_t count = state.nodes.size();
    // Elements are reused from the last update and still hold old values. Both branches below
    // therefore set every inherited field, and a new one must be set in both as well.
    state.elements.resize(count);
    const UiMatrix rootMatrix = state.canvas->GetRootMatrix();
    for (std::size_t i = 0; i < count; ++i)
    {
        const LayoutRebuilder::Node& node = state.nodes[i];
        RectTransform* rt = node.rt;
        Element& e = state.elements[i];
        e.rt = rt;
        e.parent = node.parent;
        e.rect = node.parent < 0 ? rt->RefreshPassRect()
                                 : rt->RefreshPassRect(state.nodes[static_cast<std::size_t>(node.parent)].rt);
        if (node.parent < 0)
        {
            e.world = rootMatrix;
            e.alpha = 1.0f;
            e.interactable = true;
            e.blocksRaycasts = true;
            e.clipped = false;
            e.clip = Rect();
            e.sortingOrder = state.canvas->GetSortingOrder();
        }
        else
        {
            const Element& p = state.elements[static_cast<std::size_t>(node.parent)];
            // The local matrix is applied first and the parent's second. It needs the parent's
            // rectangle, which is why that is settled earlier in the loop.
            e.world = p.world * rt->ComputeLocalMatrix(p.rect);
            rt->SyncTransform(p.rect);
            e.alpha = p.alpha;
            e.interactable = p.interactable;
            e.blocksRaycasts = p.blocksRaycasts;
            e.clipped = p.clipped;
            e.clip = p.clip;
            e.sortingOrder = p.sortingOrder;
        }
        const RectTransform::Parts& parts = rt->GetParts();
        if (const CanvasGroup* group = parts.group; Running(group))
        {
            // The reset must come before the group's own values are applied. Under a parent at
            // 0.5, a group at 0.8 gives 0.4, or 0.8 when it ignores parent groups. Clip and
            // sorting order are inherited either way.
            if (group->GetIgnoreParentGroups())
            {
                e.alpha = 1.0f;
                e.interactable = true;
                e.blocksRaycasts = true;
            }
            e.alpha *= group->GetAlpha();
            e.interactable = e.interactable && group->IsInteractable();
            e.blocksRaycasts = e.blocksRaycasts && group->GetBlocksRaycasts();
        }
        // The root's order was taken above. A nested canvas without the override keeps the order
        // it inherited.
        if (node.parent >= 0 && Running(parts.canvas) && parts.canvas->GetOverrideSorting())
        {
            e.sortingOrder = parts.canvas->GetSortingOrder();
        }
        if (Running(parts.mask))
        {
            // The clip is an upright box, so a rotated mask clips to the box around it. It is set
            // on the mask's own element too, and children receive it through their parent's entry,
            // which makes nested masks narrow step by step.
            const Rect bounds = e.world.MapBounds(e.rect);
            e.clip = e.clipped ? Intersect(e.clip, bounds) : bounds;
            e.clipped = true;
        }
    }
}

// Walks the elements in tree order, which is also the basic drawing order: later elements lie on
// top. Clearing the vectors keeps their memory for the next update.
void UiSystem::Emit(CanvasState& state)
{
    // Slightly larger than the target, so elements on its edge are kept.
    Rect target = state.canvas->GetTargetRect();
    target = Rect(target.x - 1.0f, target.y - 1.0f, target.width + 2.0f, target.height + 2.0f);
    state.vertices.clear();
    state.indices.clear();
    state.items.clear();
    state.targets.clear();
    for (std::size_t i = 0; i < state.elements.size(); ++i)
    {
        const Element& e = state.elements[i];
        Graphic* graphic = e.rt->GetParts().graphic;
        if (!Running(graphic))
        {
            continue;
        }
        // Recorded ahead of the skips below, so a fully transparent graphic can still take hits.
        // The element's index serves as the draw index too, since a graphic that produces no item
        // still needs a place in the hit order.
        if (graphic->IsRaycastTarget() && e.blocksRaycasts)
        {
            state.targets.push_back(Target{graphic, static_cast<int>(i), static_cast<int>(i)});
        }
        const Color color = graphic->GetColor() * graphic->GetTint();
        const float alpha = color.a * e.alpha;
        if (alpha <= MIN_VISIBLE_ALPHA)
        {
            continue;
        }
        if (e.clipped && (e.clip.width <= 0.0f || e.clip.height <= 0.0f))
        {
            continue;
        }
        UiPopulateContext context;
        context.rect = e.rect;
        // The mesh is built for the size it will have on the target: an element scaled by 2 asks
        // for 2 pixels per unit. A scale of zero falls back to 1.
        context.pixelsPerUnit = e.world.ScaleY() > 0.0f ? e.world.ScaleY() : 1.0f;
        const UiMesh& mesh = graphic->GetMesh(context);
        if (mesh.indices.empty())
        {
            continue;
        }
        Vector2 offset;
        // Moves the whole mesh so that the rectangle's minimum corner lands on a whole pixel: a
        // corner at x 10.3 shifts by -0.3, one at 10.6 by 0.4. Under rotation or shear the edges
        // would not follow the pixel rows, so it is skipped.
        if (graphic->SnapsToPixels() && e.world.IsAxisAligned())
        {
            const Vector2 origin = e.world.Apply(e.rect.Min());
            offset = Vector2(std::round(origin.x) - origin.x, std::round(origin.y) - origin.y);
        }
        // Uses the mesh's bounds and not the rectangle, as a mesh may reach beyond it. The pixel
        // shift is added so that culling and batching judge the place where it is really drawn.
        Rect bounds = e.world.MapBounds(graphic->GetMeshBounds());
        bounds.x += offset.x;
        bounds.y += offset.y;
        // Nothing of it shows: outside its masks or outside the canvas's target.
        if ((e.clipped && !bounds.Overlaps(e.clip)) || !bounds.Overlaps(target))
        {
            continue;
        }
        // Wholly inside its masks: drawn unclipped, so it can share a batch with elements outside any mask.
        const bool needsClip = e.clipped && !(bounds.XMin() >= e.clip.XMin() && bounds.YMin() >= e.clip.YMin() &&
                                              bounds.XMax() <= e.clip.XMax() && bounds.YMax() <= e.clip.YMax());
        const auto firstVertex = static_cast<std::uint32_t>(state.vertices.size());
        const Color drawn(color.r, color.g, color.b, alpha);
        Graphic::PlacedMesh& placed = graphic->GetPlacedMesh();
        const UiMatrix& w = e.world;
        const UiMatrix& pw = placed.world;
        // Compares everything the placed vertices depend on: mesh version, matrix, pixel shift and
        // final colour. Another input to the loop below must be stored and compared here too, or
        // old vertices would be reused.
        const bool samePlace = placed.valid && placed.meshVersion == graphic->GetMeshVersion() && pw.m00 == w.m00 &&
                               pw.m01 == w.m01 && pw.m10 == w.m10 && pw.m11 == w.m11 && pw.tx == w.tx &&
                               pw.ty == w.ty && placed.offset.x == offset.x && placed.offset.y == offset.y &&
                               placed.color.r == drawn.r && placed.color.g == drawn.g && placed.color.b == drawn.b &&
                               placed.color.a == drawn.a;
        if (!samePlace)
        {
            // Placed anew only when the element moved, its colour changed or its mesh was rebuilt.
            placed.vertices.resize(mesh.vertices.size());
            UiVertex* out = placed.vertices.data();
            for (const UiVertex& v : mesh.vertices)
            {
                // The shift is in target pixels, so it is added after the matrix and not before.
                out->position = w.Apply(v.position) + offset;
                out->uv = v.uv;
                out->color = Color32(Scale(v.color.r, drawn.r), Scale(v.color.g, drawn.g), Scale(v.color.b, drawn.b),
                                     Scale(v.color.a, drawn.a));
                ++out;
            }
            placed.world = w;
            placed.offset = offset;
            placed.color = drawn;
            placed.meshVersion = graphic->GetMeshVersion();
            placed.valid = true;
        }
        state.vertices.insert(state.vertices.end(), placed.vertices.begin(), placed.vertices.end());
        const auto firstIndex = static_cast<std::uint32_t>(state.indices.size());
        // Mesh indices count from the mesh's own first vertex and are moved to its place in the
        // canvas's list: with 40 vertices already there, index 2 becomes 42.
        state.indices.resize(firstIndex + mesh.indices.size());
        std::uint32_t* writeIndex = state.indices.data() + firstIndex;
        for (std::uint32_t index : mesh.indices)
        {
            *writeIndex++ = firstVertex + index;
        }
        // The depth of 0 is filled in later by AppendBatches. An item that needs no clipping gets
        // an empty clip rectangle, which is not looked at while its clipped flag is off.
        state.items.push_back(Item{
            graphic, graphic->GetMainTexture(), firstIndex, static_cast<std::uint32_t>(mesh.indices.size()), bounds,
            needsClip, needsClip ? e.clip : Rect(), e.sortingOrder, 0, static_cast<int>(state.items.size())});
    }
}

// Reorders items so that those sharing a texture and clip become neighbours and merge, without
// changing which of two overlapping items is on top. Ten separate buttons, each an image under a
// label, come out as two batches if the images share one texture and the labels another: images at
// depth 0, labels at depth 1.
void UiSystem::AppendBatches(CanvasState& state, UiDrawList& out)
{
    std::vector<Item>& items = state.items;
    const std::size_t n = items.size();
    if (n == 0)
    {
        return;
    }
    // Decides whether two items can share a batch. Clip rectangles count only when both are
    // clipped.
    const auto sameKey = [](const Item& a, const Item& b)
    { return a.texture == b.texture && a.clipped == b.clipped && (!a.clipped || a.clip == b.clip); };
    // Keys numbered by first appearance, so batches come out in a stable order.
    std::vector<int>& keys = mKeys;
    keys.assign(n, 0);
    std::vector<std::size_t>& firstOfKey = mFirstOfKey;
    firstOfKey.clear();
    // Overlap tests go through a coarse grid over all the elements, so each element meets only its neighbours.
    float ux0 = items[0].bounds.XMin(), uy0 = items[0].bounds.YMin();
    float ux1 = items[0].bounds.XMax(), uy1 = items[0].bounds.YMax();
    for (const Item& item : items)
    {
        ux0 = std::min(ux0, item.bounds.XMin());
        uy0 = std::min(uy0, item.bounds.YMin());
        ux1 = std::max(ux1, item.bounds.XMax());
        uy1 = std::max(uy1, item.bounds.YMax());
    }
    const Rect area = Rect::MinMaxRect(ux0, uy0, ux1, uy1);
    // Cells grow with the area so that a side has at most 64 of them: 1000 pixels use cells of 64
    // in 16 columns, 8192 pixels use cells of 128 in 64 columns.
    const float cellSize = std::max(GRID_CELL, std::max(area.width, area.height) / static_cast<float>(MAX_GRID_SIDE));
    // At least one column and one row remain, even when the area has no width or height.
    const int columns = std::clamp(static_cast<int>(std::ceil(area.width / cellSize)), 1, MAX_GRID_SIDE);
    const int rows = std::clamp(static_cast<int>(std::ceil(area.height / cellSize)), 1, MAX_GRID_SIDE);
    const std::size_t cellCount = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    // An edge on the far border would fall one cell outside: with cells of 64 and 2 columns, an
    // edge at 128 gives 2 and is held to 1.
    const auto cellOf = [cellSize](float v, float origin, int count)
    { return std::clamp(static_cast<int>(std::floor((v - origin) / cellSize)), 0, count - 1); };
    // The grid's cells as one flat list (each cell's elements in element order) in buffers kept between frames:
    // their sizes follow the totals, not the spread of elements over cells, so a steady page allocates nothing.
    std::vector<CellRange>& ranges = mCellRanges;
    ranges.resize(n);
    std::vector<std::uint32_t>& cellStart = mCellStart;
    cellStart.assign(cellCount + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const Rect& b = items[i].bounds;
        CellRange& r = ranges[i];
        // An item is entered in each cell its bounds touch, so two overlapping items share at
        // least one cell.
        r = CellRange{cellOf(b.XMin(), area.x, columns), cellOf(b.XMax(), area.x, columns),
                      cellOf(b.YMin(), area.y, rows), cellOf(b.YMax(), area.y, rows)};
        for (int cy = r.y0; cy <= r.y1; ++cy)
        {
            for (int cx = r.x0; cx <= r.x1; ++cx)
            {
                // Counts are kept one slot late, so that the running sum below turns them into
                // start positions in place.
                ++cellStart[static_cast<std::size_t>(cy * columns + cx) + 1];
            }
        }
    }
    // Cells with 2, 0 and 3 entries hold 0, 2, 0, 3 here and become 0, 2, 2, 5: cell c owns the
    // entries from cellStart[c] up to cellStart[c + 1].
    for (std::size_t c = 0; c < cellCount; ++c)
    {
        cellStart[c + 1] += cellStart[c];
    }
    std::vector<int>& cellItems = mCellItems;
    cellItems.resize(cellStart[cellCount]);
    std::vector<std::uint32_t>& cellFill = mCellFill;
    // A separate write position for each cell, because cellStart must stay intact for the lookups
    // below.
    cellFill.assign(cellStart.begin(), cellStart.end() - 1);
    // Filling in rising order leaves each cell sorted by item, which the early break in the depth
    // loop relies on.
    for (std::size_t i = 0; i < n; ++i)
    {
        const CellRange& r = ranges[i];
        for (int cy = r.y0; cy <= r.y1; ++cy)
        {
            for (int cx = r.x0; cx <= r.x1; ++cx)
            {
                cellItems[cellFill[static_cast<std::size_t>(cy * columns + cx)]++] = static_cast<int>(i);
            }
        }
    }
    std::vector<int>& seen = mSeen;
    // Entry j holds the last item that was compared with j. Stamping it with i skips pairs that
    // share several cells and needs no clearing between items; -1 matches no item.
    seen.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i)
    {
        int key = -1;
        // Each key is represented by the first item that had it, so an item is compared once per
        // key and not with every other item.
        for (std::size_t k = 0; k < firstOfKey.size(); ++k)
        {
            if (sameKey(items[firstOfKey[k]], items[i]))
            {
                key = static_cast<int>(k);
                break;
            }
        }
        if (key < 0)
        {
            key = static_cast<int>(firstOfKey.size());
            firstOfKey.push_back(i);
        }
        keys[i] = key;
        // An element lies above every earlier one it overlaps: at the same depth when they batch together (their
        // order is then kept inside the batch), one deeper otherwise.
        const Rect& b = items[i].bounds;
        const CellRange& r = ranges[i];
        int depth = 0;
        for (int cy = r.y0; cy <= r.y1; ++cy)
        {
            for (int cx = r.x0; cx <= r.x1; ++cx)
            {
                const auto cell = static_cast<std::size_t>(cy * columns + cx);
                // Only the earlier elements: a cell lists its elements in order, this one among them.
                for (std::uint32_t e = cellStart[cell]; e < cellStart[cell + 1]; ++e)
                {
                    const int j = cellItems[e];
                    if (j >= static_cast<int>(i))
                    {
                        break;
                    }
                    if (seen[static_cast<std::size_t>(j)] == static_cast<int>(i))
                    {
                        continue;
                    }
                    seen[static_cast<std::size_t>(j)] = static_cast<int>(i);
                    const Item& other = items[static_cast<std::size_t>(j)];
                    // Items of different sorting orders are kept apart by the sort below and need
                    // no depth between them.
                    if (other.sortingOrder == items[i].sortingOrder && other.bounds.Overlaps(b))
                    {
                        // The other item comes earlier, so its depth is final. Over an image at
                        // depth 0, a label with another key gets depth 1, and a second label lying
                        // over the first stays at 1.
                        depth = std::max(depth, other.depth + (keys[static_cast<std::size_t>(j)] == key ? 0 : 1));
                    }
                }
            }
        }
        items[i].depth = depth;
    }
    // Sorts indices and leaves the items where they are, because keys is addressed by item
    // position.
    mSortScratch.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        mSortScratch[i] = static_cast<int>(i);
    }
    // The final comparison by index leaves no ties, so the result does not depend on how std::sort
    // treats equal entries, and items that overlap within one batch keep their order.
    std::sort(mSortScratch.begin(), mSortScratch.end(),
              [&items, &keys](int a, int b)
              {
                  const Item& x = items[static_cast<std::size_t>(a)];
                  const Item& y = items[static_cast<std::size_t>(b)];
                  if (x.sortingOrder != y.sortingOrder)
                      return x.sortingOrder < y.sortingOrder;
                  if (x.depth != y.depth)
                      return x.depth < y.depth;
                  if (keys[static_cast<std::size_t>(a)] != keys[static_cast<std::size_t>(b)])
                      return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
                  return a < b;
              });
    // Vertices are copied once in their stored order, and only the indices are written in sorted
    // order. The base skips vertices that earlier canvases have put into the same list.
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), state.vertices.begin(), state.vertices.end());
    const Item* previous = nullptr;
    for (int index : mSortScratch)
    {
        const Item& item = items[static_cast<std::size_t>(index)];
        // The previous item starts as null for each call, so a canvas opens a batch of its own and
        // never extends the last one of another canvas.
        if (previous == nullptr || !sameKey(*previous, item) || out.batches.empty())
        {
            UiDrawBatch batch;
            batch.texture = item.texture;
            batch.clipped = item.clipped;
            batch.clipRect = item.clip;
            batch.firstIndex = static_cast<std::uint32_t>(out.indices.size());
            batch.indexCount = 0;
            out.batches.push_back(std::move(batch));
        }
        UiDrawBatch& batch = out.batches.back();
        const std::size_t at = out.indices.size();
        out.indices.resize(at + item.indexCount);
        std::uint32_t* write = out.indices.data() + at;
        const std::uint32_t* read = state.indices.data() + item.firstIndex;
        for (std::uint32_t k = 0; k < item.indexCount; ++k)
        {
            write[k] = base + read[k];
        }
        batch.indexCount += item.indexCount;
        previous = &item;
    }
}

// Collects root canvases with the given drawing camera; a null camera selects those that have
// none. They are sorted by rising order, so the highest is drawn last and ends up on top.
void UiSystem::CanvasesOf(const Camera* camera, std::vector<CanvasState*>& out)
{
    out.clear();
    for (auto& [id, state] : mCanvases)
    {
        (void)id;
        if (state.canvas->GetDrawingCamera() == camera && state.canvas->IsRootCanvas())
        {
            out.push_back(&state);
        }
    }
    StableSortInPlace(out.begin(), out.end(),
                      [](const CanvasState* a, const CanvasState* b)
                      { return a->canvas->GetSortingOrder() < b->canvas->GetSortingOrder(); });
}

// Makes one list for all canvases of a camera from their last update. Size comes from the camera's
// target texture, or from the screen when there is no texture or no camera.
void UiSystem::BuildDrawList(const Camera* camera, UiDrawList& out)
{
    out.Clear();
    const Rect target = camera != nullptr ? camera->GetPixelRect() : Rect();
    if (camera == nullptr)
    {
        const Screen& screen = RenderSystem::Get().GetScreen();
        out.width = screen.GetWidth();
        out.height = screen.GetHeight();
    }
    else
    {
        const auto& texture = camera->GetTargetTexture();
        out.width = texture != nullptr ? texture->GetWidth() : RenderSystem::Get().GetScreen().GetWidth();
        out.height = texture != nullptr ? texture->GetHeight() : RenderSystem::Get().GetScreen().GetHeight();
    }
    (void)target;
    // Both overloads start the statistics afresh, so they describe the last list built.
    mStats = Stats();
    CanvasesOf(camera, mDrawnCanvases);
    for (CanvasState* state : mDrawnCanvases)
    {
        AppendBatches(*state, out);
        mStats.canvases += 1;
        mStats.elements += static_cast<int>(state->elements.size());
        mStats.graphics += static_cast<int>(state->items.size());
    }
    mStats.batches = static_cast<int>(out.batches.size());
    mStats.triangles = out.TriangleCount();
}

// Performs no update itself, so the caller must have updated the canvas. An unregistered canvas
// gives a list with a size but no batches.
void UiSystem::BuildDrawList(Canvas& canvas, UiDrawList& out)
{
    out.Clear();
    const Rect target = canvas.GetTargetRect();
    // Takes the far edge, not the width, because vertices are in target coordinates: a target from
    // x 100 with width 200 needs a picture 300 wide.
    out.width = static_cast<int>(target.XMax());
    out.height = static_cast<int>(target.YMax());
    mStats = Stats();
    if (CanvasState* state = StateOf(canvas))
    {
        AppendBatches(*state, out);
        mStats.canvases = 1;
        mStats.elements = static_cast<int>(state->elements.size());
        mStats.graphics = static_cast<int>(state->items.size());
    }
    mStats.batches = static_cast<int>(out.batches.size());
    mStats.triangles = out.TriangleCount();
}

void UiSystem::Draw(const Camera* camera, RenderTexture* target, int width, int height)
{
    BuildDrawList(camera, mScratchList);
    // The caller's size replaces the one worked out from the camera.
    mScratchList.width = width;
    mScratchList.height = height;
    if (mScratchList.Empty())
    {
        return;
    }
    // Building meshes may have added glyphs, so the atlases are brought up to date before the
    // backend draws from them.
    Font::ApplyAllAtlases();
    RenderSystem::Get().GetBackend().RenderUi(mScratchList, target);
}

void UiSystem::BeforeCameras()
{
    UpdateCanvases();
}

// Draws the canvases of one camera right after that camera, into the same target. A camera without
// canvases returns early and costs no update.
void UiSystem::AfterCamera(const Camera& camera, RenderTexture* target, const Rect& pixelRect)
{
    (void)pixelRect;
    std::vector<CanvasState*>& canvases = mCameraCanvases;
    CanvasesOf(&camera, canvases);
    if (canvases.empty())
    {
        return;
    }
    // A camera rendered on its own (a texture renderer) may have a new target since the frame's update.
    for (CanvasState* state : canvases)
    {
        Update(*state);
    }
    const Screen& screen = RenderSystem::Get().GetScreen();
    Draw(&camera, target, target != nullptr ? target->GetWidth() : screen.GetWidth(),
         target != nullptr ? target->GetHeight() : screen.GetHeight());
}

// Draws the canvases that have no camera straight to the screen.
void UiSystem::AfterCameras()
{
    const Screen& screen = RenderSystem::Get().GetScreen();
    Draw(nullptr, nullptr, screen.GetWidth(), screen.GetHeight());
}

// Appends every graphic hit, not just the first, walking the targets backwards so that the topmost
// comes first. Positions are those of the last update.
void UiSystem::RaycastCanvas(const Canvas& canvas, const Vector2& point, std::vector<UiHit>& hits) const
{
    const CanvasState* state = StateOf(canvas);
    if (state == nullptr)
    {
        return;
    }
    // The index is unsigned, so it is tested before being lowered; an empty list ends the loop at
    // once.
    for (std::size_t t = state->targets.size(); t-- > 0;)
    {
        const Target& target = state->targets[t];
        // A graphic may have been switched off since the update that recorded it.
        if (!Running(target.graphic))
        {
            continue;
        }
        const Element& e = state->elements[static_cast<std::size_t>(target.element)];
        if (e.clipped && !(point.x >= e.clip.XMin() && point.x <= e.clip.XMax() && point.y >= e.clip.YMin() &&
                           point.y <= e.clip.YMax()))
        {
            continue;
        }
        // Takes the point back into the element's own space, so that a rotated element is tested
        // against its true rectangle and not the box around it. HitTest then refines the answer in
        // the same space.
        const Vector2 local = e.world.Inverse().Apply(point);
        if (local.x < e.rect.XMin() || local.x > e.rect.XMax() || local.y < e.rect.YMin() || local.y > e.rect.YMax())
        {
            continue;
        }
        if (!target.graphic->HitTest(local))
        {
            continue;
        }
        hits.push_back(UiHit{target.graphic, state->canvas, e.sortingOrder, target.drawIndex});
    }
}

// Merges the hits of all root canvases of one camera, front to back, and adds them after whatever
// the caller's vector already holds.
void UiSystem::Raycast(const Camera* camera, const Vector2& point, std::vector<UiHit>& hits) const
{
    std::vector<UiHit> found;
    std::vector<const CanvasState*> canvases;
    for (const auto& [id, state] : mCanvases)
    {
        (void)id;
        if (state.canvas->GetDrawingCamera() == camera && state.canvas->IsRootCanvas())
        {
            canvases.push_back(&state);
        }
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasState* a, const CanvasState* b)
                     { return a->canvas->GetSortingOrder() < b->canvas->GetSortingOrder(); });
    std::vector<std::pair<UiHit, int>> ranked;
    // A canvas's rank is its position in rising sorting order, so among hits of equal order the
    // higher rank wins.
    for (std::size_t rank = 0; rank < canvases.size(); ++rank)
    {
        found.clear();
        RaycastCanvas(*canvases[rank]->canvas, point, found);
        for (const UiHit& hit : found)
        {
            ranked.emplace_back(hit, static_cast<int>(rank));
        }
    }
    // The element's own sorting order decides first, since a nested canvas can override it, then
    // the canvas's rank, then the draw index. All three run from high to low.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b)
                     {
                         if (a.first.sortingOrder != b.first.sortingOrder)
                             return a.first.sortingOrder > b.first.sortingOrder;
                         if (a.second != b.second)
                             return a.second > b.second;
                         return a.first.drawIndex > b.first.drawIndex;
                     });
    for (const auto& entry : ranked)
    {
        hits.push_back(entry.first);
    }
}

// Looks for an item left by the last update, so the answer is false for a graphic that Emit
// skipped, whether for low alpha, an empty mesh or a place outside its mask or the target.
bool UiSystem::WasDrawn(const Graphic& graphic) const
{
    for (const auto& [id, state] : mCanvases)
    {
        (void)id;
        for (const Item& item : state.items)
        {
            if (item.graphic == &graphic)
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace korveld::engine
