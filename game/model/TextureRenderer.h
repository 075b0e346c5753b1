#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

#include <memory>

namespace korveld::engine
{
class Camera;
class Texture2D;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// A camera that renders an interface canvas into a texture (dress logos, advert boards). The canvas is centred
/// on the camera; one canvas unit maps to one pixel. The canvas is a camera canvas of RtCamera, so the interface
/// pass draws it into the camera's target whenever the camera renders.
///
/// The texture gets straight-alpha colour: the interface pass leaves premultiplied colour where it only partly
/// covers the transparent background, and the copy divides it out.
class TextureRenderer : public engine::Component
{
public:
    TextureRenderer() = default;
    KV_COMPONENT_CLONE(TextureRenderer)
    std::string TypeName() const override { return "TextureRenderer"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// Renders the canvas into a new width × height 32-bit texture (with mip maps as asked) and answers it. The
    /// texture stays readable only when `readable` or `compress` is set; it is compressed in high quality when
    /// `compress` is set. Null (logged) without a camera.
    std::shared_ptr<engine::Texture2D> RenderToTexture(int width, int height, bool createMipMaps, bool readable,
                                                       bool compress);
    /// Renders the canvas into an existing texture of its size, leaving its orthographic size, wrap mode,
    /// readability and compression as they are. Answers false (logged) without a camera or texture.
    bool RenderToTexture(engine::Texture2D& targetTexture);

    /// Size the canvas root was last given, pixels.
    const engine::Vector2& CanvasSize() const { return mCanvasSize; }

    /// The camera that sees the canvas.
    engine::Camera* RtCamera = nullptr;
    /// Root of the interface canvas the camera sees (its rect transform, when it has one, is sized to the texture).
    engine::Transform* RenderCanvasRoot = nullptr;

private:
    void Render(engine::Texture2D& texture, bool setOrthographicSize);
    /// Turns the premultiplied colour the interface pass leaves into straight alpha.
    static void Unpremultiply(engine::Texture2D& texture);

    engine::Vector2 mCanvasSize;
};

} // namespace korveld
