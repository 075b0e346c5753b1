/*
 * Keeps a string with its text settings, and turns them into glyph quads for drawing and into
 * preferred sizes for the layout system. Setters end in Changed, which outdates the layout, the
 * mesh and both measurements together. Drawing goes through OnPopulateMesh and queries such as
 * caret positions through GetLayout; both fill mLayout and record the rectangle and atlas version
 * it was made for. Measuring uses the separate mMeasure, so it does not disturb the quads and
 * carets in mLayout.
 */
#include "engine/ui/Text.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontLibrary.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

Text::Text()
{
    mSettings.fontSize = 14;
}

// Copies only what defines the text. The layout, the measured sizes and the change counter start
// from their defaults, so the copy lays out and measures for itself.
Text::Text(const Text& other)
    : Graphic(other), ILayoutElement(other), mText(other.mText), mFontName(other.mFontName), mFont(other.mFont),
      mSettings(other.mSettings)
{
}

// The counter outdates the measured sizes, which remember the count they were taken at; the flag
// does the same for mLayout. A setter that skips this call would leave old sizes in use.
void Text::Changed()
{
    ++mChanges;
    mLayoutValid = false;
    SetVerticesDirty();
}

void Text::SetText(std::string text)
{
    if (text == mText)
    {
        return;
    }
    mText = std::move(text);
    Changed();
}

// Resolves the font on first use and keeps it, which is why mFont is mutable. An empty name means
// the default font.
const std::shared_ptr<Font>& Text::GetFont() const
{
    if (mFont == nullptr)
    {
        mFont = mFontName.empty() ? FontLibrary::Default() : FontLibrary::Get(mFontName);
    }
    return mFont;
}

// Null clears the name as well, so the next GetFont picks the default font.
void Text::SetFont(std::shared_ptr<Font> font)
{
    mFont = std::move(font);
    mFontName = mFont != nullptr ? mFont->GetName() : std::string();
    Changed();
}

void Text::SetFontName(const std::string& name)
{
    mFontName = name;
    mFont = nullptr;
    (void)GetFont();
    Changed();
}

void Text::SetFontSize(int size)
{
    mSettings.fontSize = std::clamp(size, 1, Font::MAX_PIXEL_SIZE);
    Changed();
}

void Text::SetAlignment(TextAnchor alignment)
{
    mSettings.alignment = alignment;
    Changed();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode)
{
    mSettings.horizontalOverflow = mode;
    Changed();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode)
{
    mSettings.verticalOverflow = mode;
    Changed();
}

void Text::SetBestFit(bool value)
{
    mSettings.bestFit = value;
    Changed();
}

void Text::SetBestFitSizes(int minSize, int maxSize)
{
    mSettings.minSize = std::clamp(minSize, 1, Font::MAX_PIXEL_SIZE);
    // The minimum wins over a smaller maximum: sizes 20 and 12 become 20 and 20.
    mSettings.maxSize = std::clamp(std::max(maxSize, mSettings.minSize), 1, Font::MAX_PIXEL_SIZE);
    Changed();
}

void Text::SetLineSpacing(float spacing)
{
    mSettings.lineSpacing = std::isfinite(spacing) ? spacing : 1.0f;
    Changed();
}

void Text::SetRichText(bool value)
{
    mSettings.richText = value;
    Changed();
}

TextSettings Text::SettingsFor(const Rect& rect, float pixelsPerUnit)
{
    TextSettings settings = mSettings;
    // A borrowed pointer; mFont keeps the font alive while the settings are in use.
    settings.font = GetFont().get();
    settings.pixelsPerUnit = pixelsPerUnit;
    settings.extents = rect.Size();
    return settings;
}

// A new atlas version means that glyphs may have moved, so the texture coordinates in the mesh can
// no longer be relied on.
bool Text::IsMeshStale() const
{
    return mLayout.Atlas() != nullptr && mLayout.Atlas()->Version() != mLayoutAtlasVersion;
}

void Text::OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context)
{
    // Adding glyphs can grow the atlas or, when it is full, start it over, which moves glyphs placed earlier in
    // this same text; a second pass then finds every glyph where the atlas ends up.
    const TextSettings settings = SettingsFor(context.rect, context.pixelsPerUnit);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        mLayout.Generate(mText, settings);
        if (!mLayout.AtlasChangedDuringLayout())
        {
            break;
        }
    }
    mLayoutAtlasVersion = mLayout.Atlas() != nullptr ? mLayout.Atlas()->Version() : 0;
    mLayoutRect = context.rect;
    mLayoutPixelsPerUnit = context.pixelsPerUnit;
    mLayoutValid = true;
    FontAtlas* atlas = mLayout.Atlas();
    mDrawnTexture = atlas != nullptr ? std::shared_ptr<const Texture>(atlas->Texture()) : nullptr;
    if (atlas == nullptr || atlas->Texture() == nullptr)
    {
        return;
    }
    // The size is read after the layout, since adding glyphs can grow the texture. A glyph at
    // atlasX 128 in a texture 512 wide starts at u = 0.25.
    const float invW = 1.0f / static_cast<float>(atlas->Texture()->GetWidth());
    const float invH = 1.0f / static_cast<float>(atlas->Texture()->GetHeight());
    const Vector2 origin = context.rect.Min();
    mesh.vertices.reserve(mLayout.Quads().size() * 4);
    mesh.indices.reserve(mLayout.Quads().size() * 6);
    for (const TextGlyphQuad& quad : mLayout.Quads())
    {
        const Rect position = Rect::MinMaxRect(origin.x + quad.min.x, origin.y + quad.min.y, origin.x + quad.max.x,
                                               origin.y + quad.max.y);
        const Vector4 uv(static_cast<float>(quad.atlasX) * invW, static_cast<float>(quad.atlasY) * invH,
                         static_cast<float>(quad.atlasX + quad.atlasWidth) * invW,
                         static_cast<float>(quad.atlasY + quad.atlasHeight) * invH);
        mesh.AddQuad(position, uv, quad.tint);
    }
}

std::shared_ptr<const Texture> Text::GetMainTexture() const
{
    return mDrawnTexture;
}

const TextLayout& Text::GetLayout()
{
    const RectTransform* rt = GetRectTransform();
    const Rect rect = rt != nullptr ? rt->GetRect() : Rect();
    if (!mLayoutValid || !(rect == mLayoutRect) || IsMeshStale())
    {
        mLayout.Generate(mText, SettingsFor(rect, mLayoutPixelsPerUnit));
        mLayoutAtlasVersion = mLayout.Atlas() != nullptr ? mLayout.Atlas()->Version() : 0;
        mLayoutRect = rect;
        mLayoutValid = true;
        // The recorded version is now current, so IsMeshStale no longer reports the mesh drawn
        // from the earlier layout; it has to be marked for rebuilding here.
        SetVerticesDirty();
    }
    return mLayout;
}

Vector2 Text::GetCaretLocalPosition(int index)
{
    const TextLayout& layout = GetLayout();
    // The layout counts from the rectangle's lower left corner. GetLayout must run first, because
    // it also refreshes mLayoutRect.
    return mLayoutRect.Min() + layout.CaretPosition(index);
}

void Text::CalculateLayoutInputHorizontal()
{
    if (mMeasuredWidthFor != mChanges)
    {
        // The empty rectangle does no harm, because Measure never wraps.
        TextSettings settings = SettingsFor(Rect(), mLayoutPixelsPerUnit);
        mPreferredWidth = mMeasure.Measure(mText, settings).x;
        mMeasuredWidthFor = mChanges;
    }
}

void Text::CalculateLayoutInputVertical()
{
    const RectTransform* rt = GetRectTransform();
    const float width = rt != nullptr ? rt->GetRect().width : 0.0f;
    // Wrapping makes the height depend on the width, so the width is part of the cache key and
    // must be settled before this runs.
    if (mMeasuredHeightFor != mChanges || mMeasuredHeightWidth != width)
    {
        TextSettings settings = SettingsFor(Rect(0.0f, 0.0f, width, 0.0f), mLayoutPixelsPerUnit);
        mPreferredHeight = mMeasure.MeasureHeight(mText, settings);
        mMeasuredHeightFor = mChanges;
        mMeasuredHeightWidth = width;
    }
}

} // namespace korveld::engine
