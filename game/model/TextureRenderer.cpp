/*
 * Draws an interface canvas with a camera into a temporary render target and copies the pixels
 * into a texture. Both public overloads check for a camera, share Render and then call Apply on
 * the result. The one that creates the texture also sets the camera's orthographic size; the other
 * relies on the size the camera already has. Camera settings such as background and aspect stay
 * changed after a pass, while the target bindings are cleared.
 */
#include "game/model/TextureRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace korveld
{

void TextureRenderer::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(RtCamera);
    context.Remap(RenderCanvasRoot);
}

void TextureRenderer::Unpremultiply(engine::Texture2D& texture)
{
    if (!texture.IsReadable())
    {
        return;
    }
    std::vector<engine::Color> pixels = texture.GetPixels();
    for (engine::Color& c : pixels)
    {
        // Alpha 0 would divide by zero, and alpha 1 would change nothing. A half-covered white
        // pixel arrives as 0.5 with alpha 0.5 and leaves as 1.0 with alpha 0.5.
        if (c.a > 0.0f && c.a < 1.0f)
        {
            c = engine::Color(c.r / c.a, c.g / c.a, c.b / c.a, c.a);
        }
    }
    (void)texture.SetPixels(pixels);
}

void TextureRenderer::Render(engine::Texture2D& texture, bool setOrthographicSize)
{
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    auto target = std::make_shared<engine::RenderTexture>(width, height, 32, engine::RenderTextureFormat::ARGB32);

    RtCamera->SetTargetTexture(target);
    RtCamera->SetOrthographic(true);
    RtCamera->SetAspect(1.0f);
    RtCamera->SetRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    RtCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    // The background is fully transparent, so alpha records how far the canvas covered each pixel.
    RtCamera->SetBackgroundColor(engine::Color::Clear());
    if (setOrthographicSize)
    {
        // Half the texture width: the canvas, centred on the camera, maps one unit to one pixel.
        RtCamera->SetOrthographicSize(static_cast<float>(width) * 0.5f);
    }
    mCanvasSize = engine::Vector2(static_cast<float>(width), static_cast<float>(height));
    if (engine::RectTransform* root =
            RenderCanvasRoot != nullptr ? engine::RectTransform::Of(*RenderCanvasRoot->GetGameObject()) : nullptr)
    {
        root->SetSizeDelta(mCanvasSize);
    }

    // ReadPixels is given no source and takes the active target, so this has to stay set until the
    // copy is done.
    engine::RenderTexture::SetActive(target.get());
    RtCamera->Render();
    if (setOrthographicSize)
    {
        texture.SetWrapMode(engine::TextureWrapMode::Clamp);
    }
    texture.ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    // Done before the callers' Apply, so the corrected colours are the ones applied.
    Unpremultiply(texture);
    engine::RenderTexture::SetActive(nullptr);
    // Detached before the release, so the camera does not keep pointing at a released target.
    RtCamera->SetTargetTexture(nullptr);
    target->Release();
}

std::shared_ptr<engine::Texture2D> TextureRenderer::RenderToTexture(int width, int height, bool createMipMaps,
                                                                    bool readable, bool compress)
{
    KV_GUARD(RtCamera != nullptr, nullptr, "TextureRenderer: no camera to render with");
    auto texture = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::ARGB32, createMipMaps);
    Render(*texture, true);
    // Compression still follows, so the texture must stay readable for it even when the caller did
    // not ask for that.
    texture->Apply(true, !(readable || compress));
    texture->Compress(compress);
    return texture;
}

bool TextureRenderer::RenderToTexture(engine::Texture2D& targetTexture)
{
    KV_GUARD(RtCamera != nullptr, false, "TextureRenderer: no camera to render with");
    Render(targetTexture, false);
    targetTexture.Apply(true, false);
    return true;
}

} // namespace korveld
