#pragma once

#include <cstdint>
#include <string>

namespace korveld::engine
{

/// How texels are filtered when sampled.
enum class FilterMode
{
    Point,
    Bilinear,
    Trilinear,
};

/// What sampling does outside 0..1.
enum class TextureWrapMode
{
    Repeat,
    Clamp,
    Mirror,
};

/// Common state of 2D textures and render textures: size, sampling state and identity.
/// Textures are shared through std::shared_ptr (materials hold them by property name).
class Texture
{
public:
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Size in pixels (at least 1 each).
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    FilterMode GetFilterMode() const { return mFilterMode; }
    void SetFilterMode(FilterMode mode) { mFilterMode = mode; }
    /// Wrap mode per axis; SetWrapMode sets both.
    TextureWrapMode GetWrapModeU() const { return mWrapU; }
    TextureWrapMode GetWrapModeV() const { return mWrapV; }
    TextureWrapMode GetWrapMode() const { return mWrapU; }
    void SetWrapMode(TextureWrapMode mode) { mWrapU = mWrapV = mode; }
    void SetWrapModeU(TextureWrapMode mode) { mWrapU = mode; }
    void SetWrapModeV(TextureWrapMode mode) { mWrapV = mode; }
    /// Anisotropic filtering level, 0..16 (values outside are clamped).
    int GetAnisoLevel() const { return mAnisoLevel; }
    void SetAnisoLevel(int level) { mAnisoLevel = level < 0 ? 0 : (level > 16 ? 16 : level); }

    /// Process-unique id (never 0); backends key their uploads by it.
    std::uint64_t GetInstanceId() const { return mInstanceId; }

protected:
    Texture(int width, int height);
    void SetSize(int width, int height);

private:
    int mWidth = 1;
    int mHeight = 1;
    std::string mName;
    FilterMode mFilterMode = FilterMode::Bilinear;
    TextureWrapMode mWrapU = TextureWrapMode::Repeat;
    TextureWrapMode mWrapV = TextureWrapMode::Repeat;
    int mAnisoLevel = 1;
    std::uint64_t mInstanceId;
};

} // namespace korveld::engine
