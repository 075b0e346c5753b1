/*
 * Turns a string into a mesh of textured quads, one per glyph, and keeps that mesh in step with
 * the font atlas. The engine's late update calls Refresh, which compares the text and the atlas
 * with the state remembered from the last build and stops there when nothing differs. Otherwise it
 * lays the text out, fills the mesh, hands atlas and colour to the renderer's material and
 * remembers the new state. SetColor reaches the material directly, so a colour change needs no
 * rebuild.
 */
#include "game/editor/LabelText.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

void LabelText::SetColor(const engine::Color& color)
{
    TextColor = color;
    // Before the first build only TextColor is stored; Refresh applies it to the material when it
    // builds.
    if (auto* renderer = GetComponent<engine::MeshRenderer>(); renderer != nullptr && mBuilt)
    {
        if (std::shared_ptr<engine::Material> material = renderer->GetMaterial())
        {
            material->SetMainColor(color);
        }
    }
}

void LabelText::LateUpdate()
{
    Refresh();
}

void LabelText::Refresh()
{
    if (mFont == nullptr)
    {
        // The lookup is repeated on each call until a font is found, then the font is kept and
        // FontName is not read again.
        mFont = engine::FontLibrary::Get(FontName.empty() ? engine::FontLibrary::DEFAULT_FONT : FontName);
        if (mFont == nullptr)
        {
            return;
        }
    }
    const int pixelSize = std::clamp(PixelSize, engine::Font::MIN_PIXEL_SIZE, engine::Font::MAX_PIXEL_SIZE);
    engine::FontAtlas& atlas = mFont->AtPixelSize(pixelSize);
    const engine::Texture* texture = atlas.Texture().get();
    // Texture coordinates are fractions of the atlas size, so a resized atlas invalidates them
    // even if no glyph moved: a glyph at pixel 128 has u = 0.5 in an atlas 256 wide, but 0.25 in
    // one 512 wide.
    const bool atlasMoved = texture != mAtlasTexture || atlas.Version() != mAtlasVersion ||
                            (texture != nullptr && (texture->GetWidth() != mAtlasWidth ||
                                                    texture->GetHeight() != mAtlasHeight));
    // mBuilt forces the first build even for an empty text, which would otherwise equal the
    // initial mBuiltText.
    if (mBuilt && Text == mBuiltText && !atlasMoved)
    {
        return;
    }

    engine::TextLayout layout;
    engine::TextSettings settings;
    settings.font = mFont.get();
    settings.fontSize = pixelSize;
    settings.alignment = engine::TextAnchor::LowerCenter;
    settings.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    settings.verticalOverflow = engine::VerticalWrapMode::Overflow;
    if (!layout.Generate(Text, settings))
    {
        // Nothing is recorded on failure, so the old mesh stays and the next call tries again.
        return;
    }
    // The glyphs are in the atlas now; hand them to the GPU before the atlas's size is read for the coordinates.
    atlas.ApplyIfDirty();
    // Fetched again because the layout may have added glyphs and changed the atlas since the check
    // above.
    const std::shared_ptr<engine::Texture2D>& atlasTexture = atlas.Texture();
    const float atlasWidth = atlasTexture != nullptr ? static_cast<float>(atlasTexture->GetWidth()) : 1.0f;
    const float atlasHeight = atlasTexture != nullptr ? static_cast<float>(atlasTexture->GetHeight()) : 1.0f;
    // Layout units are pixels; the baseline of the only line is moved to y = 0.
    const float unit = Size / static_cast<float>(pixelSize);
    const float baseline = layout.Lines().empty() ? 0.0f : layout.Lines().front().baseline;

    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    for (const engine::TextGlyphQuad& quad : layout.Quads())
    {
        const int first = static_cast<int>(vertices.size());
        // With Size 2 and a pixel size of 48, unit is 1/24, so an edge 12 pixels right of the
        // origin lands at x = 0.5.
        const float x0 = quad.min.x * unit;
        const float x1 = quad.max.x * unit;
        const float y0 = (quad.min.y - baseline) * unit;
        const float y1 = (quad.max.y - baseline) * unit;
        left = std::min(left, x0);
        right = std::max(right, x1);
        vertices.insert(vertices.end(), {Vector3(x0, y0, 0.0f), Vector3(x0, y1, 0.0f), Vector3(x1, y1, 0.0f),
                                         Vector3(x1, y0, 0.0f)});
        const float u0 = static_cast<float>(quad.atlasX) / atlasWidth;
        const float u1 = static_cast<float>(quad.atlasX + quad.atlasWidth) / atlasWidth;
        const float v0 = static_cast<float>(quad.atlasY) / atlasHeight;
        const float v1 = static_cast<float>(quad.atlasY + quad.atlasHeight) / atlasHeight;
        uvs.insert(uvs.end(), {Vector2(u0, v0), Vector2(u0, v1), Vector2(u1, v1), Vector2(u1, v0)});
        // Wound as the editor's symbol quads, front face towards -z.
        triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    // Without quads, left and right still hold their extreme start values, so their difference
    // would be meaningless.
    mWidth = vertices.empty() ? 0.0f : right - left;

    auto* filter = GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = GetGameObject()->AddComponent<engine::MeshFilter>();
    }
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr)
    {
        renderer = GetGameObject()->AddComponent<engine::MeshRenderer>();
        renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
        renderer->SetReceiveShadows(false);
        // The template is assigned only to a renderer created here; one already on the object
        // keeps its own material.
        renderer->SetSharedMaterial(Material);
    }
    if (mMesh == nullptr)
    {
        mMesh = std::make_shared<engine::Mesh>();
        mMesh->SetName("Label " + GetGameObject()->GetName());
    }
    // The same mesh is refilled for each text, so the old triangles go before the vertices they
    // index are replaced.
    mMesh->Clear();
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetUVs(0, std::move(uvs));
    (void)mMesh->SetTriangles(std::move(triangles));
    mMesh->RecalculateBounds();
    filter->SetSharedMesh(mMesh);
    if (std::shared_ptr<engine::Material> material = renderer->GetMaterial())
    {
        material->SetMainTexture(atlasTexture);
        material->SetMainColor(TextColor);
    }

    // Recorded last and read from the atlas after the layout; the values from before it could
    // already be stale and cause a needless rebuild on the next frame.
    mBuilt = true;
    mBuiltText = Text;
    mAtlasVersion = atlas.Version();
    mAtlasTexture = atlasTexture.get();
    mAtlasWidth = atlasTexture != nullptr ? atlasTexture->GetWidth() : 0;
    mAtlasHeight = atlasTexture != nullptr ? atlasTexture->GetHeight() : 0;
}

} // namespace korveld
