/*
 * Numbers textures from an atomic counter that starts at 1, so creation on several threads gives
 * distinct ids, and raises sizes below 1 to 1.
 */
#include "engine/render/Texture.h"

#include <atomic>

namespace korveld::engine
{

namespace
{
std::uint64_t NextTextureId()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
} // namespace

Texture::Texture(int width, int height) : mInstanceId(NextTextureId())
{
    SetSize(width, height);
}

void Texture::SetSize(int width, int height)
{
    mWidth = width < 1 ? 1 : width;
    mHeight = height < 1 ? 1 : height;
}

} // namespace korveld::engine
