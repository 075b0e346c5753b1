/*
 * Gives render targets their device storage and recycles temporary ones through a pool.
 * Descriptors are brought into range on construction, while the device storage is made and freed
 * through the active backend, with mCreated recording which state holds. The static functions
 * forward to the render system, which owns the active target and the pool. In the pool a target
 * moves from mInUse to mIdle on release and back on a matching request, until EndFrame drops it
 * for age.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

namespace
{
RenderTextureDescriptor Sanitised(RenderTextureDescriptor descriptor)
{
    descriptor.width = std::clamp(descriptor.width, 1, RenderTexture::MAX_SIZE);
    descriptor.height = std::clamp(descriptor.height, 1, RenderTexture::MAX_SIZE);
    const int depth = descriptor.depthBufferBits;
    // Rounds up to the next supported depth and caps at 32: 20 becomes 24, 40 becomes 32, and zero
    // or less means no depth buffer.
    descriptor.depthBufferBits = depth <= 0 ? 0 : (depth <= 16 ? 16 : (depth <= 24 ? 24 : 32));
    descriptor.msaaSamples = std::clamp(descriptor.msaaSamples, 1, 8);
    return descriptor;
}
} // namespace

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor)
    : Texture(descriptor.width, descriptor.height), mDescriptor(Sanitised(descriptor))
{
    if (mDescriptor.width != descriptor.width || mDescriptor.height != descriptor.height)
    {
        Log::Error("RenderTexture: size " + std::to_string(descriptor.width) + " x " +
                   std::to_string(descriptor.height) + " out of range, clamped");
    }
    // The base class was built with the unclamped size, so the clamped one has to replace it here.
    SetSize(mDescriptor.width, mDescriptor.height);
    SetWrapMode(TextureWrapMode::Clamp);
}

RenderTexture::RenderTexture(int width, int height, int depthBufferBits, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor(width, height, format, depthBufferBits))
{
}

RenderTexture::~RenderTexture()
{
    RenderSystem::NotifyRenderTextureDestroyed(*this);
}

bool RenderTexture::Create()
{
    if (!mCreated)
    {
        RenderSystem::Get().GetBackend().CreateRenderTexture(*this);
        mCreated = true;
    }
    return true;
}

void RenderTexture::Release()
{
    if (mCreated)
    {
        RenderSystem::Get().GetBackend().ReleaseTexture(GetInstanceId());
        mCreated = false;
    }
}

RenderTexture* RenderTexture::GetActive()
{
    return RenderSystem::Get().GetActiveRenderTarget();
}

void RenderTexture::SetActive(RenderTexture* target)
{
    RenderSystem::Get().SetActiveRenderTarget(target);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& descriptor)
{
    return RenderSystem::Get().GetRenderTexturePool().Get(descriptor);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBufferBits,
                                                           RenderTextureFormat format)
{
    return GetTemporary(RenderTextureDescriptor(width, height, format, depthBufferBits));
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture)
{
    RenderSystem::Get().GetRenderTexturePool().Release(texture);
}

std::shared_ptr<RenderTexture> RenderTexturePool::Get(const RenderTextureDescriptor& descriptor)
{
    // Pooled targets store sanitised descriptors, so the request must be sanitised before
    // comparing. A raw request for 20 depth bits would never equal the stored 24.
    const RenderTextureDescriptor wanted = Sanitised(descriptor);
    // mIdle is in release order, so the first match is the one idle longest.
    for (auto it = mIdle.begin(); it != mIdle.end(); ++it)
    {
        if (it->texture->GetDescriptor() == wanted)
        {
            // The pointer is moved out first because erase destroys the entry that holds it.
            std::shared_ptr<RenderTexture> texture = std::move(it->texture);
            mIdle.erase(it);
            mInUse.push_back(texture);
            return texture;
        }
    }
    auto texture = std::make_shared<RenderTexture>(wanted);
    texture->SetName("TempBuffer");
    mInUse.push_back(texture);
    return texture;
}

void RenderTexturePool::Release(const std::shared_ptr<RenderTexture>& texture)
{
    if (!texture)
    {
        return;
    }
    auto it = std::find(mInUse.begin(), mInUse.end(), texture);
    if (it == mInUse.end())
    {
        Log::Warning("RenderTexture.ReleaseTemporary: texture was not taken from the pool or was already released");
        return;
    }
    mInUse.erase(it);
    mIdle.push_back({texture, mFrame});
}

void RenderTexturePool::EndFrame()
{
    ++mFrame;
    // A target released at frame 10 survives while mFrame is at most 25 and is dropped at 26,
    // since 16 exceeds MAX_IDLE_FRAMES.
    std::erase_if(mIdle, [this](const IdleEntry& entry) { return mFrame - entry.releasedFrame > MAX_IDLE_FRAMES; });
}

// Targets still handed out are forgotten too, so returning one afterwards only logs the warning in
// Release and does not make it idle.
void RenderTexturePool::Clear()
{
    mIdle.clear();
    mInUse.clear();
}

} // namespace korveld::engine
