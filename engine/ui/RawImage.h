#pragma once

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace korveld::engine
{

class Texture;

/// Any texture drawn over the rectangle: downloaded pictures, render textures of previews. Shows its colour
/// without a texture.
class RawImage : public Graphic
{
public:
    RawImage() = default;
    RawImage(const RawImage& other) = default;
    KV_COMPONENT_CLONE(RawImage)
    std::string TypeName() const override { return "RawImage"; }

    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    void SetTexture(std::shared_ptr<Texture> texture);
    /// Part of the texture shown (normalised; (0, 0, 1, 1) = all of it).
    const Rect& GetUvRect() const { return mUvRect; }
    void SetUvRect(const Rect& uvRect);

    std::shared_ptr<const Texture> GetMainTexture() const override { return mTexture; }
    /// Sizes the rectangle to the shown part of the texture in pixels.
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context) override;

private:
    std::shared_ptr<Texture> mTexture;
    Rect mUvRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
};

} // namespace korveld::engine
