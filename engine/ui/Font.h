#pragma once

#include "engine/core/Result.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace korveld::engine
{

class Font;
class Texture2D;

/// One character of a font at one pixel size, in pixels: how far the pen moves and where its bitmap sits.
struct GlyphInfo
{
    /// Pen advance, whole pixels.
    float advance = 0.0f;
    /// Bitmap offset from the pen: left edge right of the pen, top edge above the baseline.
    int left = 0;
    int top = 0;
    /// Bitmap size; 0 x 0 for spaces.
    int width = 0;
    int height = 0;
    /// Lower-left corner of the bitmap in the atlas (bottom-left origin); -1 until the glyph is rasterised.
    int atlasX = -1;
    int atlasY = -1;
    /// The font's glyph number (0 = the font's "missing" box).
    unsigned glyphIndex = 0;
    bool loaded = false;
};

/// The glyphs of one font at one pixel size and the atlas texture they are drawn into. Glyphs are measured on
/// first use and rasterised into the atlas when something draws them; the atlas grows (up to MAX_ATLAS_SIZE on a
/// side) and, once full, starts over, which bumps Version() so cached text meshes lay themselves out again.
///
/// The atlas keeps white colour and the glyph's coverage as alpha (straight alpha), stays readable on the CPU and
/// reaches the GPU with ApplyIfDirty, which the interface pass calls once per frame.
class FontAtlas
{
public:
    static constexpr int INITIAL_ATLAS_SIZE = 256;
    static constexpr int MAX_ATLAS_SIZE = 2048;
    /// Empty pixels around every glyph, so bilinear sampling never reads a neighbour.
    static constexpr int GLYPH_PADDING = 1;

    FontAtlas(Font& font, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    int GetPixelSize() const { return mPixelSize; }
    /// Distance from the baseline up to the top of the tallest glyphs, pixels (positive).
    float Ascender() const { return mAscender; }
    /// Distance from the baseline down to the lowest descender, pixels (negative).
    float Descender() const { return mDescender; }
    /// Baseline-to-baseline distance of consecutive lines, pixels.
    float LineHeight() const { return mLineHeight; }

    /// Metrics of `c`; a character the font lacks answers the font's missing-glyph box.
    const GlyphInfo& Glyph(char32_t c);
    /// Metrics of `c` with its bitmap in the atlas.
    const GlyphInfo& Rendered(char32_t c);
    /// Horizontal kerning between two consecutive characters, pixels (0 when the font has none).
    float Kerning(char32_t left, char32_t right);

    /// The atlas texture; null until the first glyph is drawn.
    const std::shared_ptr<Texture2D>& Texture() const { return mTexture; }
    /// Changes whenever glyph positions in the atlas become invalid (the atlas started over).
    std::uint32_t Version() const { return mVersion; }
    /// Hands new glyph pixels to the GPU; answers whether anything was applied.
    bool ApplyIfDirty();

private:
    GlyphInfo& Slot(char32_t c);
    void Load(char32_t c, GlyphInfo& info);
    bool Place(int width, int height, int& x, int& y);
    void MakeTexture();
    void Grow();
    void StartOver();

    Font& mFont;
    int mPixelSize;
    float mAscender = 0.0f;
    float mDescender = 0.0f;
    float mLineHeight = 0.0f;
    std::array<GlyphInfo, 256> mLatin{};
    std::unordered_map<char32_t, GlyphInfo> mOthers;
    /// Kerning of pairs below U+0080 (NaN until asked), others by packed pair.
    std::vector<float> mAsciiKerning;
    std::unordered_map<std::uint64_t, float> mOtherKerning;
    std::shared_ptr<Texture2D> mTexture;
    int mAtlasWidth = INITIAL_ATLAS_SIZE;
    int mAtlasHeight = INITIAL_ATLAS_SIZE;
    int mShelfX = 0;
    int mShelfY = 0;
    int mShelfHeight = 0;
    std::uint32_t mVersion = 1;
    bool mDirty = false;
};

/// A TrueType font read by FreeType from its file bytes, with one FontAtlas per pixel size asked for.
/// Not copyable; shared through std::shared_ptr by the texts that show it.
class Font
{
public:
    /// Smallest and largest pixel sizes; requests outside are clamped.
    static constexpr int MIN_PIXEL_SIZE = 1;
    static constexpr int MAX_PIXEL_SIZE = 512;

    /// Reads a font from the bytes of its file; fails for data FreeType cannot read.
    static Result<std::shared_ptr<Font>> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& GetName() const { return mName; }
    /// The glyphs at `pixelSize` (clamped to MIN_PIXEL_SIZE..MAX_PIXEL_SIZE).
    FontAtlas& AtPixelSize(int pixelSize);
    /// Whether the font has a glyph for `c`.
    bool HasGlyph(char32_t c) const;
    /// Whether the font carries kerning pairs.
    bool HasKerning() const { return mHasKerning; }
    /// Every atlas made so far, by pixel size.
    const std::map<int, std::unique_ptr<FontAtlas>>& Atlases() const { return mAtlases; }
    /// Applies every atlas with new glyphs (see FontAtlas::ApplyIfDirty).
    void ApplyAtlases();
    /// The same for every font alive (the interface pass calls it once per frame before drawing).
    static void ApplyAllAtlases();

private:
    friend class FontAtlas;
    struct Face;

    Font() = default;
    /// Makes `pixelSize` the face's current size (FreeType keeps one size per face).
    void Select(int pixelSize);

    std::string mName;
    std::vector<std::uint8_t> mBytes;
    std::unique_ptr<Face> mFace;
    int mSelectedSize = 0;
    bool mHasKerning = false;
    std::map<int, std::unique_ptr<FontAtlas>> mAtlases;
};

} // namespace korveld::engine
