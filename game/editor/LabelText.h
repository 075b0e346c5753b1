#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korveld
{
namespace engine
{
class Font;
class Material;
class Mesh;
class Texture;
} // namespace engine

/// One line of text drawn in world space by a mesh renderer on the same object: the glyphs of the font's atlas laid
/// out in the object's x-y plane, read from -z (as the editor's labels face the camera), centred on the object's
/// origin horizontally with the baseline at y = 0. The mesh is built on the first late update after the text
/// changes, and again when the font's atlas moves its glyphs (it grew or started over). A mesh filter and the
/// renderer are added when missing; the renderer's own copy of `Material` takes the atlas and the colour.
class LabelText : public engine::Component
{
public:
    KV_COMPONENT_CLONE(LabelText)
    std::string TypeName() const override { return "LabelText"; }

    /// Glyph rasterisation size of the font's em square, pixels.
    static constexpr int DEFAULT_PIXEL_SIZE = 48;

    /// The text shown (UTF-8, one line).
    std::string Text;
    /// A font name of the font library; its default font when unknown.
    std::string FontName;
    /// Height of the font's em square, local units.
    float Size = 1.0f;
    int PixelSize = DEFAULT_PIXEL_SIZE;
    /// Template of the glyphs' material (an unlit transparent shader); the renderer draws its own copy.
    std::shared_ptr<engine::Material> Material;
    /// Colour of the glyphs.
    engine::Color TextColor = engine::Color::White();

    void SetText(const std::string& text) { Text = text; }
    const std::string& GetText() const { return Text; }
    /// Colour of the glyphs (the copy's main colour).
    void SetColor(const engine::Color& color);
    const engine::Color& GetColor() const { return TextColor; }
    /// Width of the laid-out line, local units (0 before the first build).
    float Width() const { return mWidth; }

    void LateUpdate() override;
    /// Builds the mesh now when the text or the atlas changed.
    void Refresh();

private:
    std::shared_ptr<engine::Font> mFont;
    std::shared_ptr<engine::Mesh> mMesh;
    std::string mBuiltText;
    bool mBuilt = false;
    /// The atlas state the mesh was laid out against.
    std::uint32_t mAtlasVersion = 0;
    const engine::Texture* mAtlasTexture = nullptr;
    int mAtlasWidth = 0;
    int mAtlasHeight = 0;
    float mWidth = 0.0f;
};

} // namespace korveld
