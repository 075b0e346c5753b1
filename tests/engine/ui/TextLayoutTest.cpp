/*
 * Lays out short texts and checks the lines, glyph quads and caret positions that result. The
 * fixture supplies a font and default settings; a test adjusts the settings, generates, and then
 * reads the results from the same layout object, which the next generation replaces. Coordinates
 * start at the lower left of the text rectangle with y pointing up. Widths are compared with a
 * tolerance or as bounds, because they depend on the font.
 */
#include "engine/ui/TextLayout.h"

#include "engine/ui/Font.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Utf8.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

namespace
{
// The settings hold a plain pointer to the font, so the shared pointer beside them keeps it alive
// for the length of the test.
class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFont = FontLibrary::Default();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null font.
        ASSERT_NE(mFont, nullptr) << "DejaVu Sans missing (fonts-dejavu-core)";
        mSettings.font = mFont.get();
        mSettings.fontSize = 20;
        mSettings.extents = Vector2(200.0f, 100.0f);
    }

    std::shared_ptr<Font> mFont;
    TextSettings mSettings;
    TextLayout mLayout;
};
} // namespace

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksWordsLongerThanTheLine)
{
    mSettings.extents = Vector2(120.0f, 400.0f);
    ASSERT_TRUE(mLayout.Generate("Downhill slalom super giant", mSettings));
    ASSERT_GE(mLayout.Lines().size(), 2u);
    for (const TextLine& line : mLayout.Lines())
    {
        EXPECT_LE(line.width, 120.5f);
    }
    // The first line ends after a space: words are kept whole.
    const TextLine& first = mLayout.Lines().front();
    EXPECT_EQ(first.first, 0);
    // The end is exclusive: eight letters plus the space at index 8 give 9, so the space belongs
    // to the line it ends.
    EXPECT_EQ(first.end, 9); // "Downhill "

    // A single word without spaces has to be broken inside to stay within 120.
    ASSERT_TRUE(mLayout.Generate("Abfahrtsweltmeisterschaften", mSettings));
    EXPECT_GE(mLayout.Lines().size(), 2u);
    EXPECT_LE(mLayout.Lines().front().width, 120.5f);

    // With horizontal overflow the same text that wrapped above stays on one line and may run past
    // 120.
    mSettings.horizontalOverflow = HorizontalWrapMode::Overflow;
    ASSERT_TRUE(mLayout.Generate("Downhill slalom super giant", mSettings));
    EXPECT_EQ(mLayout.Lines().size(), 1u);
    EXPECT_GT(mLayout.Lines().front().width, 120.0f);
}

TEST_F(TextLayoutTest, AlignsInsideTheRectangle)
{
    struct Case
    {
        TextAnchor anchor;
        float leftShare;   // share of the free width left of the line
        float bottomShare; // share of the free height below the block
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0.0f, 1.0f},    {TextAnchor::MiddleCenter, 0.5f, 0.5f},
        {TextAnchor::LowerRight, 1.0f, 0.0f},   {TextAnchor::UpperRight, 1.0f, 1.0f},
        {TextAnchor::LowerLeft, 0.0f, 0.0f},    {TextAnchor::MiddleLeft, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        mSettings.alignment = c.anchor;
        ASSERT_TRUE(mLayout.Generate("Start", mSettings));
        const TextLine& line = mLayout.Lines().front();
        EXPECT_NEAR(line.left, (200.0f - line.width) * c.leftShare, 1.0f);
        // One line makes up the whole block here, so the rest of the height is free space.
        const float free = 100.0f - (line.top - line.bottom);
        EXPECT_NEAR(line.bottom, free * c.bottomShare, 1.0f);
    }
}

TEST_F(TextLayoutTest, TruncatesWholeLinesThatDoNotFit)
{
    mSettings.extents = Vector2(400.0f, 50.0f);
    ASSERT_TRUE(mLayout.Generate("one\ntwo\nthree\nfour", mSettings));
    EXPECT_TRUE(mLayout.Truncated());
    // At size 20 a line is roughly 24 high: two fit into 50, a third does not and is dropped
    // whole.
    EXPECT_EQ(mLayout.Lines().size(), 2u);
    EXPECT_EQ(mLayout.LineOfCharacter(10), -1); // "three" is gone
    for (const TextGlyphQuad& quad : mLayout.Quads())
    {
        EXPECT_GE(quad.min.y, -8.0f); // descenders may dip, lines do not
        // "one", "two" and their line breaks take indices 0 to 7, so a quad with index 8 or more
        // would belong to the dropped "three".
        EXPECT_LT(quad.character, 8);
    }

    mSettings.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(mLayout.Generate("one\ntwo\nthree\nfour", mSettings));
    EXPECT_FALSE(mLayout.Truncated());
    EXPECT_EQ(mLayout.Lines().size(), 4u);
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits)
{
    mSettings.bestFit = true;
    mSettings.minSize = 8;
    mSettings.maxSize = 60;
    mSettings.extents = Vector2(200.0f, 40.0f);
    ASSERT_TRUE(mLayout.Generate("Weltcup", mSettings));
    const int chosen = mLayout.FontSizeUsed();
    // Lying strictly between the limits shows that the rectangle decided the size, not the minimum
    // or maximum.
    EXPECT_GT(chosen, 8);
    EXPECT_LT(chosen, 60);
    EXPECT_FALSE(mLayout.Truncated());
    EXPECT_LE(mLayout.TextSize().y, 40.5f);
    // One size up would not fit.
    TextSettings bigger = mSettings;
    // Best fit has to be off here, or the layout would choose a size itself and ignore the one set
    // next.
    bigger.bestFit = false;
    bigger.fontSize = chosen + 1;
    TextLayout check;
    ASSERT_TRUE(check.Generate("Weltcup", bigger));
    EXPECT_TRUE(check.TextSize().y > 40.5f || check.TextSize().x > 200.5f || check.Truncated());

    // Nothing fits: the smallest size is used.
    mSettings.extents = Vector2(5.0f, 5.0f);
    ASSERT_TRUE(mLayout.Generate("Weltcup", mSettings));
    EXPECT_EQ(mLayout.FontSizeUsed(), 8);
}

TEST_F(TextLayoutTest, CaretPositionsFollowTheCharacters)
{
    ASSERT_TRUE(mLayout.Generate("Zoë", mSettings));
    ASSERT_EQ(mLayout.CharacterCount(), 3);
    float previous = -1.0f;
    // Three characters have four caret positions, the last one after the final letter. The text is
    // four bytes long in UTF-8, so the loop also shows that indices count characters and not
    // bytes.
    for (int i = 0; i <= 3; ++i)
    {
        const Vector2 caret = mLayout.CaretPosition(i);
        EXPECT_GT(caret.x, previous);
        previous = caret.x;
        // The point is moved slightly right and up from the caret, so that it falls clearly on the
        // character's side of the boundary.
        EXPECT_EQ(mLayout.CharacterAt(caret + Vector2(0.4f, 2.0f)), i);
    }
    // An empty text still has a caret at its alignment point.
    mSettings.alignment = TextAnchor::MiddleCenter;
    ASSERT_TRUE(mLayout.Generate("", mSettings));
    EXPECT_NEAR(mLayout.CaretPosition(0).x, 100.0f, 1.0f);
}

TEST_F(TextLayoutTest, BadBytesShowOneReplacementGlyphEach)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and 'b' is
    // one. The byte 0xFF cannot occur in valid UTF-8.
    ASSERT_TRUE(mLayout.Generate("a\xFF" "b", mSettings));
    EXPECT_EQ(mLayout.CharacterCount(), 3);
    EXPECT_EQ(mLayout.Quads().size(), 3u);
    EXPECT_TRUE(mFont->HasGlyph(Utf8::REPLACEMENT));
}

TEST_F(TextLayoutTest, RichTextColoursSpansAndShowsMalformedTagsAsText)
{
    mSettings.richText = true;
    ASSERT_TRUE(mLayout.Generate("<color=#00ff00ff>OS</color>:x", mSettings));
    // Tags take no character index: "OS" and ":x" remain, the first two tinted green and the rest
    // left white.
    EXPECT_EQ(mLayout.CharacterCount(), 4);
    ASSERT_EQ(mLayout.Quads().size(), 4u);
    EXPECT_EQ(mLayout.Quads()[0].tint, Color32(0, 255, 0, 255));
    EXPECT_EQ(mLayout.Quads()[3].tint, Color32(255, 255, 255, 255));

    ASSERT_TRUE(mLayout.Generate("<color=nope>x", mSettings));
    // The colour cannot be read, so the twelve characters of the tag count as text, plus the 'x'.
    EXPECT_EQ(mLayout.CharacterCount(), 13);
}

TEST_F(TextLayoutTest, GlyphsStayInTheAtlasAsTheAtlasGrows)
{
    // The reference is taken before any layout and read again afterwards, so it must still be the
    // atlas in use once that has grown.
    FontAtlas& atlas = mFont->AtPixelSize(96);
    std::string many;
    // Two hundred successive code points at a large size need more room than the initial atlas
    // offers.
    for (char32_t c = 0x41; c < 0x41 + 200; ++c)
    {
        Utf8::Append(many, c);
    }
    mSettings.fontSize = 96;
    mSettings.extents = Vector2(5000.0f, 5000.0f);
    ASSERT_TRUE(mLayout.Generate(many, mSettings));
    EXPECT_GT(atlas.Texture()->GetWidth() * atlas.Texture()->GetHeight(), FontAtlas::INITIAL_ATLAS_SIZE * FontAtlas::INITIAL_ATLAS_SIZE);
    // Quads made before a growth step are covered as well: their places must lie inside the final
    // texture.
    for (const TextGlyphQuad& quad : mLayout.Quads())
    {
        EXPECT_LE(quad.atlasX + quad.atlasWidth, atlas.Texture()->GetWidth());
        EXPECT_LE(quad.atlasY + quad.atlasHeight, atlas.Texture()->GetHeight());
    }
}
