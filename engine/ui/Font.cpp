/*
 * Reads a scalable font from memory through FreeType and packs its drawn glyphs into one texture
 * per pixel size. All atlases of a font share its single FreeType face, so each selects its own
 * size before loading glyphs or reading kerning. Measuring a character stores only its metrics;
 * drawing it also finds a place in the texture and marks the atlas dirty, and a later apply call
 * uploads the changes. Growing or restarting an atlas raises its version, because texture
 * coordinates made earlier no longer fit.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"
#include "engine/math/Color32.h"
#include "engine/render/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korveld::engine
{

namespace
{
/// FreeType's library object: made on first use and kept for the life of the process (faces outlive no library).
FT_Library Library()
{
    // The initialiser runs once, so a failed start is remembered as null and not tried again.
    static FT_Library library = []
    {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
        {
            Log::Error("FreeType could not start; texts draw nothing");
            return static_cast<FT_Library>(nullptr);
        }
        return made;
    }();
    return library;
}

/// Every font alive, for the once-per-frame atlas upload.
std::set<Font*>& LiveFonts()
{
    // Never destroyed: fonts held by other static state may die after it.
    static auto* fonts = new std::set<Font*>();
    return *fonts;
}

/// 26.6 fixed point to pixels.
float FromFixed(FT_Pos value)
{
    // One pixel is 64 units: 96 becomes 1.5.
    return static_cast<float>(value) / 64.0f;
}

/// Light hinting: vertical snapping only, which keeps the shapes of DejaVu while making text crisp.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_LIGHT;
} // namespace

// The face stays null until FreeType has opened the font, and ~Font releases it only when it is
// set.
struct Font::Face
{
    FT_Face face = nullptr;
};

// ---- Font ----

Result<std::shared_ptr<Font>> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name)
{
    FT_Library library = Library();
    if (library == nullptr)
    {
        return Result<std::shared_ptr<Font>>::Fail("FreeType is not available");
    }
    std::shared_ptr<Font> font(new Font());
    font->mName = std::move(name);
    // FreeType reads from this buffer for as long as the face is open and makes no copy, so the
    // bytes must not change or move before FT_Done_Face.
    font->mBytes = std::move(bytes);
    font->mFace = std::make_unique<Face>();
    if (font->mBytes.empty() ||
        FT_New_Memory_Face(library, font->mBytes.data(), static_cast<FT_Long>(font->mBytes.size()), 0,
                           &font->mFace->face) != 0)
    {
        font->mFace->face = nullptr;
        return Result<std::shared_ptr<Font>>::Fail("font " + font->mName + " cannot be read");
    }
    if (!FT_IS_SCALABLE(font->mFace->face))
    {
        // Dropping the last shared_ptr here runs ~Font, which closes the face; the font is not in
        // the live set yet, and erasing it there does nothing.
        return Result<std::shared_ptr<Font>>::Fail("font " + font->mName + " is not a scalable font");
    }
    // Later lookups pass char32_t code points, which match the Unicode charmap.
    FT_Select_Charmap(font->mFace->face, FT_ENCODING_UNICODE);
    font->mHasKerning = FT_HAS_KERNING(font->mFace->face);
    LiveFonts().insert(font.get());
    return Result<std::shared_ptr<Font>>::Ok(std::move(font));
}

Font::~Font()
{
    LiveFonts().erase(this);
    // Atlases refer back to this font, so they go before the face they draw with.
    mAtlases.clear();
    if (mFace && mFace->face != nullptr)
    {
        FT_Done_Face(mFace->face);
    }
}

FontAtlas& Font::AtPixelSize(int pixelSize)
{
    // Sizes outside the range share the atlas of the nearest limit. Each atlas sits behind a
    // unique_ptr, so the returned reference holds while other sizes are added, up to the font's
    // destruction.
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    auto it = mAtlases.find(pixelSize);
    if (it == mAtlases.end())
    {
        it = mAtlases.emplace(pixelSize, std::make_unique<FontAtlas>(*this, pixelSize)).first;
    }
    return *it->second;
}

bool Font::HasGlyph(char32_t c) const
{
    // FreeType answers index 0 for a character the font lacks.
    return FT_Get_Char_Index(mFace->face, static_cast<FT_ULong>(c)) != 0;
}

void Font::Select(int pixelSize)
{
    // The size is state of the shared face. Remembering the last one skips needless calls, but
    // only works as long as every size change goes through here.
    if (mSelectedSize != pixelSize)
    {
        FT_Set_Pixel_Sizes(mFace->face, 0, static_cast<FT_UInt>(pixelSize));
        mSelectedSize = pixelSize;
    }
}

void Font::ApplyAtlases()
{
    for (auto& [size, atlas] : mAtlases)
    {
        (void)size;
        atlas->ApplyIfDirty();
    }
}

void Font::ApplyAllAtlases()
{
    for (Font* font : LiveFonts())
    {
        font->ApplyAtlases();
    }
}

// ---- FontAtlas ----

FontAtlas::FontAtlas(Font& font, int pixelSize) : mFont(font), mPixelSize(pixelSize)
{
    // The metrics read below belong to whichever size is selected, so this must come first.
    mFont.Select(pixelSize);
    const FT_Size_Metrics& metrics = mFont.mFace->face->size->metrics;
    mAscender = FromFixed(metrics.ascender);
    mDescender = FromFixed(metrics.descender);
    mLineHeight = FromFixed(metrics.height);
    if (mLineHeight <= 0.0f)
    {
        // FreeType's descender is normally negative, below the baseline: 15 minus -4 gives a line
        // of 19.
        mLineHeight = mAscender - mDescender;
    }
    // Small sizes fit a small atlas; large ones start with room for a few dozen glyphs.
    const int start = std::clamp(static_cast<int>(std::ceil(std::sqrt(96.0f) * static_cast<float>(pixelSize) * 1.2f)),
                                 INITIAL_ATLAS_SIZE, MAX_ATLAS_SIZE);
    // Doubles the initial side until it reaches the wanted one. A pixel size of 40 asks for 9.8 *
    // 40 * 1.2, rounded up to 471, before the clamp.
    int side = INITIAL_ATLAS_SIZE;
    while (side < start)
    {
        side *= 2;
    }
    mAtlasWidth = mAtlasHeight = side;
    // NaN marks a pair not looked up yet, since 0 is a valid kerning value.
    mAsciiKerning.assign(128 * 128, std::numeric_limits<float>::quiet_NaN());
}

FontAtlas::~FontAtlas() = default;

GlyphInfo& FontAtlas::Slot(char32_t c)
{
    // Low code points index an array directly; for others the map creates an empty record on first
    // use.
    if (c < mLatin.size())
    {
        return mLatin[c];
    }
    return mOthers[c];
}

void FontAtlas::Load(char32_t c, GlyphInfo& info)
{
    FT_Face face = mFont.mFace->face;
    mFont.Select(mPixelSize);
    info.glyphIndex = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    // Set before the load can fail, so a broken glyph keeps its default measures and is not loaded
    // again on each request.
    info.loaded = true;
    if (FT_Load_Glyph(face, info.glyphIndex, LOAD_FLAGS | FT_LOAD_RENDER) != 0)
    {
        return;
    }
    const FT_GlyphSlot slot = face->glyph;
    info.advance = std::round(FromFixed(slot->advance.x));
    info.left = slot->bitmap_left;
    info.top = slot->bitmap_top;
    info.width = static_cast<int>(slot->bitmap.width);
    info.height = static_cast<int>(slot->bitmap.rows);
}

const GlyphInfo& FontAtlas::Glyph(char32_t c)
{
    GlyphInfo& info = Slot(c);
    if (!info.loaded)
    {
        Load(c, info);
    }
    return info;
}

const GlyphInfo& FontAtlas::Rendered(char32_t c)
{
    GlyphInfo& info = Slot(c);
    if (!info.loaded)
    {
        Load(c, info);
    }
    // A position of 0 or more means the glyph is already in the texture. Glyphs without pixels,
    // such as a space, need no place.
    if (info.atlasX >= 0 || info.width <= 0 || info.height <= 0)
    {
        return info;
    }
    int x = 0, y = 0;
    if (!Place(info.width, info.height, x, y))
    {
        // No room even in an atlas of full size: the glyph goes back with its metrics but a
        // negative atlasX.
        return info;
    }
    FT_Face face = mFont.mFace->face;
    mFont.Select(mPixelSize);
    // The face keeps only the glyph loaded last, so the bitmap is rendered again here even if its
    // metrics were stored long ago.
    if (FT_Load_Glyph(face, info.glyphIndex, LOAD_FLAGS | FT_LOAD_RENDER) != 0)
    {
        return info;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    std::vector<Color> block(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height));
    const int rows = std::min(info.height, static_cast<int>(bitmap.rows));
    const int columns = std::min(info.width, static_cast<int>(bitmap.width));
    for (int row = 0; row < rows; ++row)
    {
        // FreeType's rows run downwards, the texture's upwards.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        // In a glyph 10 rows high, source row 0 lands in block row 9.
        Color* target = block.data() + static_cast<std::size_t>(info.height - 1 - row) * static_cast<std::size_t>(info.width);
        for (int column = 0; column < columns; ++column)
        {
            // White with the coverage as alpha, so 255 is opaque and 0 is clear.
            target[column] = Color(1.0f, 1.0f, 1.0f, static_cast<float>(source[column]) / 255.0f);
        }
    }
    (void)mTexture->SetPixels(x, y, info.width, info.height, block);
    info.atlasX = x;
    info.atlasY = y;
    mDirty = true;
    return info;
}

void FontAtlas::MakeTexture()
{
    // Made on the first glyph drawn, so sizes only measured (best fit probes) cost no texture.
    mTexture = std::make_shared<Texture2D>(mAtlasWidth, mAtlasHeight, TextureFormat::RGBA32, false);
    mTexture->SetName(mFont.GetName() + " " + std::to_string(mPixelSize) + "px");
    mTexture->SetWrapMode(TextureWrapMode::Clamp);
    mTexture->SetFilterMode(FilterMode::Bilinear);
    // Clear pixels are white too, so bilinear filtering at glyph edges fades the alpha without
    // darkening the colour.
    mTexture->Fill(Color(1.0f, 1.0f, 1.0f, 0.0f));
    mDirty = true;
}

// Packs glyphs left to right on shelves, each as high as its tallest glyph. When nothing fits, the
// atlas grows; at full size it is emptied instead, and the loop tries again.
bool FontAtlas::Place(int width, int height, int& x, int& y)
{
    if (mTexture == nullptr)
    {
        MakeTexture();
    }
    const int w = width + GLYPH_PADDING;
    const int h = height + GLYPH_PADDING;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // The shelf is full, so the next one starts on top of its tallest glyph.
        if (mShelfX + w > mAtlasWidth)
        {
            mShelfY += mShelfHeight;
            mShelfX = 0;
            mShelfHeight = 0;
        }
        if (mShelfY + h <= mAtlasHeight && w <= mAtlasWidth)
        {
            // Padding goes to the left of and below the glyph; the neighbour placed next brings
            // its own, which keeps the two apart.
            x = mShelfX + GLYPH_PADDING;
            y = mShelfY + GLYPH_PADDING;
            mShelfX += w;
            mShelfHeight = std::max(mShelfHeight, h);
            return true;
        }
        if (mAtlasWidth < MAX_ATLAS_SIZE || mAtlasHeight < MAX_ATLAS_SIZE)
        {
            Grow();
        }
        else if (w > mAtlasWidth || h > mAtlasHeight)
        {
            // Emptying the atlas would not help a glyph larger than the whole texture.
            return false;
        }
        else
        {
            StartOver();
        }
    }
    return false;
}

void FontAtlas::Grow()
{
    // Growing keeps every glyph where it is: positions are pixels, and texture coordinates are made from the
    // current size whenever a mesh is built.
    const std::vector<Color32> old = mTexture->GetPixels32();
    const int oldWidth = mAtlasWidth;
    const int oldHeight = mAtlasHeight;
    // Height doubles first, then width: 512 by 512 becomes 512 wide and 1024 high, then 1024 by
    // 1024, as far as the limit allows.
    if (mAtlasHeight <= mAtlasWidth)
    {
        mAtlasHeight = std::min(mAtlasHeight * 2, MAX_ATLAS_SIZE);
    }
    else
    {
        mAtlasWidth = std::min(mAtlasWidth * 2, MAX_ATLAS_SIZE);
    }
    mTexture->Reinitialize(mAtlasWidth, mAtlasHeight, TextureFormat::RGBA32, false);
    std::vector<Color32> grown(static_cast<std::size_t>(mAtlasWidth) * static_cast<std::size_t>(mAtlasHeight),
                               Color32(255, 255, 255, 0));
    // Copied row by row because a wider texture shifts where rows start: pixel (3, 2) is at index
    // 1027 with width 512 and at 2051 with width 1024.
    for (int y = 0; y < oldHeight; ++y)
    {
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(y) * oldWidth, oldWidth,
                    grown.begin() + static_cast<std::ptrdiff_t>(y) * mAtlasWidth);
    }
    (void)mTexture->SetPixels32(grown);
    // Shelves kept their place; a wider atlas leaves room at the right of each, which the next rows use.
    mVersion += 1;
    mDirty = true;
}

void FontAtlas::StartOver()
{
    Log::Warning("font atlas " + mTexture->GetName() + " is full; it starts over and texts are laid out again");
    // Only positions are reset; metrics stay loaded, and each glyph is drawn anew when next asked
    // for. Rendered returns references to these same records, so a position read earlier may turn
    // to -1 during a later call.
    for (GlyphInfo& info : mLatin)
    {
        info.atlasX = info.atlasY = -1;
    }
    for (auto& [c, info] : mOthers)
    {
        (void)c;
        info.atlasX = info.atlasY = -1;
    }
    mTexture->Fill(Color(1.0f, 1.0f, 1.0f, 0.0f));
    mShelfX = mShelfY = mShelfHeight = 0;
    mVersion += 1;
    mDirty = true;
}

float FontAtlas::Kerning(char32_t left, char32_t right)
{
    if (!mFont.mHasKerning)
    {
        return 0.0f;
    }
    float* cached = nullptr;
    if (left < 128 && right < 128)
    {
        // One row of 128 per left character: A (65) before V (86) is entry 65 * 128 + 86 = 8406.
        cached = &mAsciiKerning[left * 128 + right];
        if (!std::isnan(*cached))
        {
            return *cached;
        }
    }
    else
    {
        // The left code point fills the upper 32 bits and the right one the lower, so swapped
        // pairs get different keys.
        const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
        if (auto it = mOtherKerning.find(key); it != mOtherKerning.end())
        {
            return it->second;
        }
    }
    mFont.Select(mPixelSize);
    FT_Vector delta{0, 0};
    // Kerning works on glyph indices, so both characters are loaded if they were not yet. If
    // FreeType fails, delta stays 0 and that is cached.
    FT_Get_Kerning(mFont.mFace->face, Glyph(left).glyphIndex, Glyph(right).glyphIndex, FT_KERNING_DEFAULT, &delta);
    const float value = std::round(FromFixed(delta.x));
    if (cached != nullptr)
    {
        *cached = value;
    }
    else
    {
        mOtherKerning[(static_cast<std::uint64_t>(left) << 32) | right] = value;
    }
    return value;
}

bool FontAtlas::ApplyIfDirty()
{
    // However many glyphs were added since the last call, they cost one upload; an atlas that was
    // only measured has no texture and is skipped.
    if (!mDirty || mTexture == nullptr)
    {
        return false;
    }
    mTexture->Apply(false, false);
    mDirty = false;
    return true;
}

} // namespace korveld::engine
