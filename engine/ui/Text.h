#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/TextLayout.h"

#include <memory>
#include <string>

namespace korveld::engine
{

class Font;

/// A UTF-8 text drawn with a FreeType font from its glyph atlas: alignment, wrapping, overflow, best fit, line
/// spacing and optional colour tags. Malformed UTF-8 shows U+FFFD. As a layout element its preferred width is the
/// unwrapped width and its preferred height the wrapped height at its current width.
class Text : public Graphic, public ILayoutElement
{
public:
    Text();
    Text(const Text& other);
    KV_COMPONENT_CLONE(Text)
    std::string TypeName() const override { return "Text"; }

    const std::string& GetText() const { return mText; }
    void SetText(std::string text);

    /// The font (the library's default font until one is set).
    const std::shared_ptr<Font>& GetFont() const;
    void SetFont(std::shared_ptr<Font> font);
    /// Sets the font the font library knows as `name` (the default font, logged once, when it has none).
    void SetFontName(const std::string& name);
    /// The font's library name (what scene files store).
    const std::string& GetFontName() const { return mFontName; }

    int GetFontSize() const { return mSettings.fontSize; }
    /// 1..Font::MAX_PIXEL_SIZE (clamped).
    void SetFontSize(int size);
    TextAnchor GetAlignment() const { return mSettings.alignment; }
    void SetAlignment(TextAnchor alignment);
    HorizontalWrapMode GetHorizontalOverflow() const { return mSettings.horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode GetVerticalOverflow() const { return mSettings.verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    bool GetBestFit() const { return mSettings.bestFit; }
    void SetBestFit(bool value);
    int GetBestFitMinSize() const { return mSettings.minSize; }
    int GetBestFitMaxSize() const { return mSettings.maxSize; }
    void SetBestFitSizes(int minSize, int maxSize);
    float GetLineSpacing() const { return mSettings.lineSpacing; }
    void SetLineSpacing(float spacing);
    bool GetRichText() const { return mSettings.richText; }
    void SetRichText(bool value);

    /// The layout as last drawn, brought up to date with the current text, settings and rectangle first.
    const TextLayout& GetLayout();
    /// Caret position before shown character `index` in local coordinates (x, baseline).
    Vector2 GetCaretLocalPosition(int index);
    /// The font size actually used (best fit chooses one).
    int GetFontSizeUsed() { return GetLayout().FontSizeUsed(); }

    std::shared_ptr<const Texture> GetMainTexture() const override;
    bool SnapsToPixels() const override { return true; }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    float GetMinWidth() const override { return 0.0f; }
    float GetPreferredWidth() const override { return mPreferredWidth; }
    float GetMinHeight() const override { return 0.0f; }
    float GetPreferredHeight() const override { return mPreferredHeight; }

protected:
    void OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context) override;
    bool IsMeshStale() const override;

private:
    TextSettings SettingsFor(const Rect& rect, float pixelsPerUnit);
    void Changed();

    std::string mText;
    std::string mFontName;
    mutable std::shared_ptr<Font> mFont;
    TextSettings mSettings;
    TextLayout mLayout;
    /// Rectangle and scale of the layout in mLayout, and whether it matches the current state.
    Rect mLayoutRect;
    float mLayoutPixelsPerUnit = 1.0f;
    bool mLayoutValid = false;
    std::uint32_t mLayoutAtlasVersion = 0;
    std::shared_ptr<const Texture> mDrawnTexture;
    float mPreferredWidth = 0.0f;
    float mPreferredHeight = 0.0f;
    /// What the preferred sizes were measured for (change count, width).
    std::uint32_t mChanges = 1;
    std::uint32_t mMeasuredWidthFor = 0;
    std::uint32_t mMeasuredHeightFor = 0;
    float mMeasuredHeightWidth = -1.0f;
    TextLayout mMeasure;
};

} // namespace korveld::engine
