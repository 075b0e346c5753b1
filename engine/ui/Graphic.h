#pragma once

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiMatrix.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Texture;

/// The vertices a graphic draws, in its local coordinates (the pivot is the origin), with colours that the
/// graphic's colour multiplies when it is drawn.
struct UiMesh
{
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;

    void Clear()
    {
        vertices.clear();
        indices.clear();
    }
    /// A quad over `rect` with texture coordinates `uv` (x, y lower-left, z, w upper-right).
    void AddQuad(const Rect& rect, const Vector4& uv, Color32 color);
    /// A quad from four corners (lower-left, upper-left, upper-right, lower-right) and their texture coordinates.
    void AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color32 color);
    /// A triangle fan around vertices[first] over the vertices first+1 .. end-1.
    void AddFan(std::uint32_t first);
};

/// What a graphic needs to know to build its mesh.
struct UiPopulateContext
{
    /// The rectangle, local coordinates.
    Rect rect;
    /// Target pixels per local unit (canvas scale times the element's scale).
    float pixelsPerUnit = 1.0f;
};

/// Base of everything drawn: a colour, a texture, a mesh built by the subclass and cached until something that
/// shapes it changes, and whether it is a target for pointer hits.
///
/// The drawn colour is colour x the transition tint (CrossFadeColor) x the alpha of the canvas groups above.
class Graphic : public UiBehaviour
{
public:
    const Color& GetColor() const { return mColor; }
    void SetColor(const Color& color);
    bool IsRaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool value) { mRaycastTarget = value; }

    /// The texture drawn (null = plain colour).
    virtual std::shared_ptr<const Texture> GetMainTexture() const { return nullptr; }
    /// Fades the transition tint to `target` over `duration` seconds of unscaled time (immediately when 0);
    /// `useAlpha` false keeps the tint's alpha.
    void CrossFadeColor(const Color& target, float duration, bool useAlpha = true);
    /// The tint now (white unless a transition set it).
    Color GetTint() const;
    /// Resizes the rectangle to the content's natural size (sprite or texture pixels); nothing by default.
    virtual void SetNativeSize() {}
    /// Extra hit test in local coordinates once the point is inside the rectangle (true by default).
    virtual bool HitTest(const Vector2& localPoint) const
    {
        (void)localPoint;
        return true;
    }
    /// Snaps the drawn mesh to whole target pixels (texts, so glyphs stay sharp).
    virtual bool SnapsToPixels() const { return false; }

    /// Marks the mesh for rebuilding.
    void SetVerticesDirty() { mMeshDirty = true; }
    /// The mesh for `context`, rebuilt when it went stale. Internal to the toolkit.
    const UiMesh& GetMesh(const UiPopulateContext& context);
    /// Bumped whenever the mesh was rebuilt.
    std::uint32_t GetMeshVersion() const { return mMeshVersion; }
    /// Bounds of the cached mesh's vertices, local coordinates (empty for an empty mesh).
    const Rect& GetMeshBounds() const { return mMeshBounds; }

    /// The mesh as last placed in the target (internal to the interface pass): reused while placement, colour and
    /// mesh stay the same.
    struct PlacedMesh
    {
        std::vector<UiVertex> vertices;
        UiMatrix world;
        Vector2 offset;
        Color color;
        std::uint32_t meshVersion = 0;
        bool valid = false;
    };
    PlacedMesh& GetPlacedMesh() { return mPlaced; }

protected:
    Graphic() = default;
    Graphic(const Graphic& other);

    /// Fills `mesh` (cleared) for `context`. The default is one white quad over the rectangle.
    virtual void OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context);
    /// Whether the cached mesh no longer fits (besides dirty flags, rectangle and scale); for atlas changes.
    virtual bool IsMeshStale() const { return false; }
    void RegisterParts(RectTransform::Parts& parts, bool add) override;
    void OnEnable() override { mMeshDirty = true; }

private:
    Color mColor = Color::White();
    bool mRaycastTarget = true;
    // Transition tint: from, to, start time and duration (unscaled seconds).
    Color mTintFrom = Color::White();
    Color mTintTo = Color::White();
    float mTintStart = 0.0f;
    float mTintDuration = 0.0f;
    UiMesh mMesh;
    Rect mMeshRect;
    Rect mMeshBounds;
    float mMeshPixelsPerUnit = 0.0f;
    bool mMeshDirty = true;
    std::uint32_t mMeshVersion = 0;
    PlacedMesh mPlaced;
};

} // namespace korveld::engine
