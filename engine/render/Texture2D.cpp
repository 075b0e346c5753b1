/*
 * Keeps a texture's pixels in CPU memory, in one of two arrays chosen by the format, and sends
 * them to the render backend on Apply. Setters, Fill and ReadPixels change just the CPU copy, so
 * their result reaches the backend with the next Apply; LoadImage calls Apply itself. Rows run
 * from the bottom up, which is why the PNG and image paths flip them. Once Apply has given up the
 * CPU copy, pixel access is refused until Allocate runs again through Reinitialize or LoadImage.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace korveld::engine
{

namespace
{
// Used in the constructor's initialiser list and in Reinitialize, so the size is already within
// limits when the pixel count is computed from it. A width of 0 is logged and becomes 1.
int ClampSize(int size, const char* axis)
{
    if (size < 1 || size > Texture2D::MAX_SIZE)
    {
        Log::Error(std::string("Texture2D: ") + axis + " " + std::to_string(size) + " out of range 1.." +
                   std::to_string(Texture2D::MAX_SIZE) + ", clamped");
        return std::clamp(size, 1, Texture2D::MAX_SIZE);
    }
    return size;
}

// Counts the halvings of the longer side down to 1, plus the full-size level. For 256 x 64 that is
// 8 halvings and 9 levels; for a longer side of 5 it goes 5, 2, 1 and gives 3.
int MipCount(int width, int height, bool mipChain)
{
    if (!mipChain)
    {
        return 1;
    }
    int count = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
    {
        ++count;
    }
    return count;
}

/// Maps a coordinate outside 0..size-1 back inside by the wrap rule.
int WrapCoordinate(int value, int size, TextureWrapMode mode)
{
    switch (mode)
    {
    case TextureWrapMode::Repeat:
    {
        const int m = value % size;
        // The remainder takes the sign of the value in C++: with size 4, -1 gives -1, and adding 4
        // turns it into texel 3.
        return m < 0 ? m + size : m;
    }
    case TextureWrapMode::Mirror:
    {
        // One period is the row forwards and then backwards, so the edge texel appears twice in
        // succession. With size 4, coordinate 4 gives 8 - 1 - 4 = 3, and -1 becomes 7, which gives
        // 0.
        const int period = size * 2;
        int m = value % period;
        if (m < 0)
        {
            m += period;
        }
        return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::Clamp:
    default:
        return std::clamp(value, 0, size - 1);
    }
}
} // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture(ClampSize(width, "width"), ClampSize(height, "height")), mFormat(format), mMipChain(mipChain),
      mLinear(linear)
{
    Allocate();
}

Texture2D::~Texture2D()
{
    // The id is passed because backends key their uploads by it.
    RenderSystem::NotifyTextureDestroyed(GetInstanceId());
}

// Reads the size, format and mip flag, so callers must set these first. Earlier pixels are lost,
// and the texture becomes readable again even if Apply had dropped its CPU copy.
void Texture2D::Allocate()
{
    const std::size_t count = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
    // Both arrays are emptied, since the format may have changed and only the matching one is
    // filled below.
    mPixels8.clear();
    mPixelsFloat.clear();
    if (mFormat == TextureFormat::RGBAFloat)
    {
        mPixelsFloat.assign(count, Color::Clear());
    }
    else
    {
        // RGB24 shares the four-channel storage, so its unused alpha is held at 255 here and in
        // each later write; other 8-bit formats start fully transparent.
        const Color32 blank(0, 0, 0, mFormat == TextureFormat::RGB24 ? 255 : 0);
        mPixels8.assign(count, blank);
    }
    mMipmapCount = MipCount(GetWidth(), GetHeight(), mMipChain);
    mReadable = true;
}

// The object and its instance id stay the same, so holders of the texture keep a valid pointer.
// The new blank pixels are not uploaded until Apply.
void Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain)
{
    SetSize(ClampSize(width, "width"), ClampSize(height, "height"));
    mFormat = format;
    mMipChain = mipChain;
    Allocate();
}

// Guards the pixel arrays, which are empty once the texture is no longer readable; indexing them
// without this test would run out of bounds.
bool Texture2D::CheckReadable(const char* operation) const
{
    if (!mReadable)
    {
        Log::Error(std::string("Texture2D.") + operation + ": texture '" + GetName() + "' is not readable");
        return false;
    }
    return true;
}

// Checks neither readability nor range, as WriteRaw does not either. Callers settle both first,
// which keeps the per-pixel loops short.
Color Texture2D::ReadRaw(std::size_t index) const
{
    if (mFormat == TextureFormat::RGBAFloat)
    {
        return mPixelsFloat[index];
    }
    return mPixels8[index].ToColor();
}

void Texture2D::WriteRaw(std::size_t index, const Color& color)
{
    if (mFormat == TextureFormat::RGBAFloat)
    {
        mPixelsFloat[index] = color;
        return;
    }
    Color32 value = Color32::FromColor(color);
    if (mFormat == TextureFormat::RGB24)
    {
        // An RGB24 texture has no alpha of its own, so the caller's alpha is replaced to keep the
        // stored value opaque.
        value.a = 255;
    }
    mPixels8[index] = value;
}

Color Texture2D::GetPixel(int x, int y) const
{
    if (!CheckReadable("GetPixel"))
    {
        return Color::Clear();
    }
    // Reading wraps by each axis's own mode, whereas SetPixel ignores positions outside the
    // texture.
    const int px = WrapCoordinate(x, GetWidth(), GetWrapModeU());
    const int py = WrapCoordinate(y, GetHeight(), GetWrapModeV());
    return ReadRaw(IndexOf(px, py));
}

Color Texture2D::GetPixelBilinear(float u, float v) const
{
    if (!CheckReadable("GetPixelBilinear"))
    {
        return Color::Clear();
    }
    // Texel centres sit at half-integer positions, so shift by half a texel before splitting the
    // position into a base texel and the blend fractions.
    const float x = u * static_cast<float>(GetWidth()) - 0.5f;
    const float y = v * static_cast<float>(GetHeight()) - 0.5f;
    // Floor is needed rather than a plain cast, which rounds towards zero: at u = 0, x is -0.5,
    // and floor gives texel -1 with fraction 0.5, while a cast would give texel 0 with fraction
    // -0.5.
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const float tx = x - fx0;
    const float ty = y - fy0;
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    // Neighbours beyond an edge go through GetPixel's wrapping. At u = 0 on a texture 4 wide,
    // Repeat blends texels 3 and 0, while Clamp reads texel 0 twice.
    const Color c00 = GetPixel(x0, y0);
    const Color c10 = GetPixel(x0 + 1, y0);
    const Color c01 = GetPixel(x0, y0 + 1);
    const Color c11 = GetPixel(x0 + 1, y0 + 1);
    // Blends along x in the lower and the upper row, then between the two rows along y. With width
    // 4 and u = 0.5, x is 1.5, an even mix of texels 1 and 2.
    const Color bottom = Color::LerpUnclamped(c00, c10, tx);
    const Color top = Color::LerpUnclamped(c01, c11, tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

void Texture2D::SetPixel(int x, int y, const Color& color)
{
    if (!CheckReadable("SetPixel"))
    {
        return;
    }
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
    {
        return;
    }
    WriteRaw(IndexOf(x, y), color);
}

std::vector<Color> Texture2D::GetPixels() const
{
    return GetPixels(0, 0, GetWidth(), GetHeight());
}

// The block is clipped and not padded, so the result can be smaller than requested. On a texture 4
// wide, x = -1 with a block width of 3 returns two columns, 0 and 1, and rows are then 2 colours
// long, not 3.
std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const
{
    if (!CheckReadable("GetPixels"))
    {
        return {};
    }
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(GetWidth(), x + std::max(0, blockWidth));
    const int y1 = std::min(GetHeight(), y + std::max(0, blockHeight));
    std::vector<Color> out;
    if (x1 <= x0 || y1 <= y0)
    {
        return out;
    }
    out.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0));
    for (int py = y0; py < y1; ++py)
    {
        for (int px = x0; px < x1; ++px)
        {
            out.push_back(ReadRaw(IndexOf(px, py)));
        }
    }
    return out;
}

Result<void> Texture2D::SetPixels(std::span<const Color> colors)
{
    return SetPixels(0, 0, GetWidth(), GetHeight(), colors);
}

Result<void> Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors)
{
    if (!CheckReadable("SetPixels"))
    {
        return Result<void>::Fail("texture is not readable");
    }
    // Negative sizes are tested before the product, because the conversion to unsigned would make
    // -1 x -1 equal 1. The count must match the whole block, including any part that falls outside
    // the texture.
    if (blockWidth < 0 || blockHeight < 0 ||
        colors.size() != static_cast<std::size_t>(blockWidth) * static_cast<std::size_t>(blockHeight))
    {
        return Result<void>::Fail("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours for a block of " +
                                  std::to_string(blockWidth) + " x " + std::to_string(blockHeight));
    }
    for (int row = 0; row < blockHeight; ++row)
    {
        const int py = y + row;
        if (py < 0 || py >= GetHeight())
        {
            continue;
        }
        for (int column = 0; column < blockWidth; ++column)
        {
            const int px = x + column;
            if (px < 0 || px >= GetWidth())
            {
                continue;
            }
            // The source index uses the full block width even where columns are skipped, so each
            // remaining colour still lands at its own place.
            WriteRaw(IndexOf(px, py), colors[static_cast<std::size_t>(row) * static_cast<std::size_t>(blockWidth) +
                                             static_cast<std::size_t>(column)]);
        }
    }
    return Result<void>::Ok();
}

std::vector<Color32> Texture2D::GetPixels32() const
{
    if (!CheckReadable("GetPixels32"))
    {
        return {};
    }
    if (mFormat != TextureFormat::RGBAFloat)
    {
        // The 8-bit array already has the result's type and row order, so it is returned as it is;
        // float pixels are converted one by one below.
        return mPixels8;
    }
    std::vector<Color32> out;
    out.reserve(mPixelsFloat.size());
    for (const Color& c : mPixelsFloat)
    {
        out.push_back(Color32::FromColor(c));
    }
    return out;
}

Result<void> Texture2D::SetPixels32(std::span<const Color32> colors)
{
    if (!CheckReadable("SetPixels32"))
    {
        return Result<void>::Fail("texture is not readable");
    }
    const std::size_t count = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
    // There is no block form here: the colours must cover the whole texture, bottom row first, and
    // a wrong count changes nothing.
    if (colors.size() != count)
    {
        return Result<void>::Fail("Texture2D.SetPixels32: " + std::to_string(colors.size()) + " colours for " +
                                  std::to_string(count) + " pixels");
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (mFormat == TextureFormat::RGBAFloat)
        {
            mPixelsFloat[i] = colors[i].ToColor();
        }
        else
        {
            mPixels8[i] = colors[i];
            if (mFormat == TextureFormat::RGB24)
            {
                mPixels8[i].a = 255;
            }
        }
    }
    return Result<void>::Ok();
}

void Texture2D::Fill(const Color& color)
{
    if (!CheckReadable("Fill"))
    {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
    for (std::size_t i = 0; i < count; ++i)
    {
        // Going through WriteRaw applies the format's rules, such as the fixed alpha of RGB24.
        WriteRaw(i, color);
    }
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    (void)updateMipmaps;
    if (!mReadable)
    {
        Log::Error("Texture2D.Apply: texture '" + GetName() + "' is not readable any more");
        return;
    }
    ++mApplyCount;
    // The upload comes before the arrays are emptied, since the backend is handed this texture
    // itself and its pixels must still be there.
    RenderSystem::Get().GetBackend().UploadTexture(*this);
    if (makeNoLongerReadable)
    {
        mReadable = false;
        mPixels8 = {};
        mPixelsFloat = {};
    }
}

void Texture2D::Compress(bool highQuality)
{
    (void)highQuality;
    mCompressed = true;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps)
{
    (void)recalculateMipMaps;
    if (!CheckReadable("ReadPixels"))
    {
        return;
    }
    RenderSystem& system = RenderSystem::Get();
    // A null target means the screen, so the limits for clipping come from whichever surface is
    // being read.
    const RenderTexture* active = system.GetActiveRenderTarget();
    const int sourceWidth = active != nullptr ? active->GetWidth() : system.GetScreen().GetWidth();
    const int sourceHeight = active != nullptr ? active->GetHeight() : system.GetScreen().GetHeight();
    // Clip the rectangle to the source image, moving the destination with its lower-left corner.
    int x = Mathf::FloorToInt(source.x);
    int y = Mathf::FloorToInt(source.y);
    int w = Mathf::FloorToInt(source.width);
    int h = Mathf::FloorToInt(source.height);
    if (x < 0)
    {
        // x is negative here, so adding it shortens the width and subtracting it moves the
        // destination right: x = -3, width 10 and destX 0 become x = 0, width 7 and destX 3.
        w += x;
        destX -= x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        destY -= y;
        y = 0;
    }
    // A start beyond the far edge makes the difference negative, which the next test treats as
    // nothing to read.
    w = std::min(w, sourceWidth - x);
    h = std::min(h, sourceHeight - y);
    if (w <= 0 || h <= 0)
    {
        return;
    }
    const std::vector<Color> pixels = system.GetBackend().ReadPixels(active, x, y, w, h);
    // Checked here so that a wrong count is logged as the backend's error; SetPixels would refuse
    // it as well, but its result is discarded.
    if (pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    {
        Log::Error("Texture2D.ReadPixels: the render backend answered a wrong pixel count");
        return;
    }
    (void)SetPixels(destX, destY, w, h, pixels);
}

Result<std::vector<std::uint8_t>> Texture2D::EncodeToPNG() const
{
    // Reports through the result alone, without the log entry that CheckReadable writes.
    if (!mReadable)
    {
        return Result<std::vector<std::uint8_t>>::Fail("Texture2D.EncodeToPNG: texture '" + GetName() +
                                                       "' is not readable");
    }
    const int width = GetWidth();
    const int height = GetHeight();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // PNG stores the top row first; our row 0 is the bottom one.
    for (int y = 0; y < height; ++y)
    {
        const int fileRow = height - 1 - y;
        for (int x = 0; x < width; ++x)
        {
            const std::size_t index = IndexOf(x, y);
            const Color32 c =
                mFormat == TextureFormat::RGBAFloat ? Color32::FromColor(mPixelsFloat[index]) : mPixels8[index];
            // Four bytes per pixel in file order. In a 4 x 3 image, pixel (1, 0) goes to file row
            // 2, at byte (2 * 4 + 1) * 4 = 36.
            const std::size_t out =
                (static_cast<std::size_t>(fileRow) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            rgba[out] = c.r;
            rgba[out + 1] = c.g;
            rgba[out + 2] = c.b;
            rgba[out + 3] = c.a;
        }
    }
    return ImageCodec::EncodePng(width, height, rgba);
}

Result<void> Texture2D::LoadImage(std::span<const std::uint8_t> data, bool markNonReadable)
{
    // Decoding comes first, so data that cannot be decoded leaves the size, format and pixels
    // untouched.
    auto decoded = ImageCodec::Decode(data, MAX_SIZE);
    if (!decoded)
    {
        return Result<void>::Fail("Texture2D.LoadImage: " + decoded.Error());
    }
    const DecodedImage& image = decoded.Value();
    SetSize(image.width, image.height);
    // A float texture keeps its format; the others become RGBA32, so that alpha from the image is
    // kept even if the texture was RGB24.
    if (mFormat != TextureFormat::RGBAFloat)
    {
        mFormat = TextureFormat::RGBA32;
    }
    // Must follow the size and format changes, and makes the texture readable, without which the
    // Apply below would refuse to upload.
    Allocate();
    for (int y = 0; y < image.height; ++y)
    {
        const int fileRow = image.height - 1 - y;
        for (int x = 0; x < image.width; ++x)
        {
            const std::size_t in = (static_cast<std::size_t>(fileRow) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) *
                                   4;
            const Color32 c(image.rgba[in], image.rgba[in + 1], image.rgba[in + 2], image.rgba[in + 3]);
            if (mFormat == TextureFormat::RGBAFloat)
            {
                mPixelsFloat[IndexOf(x, y)] = c.ToColor();
            }
            else
            {
                mPixels8[IndexOf(x, y)] = c;
            }
        }
    }
    // Uploads at once, so callers need no Apply of their own; with markNonReadable the CPU copy
    // just written is then dropped.
    Apply(true, markNonReadable);
    return Result<void>::Ok();
}

} // namespace korveld::engine
