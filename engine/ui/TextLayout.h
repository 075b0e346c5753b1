#pragma once

#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

class Font;
class FontAtlas;

/// Where text sits in its rectangle. The numbers are stored in scene files.
enum class TextAnchor
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

/// What a line longer than the rectangle does: wrap at spaces (a word longer than the line breaks between
/// characters) or run past the edge.
enum class HorizontalWrapMode
{
    Wrap = 0,
    Overflow = 1,
};

/// What lines below the rectangle do: vanish (only whole lines that fit are shown) or run past the edge.
enum class VerticalWrapMode
{
    Truncate = 0,
    Overflow = 1,
};

/// Everything that decides how a text is laid out.
struct TextSettings
{
    Font* font = nullptr;
    /// Size in canvas units (the height of the font's em square).
    int fontSize = 14;
    /// Target pixels per canvas unit: glyphs are rasterised at fontSize x pixelsPerUnit pixels, so text stays sharp
    /// at every canvas scale.
    float pixelsPerUnit = 1.0f;
    /// Multiplies the font's line height.
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    /// Chooses the largest size in minSize..maxSize at which the whole text fits the rectangle (minSize when none
    /// does); fontSize is then ignored.
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    /// Reads colour tags: <color=#rrggbb>, <color=#rrggbbaa> or <color=name> ... </color>. Other text, malformed
    /// tags included, is shown as it stands.
    bool richText = false;
    /// Size of the rectangle, canvas units.
    Vector2 extents;
};

/// One drawn glyph: where it goes (canvas units from the rectangle's lower-left corner) and where its bitmap is
/// in the atlas (pixels, bottom-left origin).
struct TextGlyphQuad
{
    Vector2 min;
    Vector2 max;
    int atlasX = 0;
    int atlasY = 0;
    int atlasWidth = 0;
    int atlasHeight = 0;
    /// Colour from rich-text tags (white when none).
    Color32 tint = Color32(255, 255, 255, 255);
    /// Index of the character among the shown characters.
    int character = 0;
};

/// One laid-out line, canvas units from the rectangle's lower-left corner.
struct TextLine
{
    /// Shown characters [first, end) of the line, its trailing space or line break included.
    int first = 0;
    int end = 0;
    float baseline = 0.0f;
    /// Top and bottom of the line box.
    float top = 0.0f;
    float bottom = 0.0f;
    /// Left edge and width of the line's ink, trailing spaces excluded.
    float left = 0.0f;
    float width = 0.0f;
};

/// Lays out text with a font: line breaks, wrapping, alignment, truncation, best fit, rich-text colours, and the
/// caret position before every character. One generator keeps its buffers between calls, so laying out the same
/// kind of text again allocates nothing.
///
/// Text is UTF-8; malformed bytes show as U+FFFD. "Characters" are the shown code points: rich-text tags are not
/// counted.
class TextLayout
{
public:
    /// Lays out `text`; answers false (and lays out nothing) without a font. Glyphs get into the font's atlas.
    bool Generate(std::string_view text, const TextSettings& settings);
    /// Measures `text` without wrapping or truncation at settings.fontSize: the width of the longest line and the
    /// height of all lines, canvas units. Nothing is put into the atlas.
    Vector2 Measure(std::string_view text, const TextSettings& settings);
    /// Height of `text` wrapped at settings.extents.x, without truncation, at settings.fontSize; canvas units.
    float MeasureHeight(std::string_view text, const TextSettings& settings);

    const std::vector<TextGlyphQuad>& Quads() const { return mQuads; }
    const std::vector<TextLine>& Lines() const { return mLines; }
    /// Atlas the quads refer to (null before a successful Generate).
    FontAtlas* Atlas() const { return mAtlas; }
    /// Size used (differs from fontSize with best fit).
    int FontSizeUsed() const { return mFontSizeUsed; }
    /// Shown characters.
    int CharacterCount() const { return static_cast<int>(mChars.size()); }
    /// Caret position before character `index` (0..CharacterCount(); the last is after the text): x and the
    /// line's baseline, canvas units.
    Vector2 CaretPosition(int index) const;
    /// Line holding the caret before character `index`; -1 when that line was truncated.
    int LineOfCharacter(int index) const;
    /// Character index nearest to `point` (canvas units from the rectangle's lower-left corner), for clicks into
    /// text: the nearest visible line, then the nearest caret position on it.
    int CharacterAt(const Vector2& point) const;
    /// Whether lines were dropped by vertical truncation.
    bool Truncated() const { return mTruncated; }
    /// Whether putting this text's glyphs into the atlas grew it or started it over (positions of glyphs placed
    /// earlier in the same call may be stale then: lay out again).
    bool AtlasChangedDuringLayout() const { return mAtlasChanged; }
    /// Extent of the laid-out lines (before truncation), canvas units.
    Vector2 TextSize() const { return mTextSize; }

private:
    struct Char
    {
        char32_t code;
        Color32 tint;
    };
    struct Broken
    {
        int first;
        int end;
    };

    void Decode(std::string_view text, bool richText);
    /// Advances (pixels, kerning with the previous character included) of every character at `atlas`.
    void Measure(FontAtlas& atlas);
    /// Breaks into lines with `maxWidth` pixels per line (infinite: only line breaks); answers the widest line.
    float Break(float maxWidth);
    float InkWidth(const Broken& line) const;
    /// Width of the widest line and height of all lines at settings.fontSize, wrapped at the rectangle's width or
    /// not, canvas units (nothing put into the atlas).
    Vector2 MeasureBlock(std::string_view text, const TextSettings& settings, bool wrap);
    /// Whether the text fits the rectangle at `size`.
    bool Fits(int size, const TextSettings& settings);
    int PixelSize(int size, const TextSettings& settings) const;

    std::vector<Char> mChars;
    std::vector<float> mAdvance;
    std::vector<float> mKerning;
    std::vector<Broken> mBroken;
    std::vector<TextGlyphQuad> mQuads;
    std::vector<TextLine> mLines;
    std::vector<float> mCaretX;
    std::vector<int> mCharLine;
    FontAtlas* mAtlas = nullptr;
    int mFontSizeUsed = 0;
    bool mTruncated = false;
    bool mAtlasChanged = false;
    Vector2 mTextSize;
};

} // namespace korveld::engine
