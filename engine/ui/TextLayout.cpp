/*
 * Lays out text in whole font pixels and hands the results back in canvas units. Decode turns the
 * bytes into tinted characters, Measure looks up their advances and kerning, and Break cuts them
 * into lines; Generate then places the lines and emits glyph quads and caret positions. The
 * measuring calls run the same first three steps and stop there. These steps pass their results on
 * through mChars, mAdvance, mKerning and mBroken, which each run overwrites, so they must run in
 * that order and again whenever the pixel size changes. The y axis points up from the rectangle's
 * bottom edge.
 */
#include "engine/ui/TextLayout.h"

#include "engine/ui/Font.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korveld::engine
{

namespace
{
// As a line width it makes the overflow test in Break false for good, leaving only explicit line
// breaks; as a starting distance, any finite one beats it.
constexpr float UNLIMITED = std::numeric_limits<float>::infinity();
/// Rounding slack when comparing laid-out sizes with a rectangle, pixels.
constexpr float FIT_SLACK = 0.5f;

// A line may break after one of these. They get no quad, and at the end of a line they do not
// count towards its width.
bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u00A0';
}

bool IsBreak(char32_t c)
{
    return c == U'\n';
}

/// Parses the value of a colour tag: "#rrggbb", "#rrggbbaa" or one of a few names.
bool ParseColor(std::string_view value, Color32& out)
{
    if (!value.empty() && value.front() == '#')
    {
        auto color = Theme::ParseColor(value);
        if (color)
        {
            out = Color32::FromColor(color.Value());
        }
        return static_cast<bool>(color);
    }
    struct Named
    {
        std::string_view name;
        Color32 color;
    };
    static constexpr Named NAMES[] = {
        {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},     {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}},     {"lime", {0, 255, 0, 255}},    {"blue", {0, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},  {"cyan", {0, 255, 255, 255}},  {"magenta", {255, 0, 255, 255}},
        {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}}, {"orange", {255, 165, 0, 255}},
    };
    for (const Named& named : NAMES)
    {
        if (named.name == value)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}
} // namespace

// Makes one Char per code point, so character indices are not byte offsets, and tags that are
// understood take up no index. "<color=red>a</color>b" gives two characters, a red "a" and a white
// "b". Anything else in angle brackets, a colour that cannot be parsed or a closing tag with
// nothing open stays visible as plain text.
void TextLayout::Decode(std::string_view text, bool richText)
{
    mChars.clear();
    // An upper bound, since each character takes at least one byte.
    mChars.reserve(text.size());
    std::vector<Color32> tints;
    Color32 tint(255, 255, 255, 255);
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (richText && byte == '<')
        {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos)
            {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                if (tag.rfind("color=", 0) == 0)
                {
                    Color32 parsed;
                    if (ParseColor(tag.substr(6), parsed))
                    {
                        // The stack holds the colours to return to, so nested tags restore the
                        // enclosing colour rather than white.
                        tints.push_back(tint);
                        tint = parsed;
                        i = close + 1;
                        continue;
                    }
                }
                else if (tag == "/color" && !tints.empty())
                {
                    tint = tints.back();
                    tints.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        if (byte < 0x80)
        {
            // Carriage returns of Windows line ends are dropped; the line feed breaks the line.
            if (byte != '\r')
            {
                mChars.push_back(Char{byte, tint});
            }
            ++i;
            continue;
        }
        // Next moves i past the bytes it consumed; the loop has no other step on this path.
        mChars.push_back(Char{Utf8::Next(text, i), tint});
    }
}

// Rounds to a whole pixel size the font can supply: size 14 at 1.25 pixels per unit is 17.5 and
// becomes 18, limits permitting. A scale that is zero, negative or not finite counts as 1.
int TextLayout::PixelSize(int size, const TextSettings& settings) const
{
    const float ppu = settings.pixelsPerUnit > 0.0f && std::isfinite(settings.pixelsPerUnit) ? settings.pixelsPerUnit : 1.0f;
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(std::max(size, 1)) * ppu)), Font::MIN_PIXEL_SIZE,
                      Font::MAX_PIXEL_SIZE);
}

// mAdvance already includes the kerning towards the previous character. The kerning is also stored
// alone because the first character of a line has to take it back out: with advance 10 and kerning
// -1 the entry is 9, and 9 - (-1) gives 10 again.
void TextLayout::Measure(FontAtlas& atlas)
{
    const std::size_t n = mChars.size();
    mAdvance.resize(n);
    mKerning.resize(n);
    char32_t previous = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const char32_t c = mChars[i].code;
        if (IsBreak(c))
        {
            mAdvance[i] = 0.0f;
            mKerning[i] = 0.0f;
            // No kerning reaches across a line break.
            previous = 0;
            continue;
        }
        const float kerning = previous != 0 ? atlas.Kerning(previous, c) : 0.0f;
        mKerning[i] = kerning;
        mAdvance[i] = atlas.Glyph(c).advance + kerning;
        previous = c;
    }
}

// Fills mBroken greedily and returns the widest ink width. With characters 10 wide and a limit of
// 50, "abc def" overflows at "e" (50 + 10), so the first line is "abc " and "d" is carried over,
// leaving pen at 10. At least one line always results: empty text gives one empty line, and text
// ending in a line feed gets an empty last one.
float TextLayout::Break(float maxWidth)
{
    mBroken.clear();
    const int n = static_cast<int>(mChars.size());
    int lineStart = 0;
    int lastSpace = -1;
    float pen = 0.0f;
    float widest = 0.0f;
    const auto close = [this, &widest](int first, int end)
    {
        mBroken.push_back(Broken{first, end});
        widest = std::max(widest, InkWidth(mBroken.back()));
    };
    for (int i = 0; i < n; ++i)
    {
        const char32_t c = mChars[static_cast<std::size_t>(i)].code;
        if (IsBreak(c))
        {
            close(lineStart, i + 1);
            lineStart = i + 1;
            lastSpace = -1;
            pen = 0.0f;
            continue;
        }
        const float advance = mAdvance[static_cast<std::size_t>(i)];
        // Spaces never start a new line and may hang over the edge. Requiring i > lineStart leaves
        // at least one character on each line, so even a tiny width makes progress.
        if (!IsSpace(c) && i > lineStart && pen + advance > maxWidth + FIT_SLACK)
        {
            // Break after the last space of the line; a word longer than the line breaks before this character.
            const int end = lastSpace >= lineStart ? lastSpace + 1 : i;
            close(lineStart, end);
            lineStart = end;
            lastSpace = -1;
            pen = 0.0f;
            // The characters carried over already stand on the new line, so their width is added
            // up again, without the kerning of the new first one.
            for (int k = end; k < i; ++k)
            {
                pen += mAdvance[static_cast<std::size_t>(k)] - (k == end ? mKerning[static_cast<std::size_t>(k)] : 0.0f);
            }
        }
        if (IsSpace(c))
        {
            lastSpace = i;
        }
        pen += advance - (i == lineStart ? mKerning[static_cast<std::size_t>(i)] : 0.0f);
    }
    close(lineStart, n);
    return widest;
}

// Width without trailing spaces and the line feed, so that they do not shift centred or
// right-aligned lines. Leading spaces do count.
float TextLayout::InkWidth(const Broken& line) const
{
    int end = line.end;
    while (end > line.first && (IsSpace(mChars[static_cast<std::size_t>(end - 1)].code) ||
                                IsBreak(mChars[static_cast<std::size_t>(end - 1)].code)))
    {
        --end;
    }
    float width = 0.0f;
    for (int i = line.first; i < end; ++i)
    {
        width += mAdvance[static_cast<std::size_t>(i)] - (i == line.first ? mKerning[static_cast<std::size_t>(i)] : 0.0f);
    }
    return width;
}

// Tries one size for best fit, with the same rounding to whole pixels as the final layout. It
// leaves its own advances and lines behind in the shared members.
bool TextLayout::Fits(int size, const TextSettings& settings)
{
    const float ppu = static_cast<float>(PixelSize(size, settings)) / static_cast<float>(std::max(size, 1));
    FontAtlas& atlas = settings.font->AtPixelSize(PixelSize(size, settings));
    Measure(atlas);
    const float rectWidth = settings.extents.x * ppu;
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float widest = Break(wrap ? rectWidth : UNLIMITED);
    const float lineHeight = atlas.LineHeight() * settings.lineSpacing;
    // The first line needs its full glyph height and each further one a line step. Break leaves at
    // least one line, so the subtraction cannot wrap around.
    const float height =
        static_cast<float>(mBroken.size() - 1) * lineHeight + atlas.Ascender() - atlas.Descender();
    return height <= settings.extents.y * ppu + FIT_SLACK && widest <= rectWidth + FIT_SLACK;
}

// Without a font it returns false with the quads, lines and carets emptied. Otherwise it returns
// true, even for empty text or when no line is visible.
bool TextLayout::Generate(std::string_view text, const TextSettings& settings)
{
    mQuads.clear();
    mLines.clear();
    mCaretX.clear();
    mCharLine.clear();
    mTruncated = false;
    mAtlasChanged = false;
    mTextSize = Vector2();
    mAtlas = nullptr;
    if (settings.font == nullptr)
    {
        mChars.clear();
        return false;
    }
    Decode(text, settings.richText);

    int size = settings.fontSize;
    if (settings.bestFit)
    {
        // Binary search for the largest size that fits, assuming that a size fits if a larger one
        // does. For 10 to 13 with 11 the largest that fits, it tries 11 (fits), then 12 (does not)
        // and stops with 11. When none fits, the minimum is used.
        int low = std::max(1, std::min(settings.minSize, settings.maxSize));
        int high = std::max(low, settings.maxSize);
        size = low;
        while (low <= high)
        {
            const int middle = low + (high - low) / 2;
            if (Fits(middle, settings))
            {
                size = middle;
                low = middle + 1;
            }
            else
            {
                high = middle - 1;
            }
        }
    }
    size = std::max(size, 1);
    mFontSizeUsed = size;

    const int pixelSize = PixelSize(size, settings);
    // Pixels per canvas unit as actually rasterised (the pixel size is whole).
    const float ppu = static_cast<float>(pixelSize) / static_cast<float>(size);
    const float toUnits = 1.0f / ppu;
    FontAtlas& atlas = settings.font->AtPixelSize(pixelSize);
    mAtlas = &atlas;
    // Needed again after best fit, whose last trial may have been at another size.
    Measure(atlas);
    const float rectWidth = settings.extents.x * ppu;
    const float rectHeight = settings.extents.y * ppu;
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float widest = Break(wrap ? rectWidth : UNLIMITED);

    const float ascender = atlas.Ascender();
    const float descender = atlas.Descender();
    const float lineHeight = atlas.LineHeight() * settings.lineSpacing;
    const int lineCount = static_cast<int>(mBroken.size());
    const float blockHeight = static_cast<float>(lineCount - 1) * lineHeight + ascender - descender;
    mTextSize = Vector2(widest * toUnits, blockHeight * toUnits);

    int visible = lineCount;
    if (settings.verticalOverflow == VerticalWrapMode::Truncate && blockHeight > rectHeight + FIT_SLACK)
    {
        const float first = ascender - descender;
        // Counts whole lines only: with height 50, a first line of 20 and steps of 24, it is 1 +
        // floor(30.5 / 24) = 2. The division is reached only with a positive line step, because
        // otherwise the block would be no taller than its first line.
        visible = rectHeight + FIT_SLACK < first
                      ? 0
                      : std::min(lineCount, 1 + static_cast<int>(std::floor((rectHeight + FIT_SLACK - first) / lineHeight)));
        mTruncated = true;
    }
    const float shownHeight = visible > 0 ? static_cast<float>(visible - 1) * lineHeight + ascender - descender : 0.0f;
    // The anchor value counts row by row from the top left: 5 is row 1, column 2, the right end of
    // the middle row.
    const int row = static_cast<int>(settings.alignment) / 3;
    const int column = static_cast<int>(settings.alignment) % 3;
    // Upper edge of the visible block. With a rectangle 100 high and 40 shown, it is 100, 70 or 40
    // for top, middle and bottom.
    float top = row == 0 ? rectHeight : (row == 1 ? (rectHeight + shownHeight) * 0.5f : shownHeight);
    top = std::round(top);

    const std::size_t n = mChars.size();
    // Taken before any glyph is rendered, to be compared after the last one. If the atlas changed
    // in between, earlier quads may hold outdated places and the caller has to generate again.
    const std::uint32_t atlasVersion = atlas.Version();
    // One entry more than there are characters, for the caret after the last. Characters on lines
    // cut off below keep position 0 and line -1.
    mCaretX.assign(n + 1, 0.0f);
    mCharLine.assign(n + 1, -1);
    mQuads.reserve(n);
    mLines.reserve(static_cast<std::size_t>(visible));
    for (int k = 0; k < visible; ++k)
    {
        const Broken& broken = mBroken[static_cast<std::size_t>(k)];
        // Baselines and left edges land on whole pixels, so glyph bitmaps are not drawn between
        // pixels.
        const float baseline = std::round(top - ascender - static_cast<float>(k) * lineHeight);
        const float inkWidth = InkWidth(broken);
        // The column scales the free space by 0, a half or 1. A line wider than the rectangle has
        // negative free space and sticks out on both sides when centred.
        const float left = std::round((rectWidth - inkWidth) * 0.5f * static_cast<float>(column));
        TextLine line;
        line.first = broken.first;
        line.end = broken.end;
        line.baseline = baseline * toUnits;
        line.top = (baseline + ascender) * toUnits;
        line.bottom = (baseline + descender) * toUnits;
        line.left = left * toUnits;
        line.width = inkWidth * toUnits;
        mLines.push_back(line);

        float pen = left;
        for (int i = broken.first; i < broken.end; ++i)
        {
            const std::size_t index = static_cast<std::size_t>(i);
            const char32_t c = mChars[index].code;
            // Kerning moves the pen before the caret is recorded, and the plain advance follows
            // after the glyph; the first character of a line skips its kerning, as in InkWidth.
            if (i > broken.first)
            {
                pen += mKerning[index];
            }
            mCaretX[index] = pen * toUnits;
            mCharLine[index] = k;
            if (!IsBreak(c) && !IsSpace(c))
            {
                const GlyphInfo& glyph = atlas.Rendered(c);
                if (glyph.width > 0 && glyph.height > 0 && glyph.atlasX >= 0)
                {
                    TextGlyphQuad quad;
                    // The glyph's left offset counts from the pen, and its top is the height of
                    // its upper edge above the baseline.
                    const float x0 = pen + static_cast<float>(glyph.left);
                    const float y1 = baseline + static_cast<float>(glyph.top);
                    quad.min = Vector2(x0 * toUnits, (y1 - static_cast<float>(glyph.height)) * toUnits);
                    quad.max = Vector2((x0 + static_cast<float>(glyph.width)) * toUnits, y1 * toUnits);
                    quad.atlasX = glyph.atlasX;
                    quad.atlasY = glyph.atlasY;
                    quad.atlasWidth = glyph.width;
                    quad.atlasHeight = glyph.height;
                    quad.tint = mChars[index].tint;
                    quad.character = i;
                    mQuads.push_back(quad);
                }
            }
            pen += mAdvance[index] - mKerning[index];
        }
        // The end caret exists only if the last line is shown. For empty text this is the one
        // place that sets a caret.
        if (k == lineCount - 1)
        {
            mCaretX[n] = pen * toUnits;
            mCharLine[n] = k;
        }
    }
    mAtlasChanged = atlas.Version() != atlasVersion;
    return true;
}

Vector2 TextLayout::Measure(std::string_view text, const TextSettings& settings)
{
    return MeasureBlock(text, settings, false);
}

float TextLayout::MeasureHeight(std::string_view text, const TextSettings& settings)
{
    return MeasureBlock(text, settings, settings.horizontalOverflow == HorizontalWrapMode::Wrap).y;
}

// Uses the set font size even when best fit is on. Sizes are rounded up to whole pixels before
// conversion, so the result is not smaller than the text: 40.2 pixels at 2 per unit become 41 / 2
// = 20.5.
Vector2 TextLayout::MeasureBlock(std::string_view text, const TextSettings& settings, bool wrap)
{
    if (settings.font == nullptr)
    {
        return Vector2();
    }
    Decode(text, settings.richText);
    const int size = std::max(settings.fontSize, 1);
    const int pixelSize = PixelSize(size, settings);
    const float ppu = static_cast<float>(pixelSize) / static_cast<float>(size);
    FontAtlas& atlas = settings.font->AtPixelSize(pixelSize);
    Measure(atlas);
    const float widest = Break(wrap ? settings.extents.x * ppu : UNLIMITED);
    const float height = static_cast<float>(mBroken.size() - 1) * atlas.LineHeight() * settings.lineSpacing +
                         atlas.Ascender() - atlas.Descender();
    return Vector2(std::ceil(widest) / ppu, std::ceil(height) / ppu);
}

Vector2 TextLayout::CaretPosition(int index) const
{
    if (mCaretX.empty())
    {
        return Vector2();
    }
    // Indices outside the text go to the nearest end. A caret on a line that was cut off has line
    // -1 and gets baseline 0.
    index = std::clamp(index, 0, static_cast<int>(mCaretX.size()) - 1);
    const int line = mCharLine[static_cast<std::size_t>(index)];
    const float baseline = line >= 0 && line < static_cast<int>(mLines.size()) ? mLines[static_cast<std::size_t>(line)].baseline : 0.0f;
    return Vector2(mCaretX[static_cast<std::size_t>(index)], baseline);
}

// Gives -1 before any layout and for characters on lines that were cut off.
int TextLayout::LineOfCharacter(int index) const
{
    if (mCharLine.empty())
    {
        return -1;
    }
    return mCharLine[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(mCharLine.size()) - 1))];
}

// Picks the line nearest in height, then the nearest caret on it, so a point outside the text
// still gets an index. With carets at 0, 10 and 20, x = 14 picks the second; on a tie the earlier
// one wins.
int TextLayout::CharacterAt(const Vector2& point) const
{
    if (mLines.empty())
    {
        return 0;
    }
    std::size_t best = 0;
    float bestDistance = UNLIMITED;
    for (std::size_t k = 0; k < mLines.size(); ++k)
    {
        const TextLine& line = mLines[k];
        // Zero inside the line, otherwise the distance to its nearer edge.
        const float distance = point.y > line.top ? point.y - line.top : (point.y < line.bottom ? line.bottom - point.y : 0.0f);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = k;
        }
    }
    const TextLine& line = mLines[best];
    // A wrapped or broken line ends before its last character (the space or break that ended it), so the caret
    // stays on this line; the last line can take the caret after its last character.
    int last = line.end;
    if (best + 1 < mLines.size() && last > line.first)
    {
        --last;
    }
    int chosen = line.first;
    float chosenDistance = UNLIMITED;
    for (int i = line.first; i <= last; ++i)
    {
        const float d = std::fabs(mCaretX[static_cast<std::size_t>(i)] - point.x);
        if (d < chosenDistance)
        {
            chosenDistance = d;
            chosen = i;
        }
    }
    return chosen;
}

} // namespace korveld::engine
