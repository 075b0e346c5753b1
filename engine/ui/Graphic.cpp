/*
 * Builds and caches the local-space mesh of a drawn element and works out its transition tint.
 * GetMesh compares the context with the one used last and calls OnPopulateMesh only when something
 * differs, then refreshes the bounds and raises the version. Tint is computed from the clock on
 * request, so a fade needs no per-frame update and never rebuilds the mesh.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Time.h"
#include "engine/math/Color32.h"
#include "engine/ui/ILayoutElement.h"

#include <algorithm>

namespace korveld::engine
{

void UiMesh::AddQuad(const Rect& rect, const Vector4& uv, Color32 color)
{
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(UiVertex{Vector2(rect.XMin(), rect.YMin()), Vector2(uv.x, uv.y), color});
    vertices.push_back(UiVertex{Vector2(rect.XMin(), rect.YMax()), Vector2(uv.x, uv.w), color});
    vertices.push_back(UiVertex{Vector2(rect.XMax(), rect.YMax()), Vector2(uv.z, uv.w), color});
    vertices.push_back(UiVertex{Vector2(rect.XMax(), rect.YMin()), Vector2(uv.z, uv.y), color});
    // Indices are offset by the vertices already present: a second quad has base 4 and adds 4, 5,
    // 6 and 4, 6, 7.
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiMesh::AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color32 color)
{
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i)
    {
        vertices.push_back(UiVertex{corners[i], uvs[i], color});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiMesh::AddFan(std::uint32_t first)
{
    const auto end = static_cast<std::uint32_t>(vertices.size());
    // The fan takes every vertex up to the end of the list, so call this before appending others.
    // With first 0 and five vertices it adds (0,1,2), (0,2,3) and (0,3,4); fewer than three
    // vertices add nothing.
    for (std::uint32_t i = first + 1; i + 1 < end; ++i)
    {
        indices.insert(indices.end(), {first, i, i + 1});
    }
}

// A running fade is not carried over either: the copy starts with a white tint.
Graphic::Graphic(const Graphic& other)
    : UiBehaviour(other), mColor(other.mColor), mRaycastTarget(other.mRaycastTarget)
{
    // The copy builds and places its own mesh.
}

void Graphic::SetColor(const Color& color)
{
    mColor = color;
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool useAlpha)
{
    const float now = Time::Current().UnscaledTime();
    Color to = target;
    // Sampled before the fade fields are overwritten, so a fade that interrupts another continues
    // from the tint reached so far instead of jumping.
    const Color current = GetTint();
    if (!useAlpha)
    {
        to.a = current.a;
    }
    mTintFrom = current;
    mTintTo = to;
    mTintStart = now;
    mTintDuration = std::max(duration, 0.0f);
}

Color Graphic::GetTint() const
{
    // Also keeps the division below away from zero. A fade of 0.5 s begun at 2.0 has t = 0.2 at
    // 2.1.
    if (mTintDuration <= 0.0f)
    {
        return mTintTo;
    }
    const float t = (Time::Current().UnscaledTime() - mTintStart) / mTintDuration;
    return t >= 1.0f ? mTintTo : Color::Lerp(mTintFrom, mTintTo, t);
}

void Graphic::RegisterParts(RectTransform::Parts& parts, bool add)
{
    ILayoutElement* layout = dynamic_cast<ILayoutElement*>(this);
    if (add)
    {
        parts.graphic = this;
        if (layout != nullptr)
        {
            parts.layoutSources.push_back(RectTransform::Parts::LayoutSource{layout, this});
        }
        return;
    }
    // Another graphic may have taken the slot since, and its entry must stay.
    if (parts.graphic == this)
    {
        parts.graphic = nullptr;
    }
    std::erase_if(parts.layoutSources, [layout](const auto& source) { return source.element == layout; });
}

const UiMesh& Graphic::GetMesh(const UiPopulateContext& context)
{
    if (mMeshDirty || !(context.rect == mMeshRect) || context.pixelsPerUnit != mMeshPixelsPerUnit || IsMeshStale())
    {
        mMesh.Clear();
        OnPopulateMesh(mMesh, context);
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        for (std::size_t i = 0; i < mMesh.vertices.size(); ++i)
        {
            const Vector2& p = mMesh.vertices[i].position;
            // The first vertex seeds the bounds; starting from zero would stretch them to the
            // pivot. An empty mesh keeps all four at 0.
            x0 = i == 0 ? p.x : std::min(x0, p.x);
            y0 = i == 0 ? p.y : std::min(y0, p.y);
            x1 = i == 0 ? p.x : std::max(x1, p.x);
            y1 = i == 0 ? p.y : std::max(y1, p.y);
        }
        mMeshBounds = Rect::MinMaxRect(x0, y0, x1, y1);
        mMeshRect = context.rect;
        mMeshPixelsPerUnit = context.pixelsPerUnit;
        // Cleared after populating, so SetVerticesDirty called from within OnPopulateMesh does not
        // cause another rebuild.
        mMeshDirty = false;
        ++mMeshVersion;
    }
    return mMesh;
}

void Graphic::OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context)
{
    mesh.AddQuad(context.rect, Vector4(0.0f, 0.0f, 1.0f, 1.0f), Color32(255, 255, 255, 255));
}

} // namespace korveld::engine
