#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"

namespace korveld::engine
{

/// Pixel format of a 2D texture. The 8-bit formats keep RGBA8 pixels on the CPU (RGB24 with alpha
/// fixed at 1); RGBAFloat keeps 32-bit floats per channel, unclamped.
enum class TextureFormat
{
    RGBA32,
    ARGB32,
    RGB24,
    RGBAFloat,
};

/// 2D texture with its pixels on the CPU, for procedural images, icons and authoring tools.
///
/// Pixel (0, 0) is the bottom-left corner; rows go upwards. Pixel writes take effect on the GPU
/// only after Apply(). Apply(..., makeNoLongerReadable = true) drops the CPU copy: later pixel
/// reads and writes are refused with a logged error (reads answer transparent black).
class Texture2D final : public Texture
{
public:
    /// Largest accepted width or height, pixels; also the cap for decoded images.
    static constexpr int MAX_SIZE = 16384;

    /// New texture of width x height pixels, all transparent black. Sizes outside 1..MAX_SIZE are
    /// clamped into it with a logged error. mipChain asks for a full mip chain on the GPU.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
              bool linear = false);
    ~Texture2D() override;

    TextureFormat GetFormat() const { return mFormat; }
    /// Mip levels the GPU copy has: 1 without a mip chain, else floor(log2(max(w, h))) + 1.
    int GetMipmapCount() const { return mMipmapCount; }
    bool IsLinear() const { return mLinear; }
    /// Whether pixels can still be read and written on the CPU.
    bool IsReadable() const { return mReadable; }
    /// Whether Compress() was called (the GL backend may store the texture block-compressed).
    bool IsCompressed() const { return mCompressed; }

    /// Pixel at (x, y). Coordinates outside the texture follow the wrap mode (repeat, clamp,
    /// mirror) per axis.
    Color GetPixel(int x, int y) const;
    /// Bilinear sample at normalised coordinates (u, v); (0, 0) is the bottom-left corner of the
    /// bottom-left pixel and (1, 1) the top-right corner of the top-right pixel. Texel centres lie
    /// at ((x + 0.5) / width, (y + 0.5) / height); neighbours beyond the edge follow the wrap mode.
    Color GetPixelBilinear(float u, float v) const;
    /// Writes one pixel; coordinates outside the texture are ignored. 8-bit formats store the
    /// colour clamped to 0..1 and rounded to 1/255; RGB24 keeps alpha 1.
    void SetPixel(int x, int y, const Color& color);

    /// All pixels, row by row from the bottom.
    std::vector<Color> GetPixels() const;
    /// The block x..x+w-1, y..y+h-1 (clipped to the texture), row by row from the bottom.
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    /// Replaces all pixels; fails unless colors holds width x height entries.
    Result<void> SetPixels(std::span<const Color> colors);
    /// Writes a block; fails unless colors holds blockWidth x blockHeight entries; parts outside
    /// the texture are skipped.
    Result<void> SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors);
    /// All pixels as 8-bit colours.
    std::vector<Color32> GetPixels32() const;
    Result<void> SetPixels32(std::span<const Color32> colors);
    /// Sets every pixel to color.
    void Fill(const Color& color);

    /// Changes the size (and format); all pixels become transparent black. Sizes are clamped as in
    /// the constructor.
    void Reinitialize(int width, int height, TextureFormat format, bool mipChain);

    /// Hands the pixels to the render backend. makeNoLongerReadable frees the CPU copy.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    /// Marks the texture for block compression on the GPU (the CPU pixels are unchanged).
    void Compress(bool highQuality);
    /// Increases by one on every Apply(); backends upload when it differs from their copy.
    std::uint64_t GetApplyCount() const { return mApplyCount; }

    /// Copies the rectangle source (pixels, bottom-left origin) of the active render target (the
    /// screen when none is active) to (destX, destY) of this texture, through the render backend.
    /// Parts outside either image are skipped. Needs Apply() afterwards to reach the GPU.
    void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

    /// PNG encoding of the pixels (8 bits per channel, RGBA, top row first as PNG stores it).
    /// Fails for a texture that is no longer readable.
    Result<std::vector<std::uint8_t>> EncodeToPNG() const;
    /// Replaces size and pixels with a decoded PNG. The format becomes RGBA32 unless it was RGBAFloat.
    /// Fails, leaving the texture unchanged, for undecodable data, an image larger than MAX_SIZE on either side or
    /// one of more than ImageCodec::MAX_PIXELS. The result is applied;
    /// markNonReadable then drops the CPU copy.
    Result<void> LoadImage(std::span<const std::uint8_t> data, bool markNonReadable = false);

private:
    std::size_t IndexOf(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(GetWidth()) + static_cast<std::size_t>(x);
    }
    Color ReadRaw(std::size_t index) const;
    void WriteRaw(std::size_t index, const Color& color);
    bool CheckReadable(const char* operation) const;
    void Allocate();

    TextureFormat mFormat;
    bool mMipChain;
    int mMipmapCount = 1;
    bool mLinear;
    bool mReadable = true;
    bool mCompressed = false;
    std::uint64_t mApplyCount = 0;
    std::vector<Color32> mPixels8;
    std::vector<Color> mPixelsFloat;
};

} // namespace korveld::engine
