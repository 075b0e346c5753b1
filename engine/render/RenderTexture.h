#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace korveld::engine
{

/// Colour format of a render target.
enum class RenderTextureFormat
{
    Default, ///< the device's default colour format (8-bit RGBA here)
    ARGB32,
    ARGBHalf,
    ARGBFloat,
    Depth,
};

/// Everything that defines a render target; two targets with equal descriptors are interchangeable
/// (the temporary pool reuses them).
struct RenderTextureDescriptor
{
    int width = 1;
    int height = 1;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    /// 0, 16, 24 or 32 bits of depth buffer.
    int depthBufferBits = 24;
    /// Samples per pixel (1 = no multisampling).
    int msaaSamples = 1;
    bool useMipMap = false;
    bool autoGenerateMips = false;
    bool sRGB = false;
    bool enableRandomWrite = false;
    /// Colour kept in tile memory only (never read back on tiled GPUs; no effect here).
    bool memorylessColor = false;

    RenderTextureDescriptor() = default;
    RenderTextureDescriptor(int w, int h, RenderTextureFormat format = RenderTextureFormat::Default, int depthBits = 24)
        : width(w), height(h), colorFormat(format), depthBufferBits(depthBits)
    {
    }

    bool operator==(const RenderTextureDescriptor& o) const = default;
};

/// Off-screen render target of a camera. Its pixels live in the render backend; read them back with
/// Texture2D::ReadPixels while it is the active target.
class RenderTexture final : public Texture
{
public:
    /// Width and height are clamped to 1..MAX_SIZE; depthBufferBits is rounded to 0, 16, 24 or 32.
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);
    RenderTexture(int width, int height, int depthBufferBits,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    ~RenderTexture() override;

    /// Largest accepted width or height, pixels.
    static constexpr int MAX_SIZE = 16384;

    const RenderTextureDescriptor& GetDescriptor() const { return mDescriptor; }
    int GetDepth() const { return mDescriptor.depthBufferBits; }
    RenderTextureFormat GetFormat() const { return mDescriptor.colorFormat; }

    /// Allocates the target on the device (done on first use otherwise). Answers true.
    bool Create();
    /// Frees the device target; it is made again on next use.
    void Release();
    bool IsCreated() const { return mCreated; }

    /// The target that cameras without a target texture, ReadPixels and clears use; none = screen.
    static RenderTexture* GetActive();
    static void SetActive(RenderTexture* target);

    /// A pooled target matching descriptor: a released one when the pool holds one, else a new
    /// one. Hand it back with ReleaseTemporary; the pool frees idle targets after a few frames.
    static std::shared_ptr<RenderTexture> GetTemporary(const RenderTextureDescriptor& descriptor);
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBufferBits = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::Default);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);

private:
    RenderTextureDescriptor mDescriptor;
    bool mCreated = false;
};

/// The pool behind RenderTexture::GetTemporary: reuses released targets with an equal descriptor
/// (the longest-idle one first) and frees those idle for more than MAX_IDLE_FRAMES frames.
class RenderTexturePool
{
public:
    /// Frames a released target is kept for reuse.
    static constexpr int MAX_IDLE_FRAMES = 15;

    std::shared_ptr<RenderTexture> Get(const RenderTextureDescriptor& descriptor);
    /// Returns a target taken from this pool; a target the pool did not hand out, or one already
    /// returned, is ignored with a logged warning.
    void Release(const std::shared_ptr<RenderTexture>& texture);
    /// Advances the pool's frame counter and frees targets idle too long.
    void EndFrame();
    /// Drops every pooled target (in use ones stay alive with their holders).
    void Clear();

    /// Targets handed out and not yet returned.
    int GetInUseCount() const { return static_cast<int>(mInUse.size()); }
    /// Released targets waiting for reuse.
    int GetIdleCount() const { return static_cast<int>(mIdle.size()); }

private:
    struct IdleEntry
    {
        std::shared_ptr<RenderTexture> texture;
        std::int64_t releasedFrame = 0;
    };

    std::vector<std::shared_ptr<RenderTexture>> mInUse;
    std::vector<IdleEntry> mIdle;
    std::int64_t mFrame = 0;
};

} // namespace korveld::engine
