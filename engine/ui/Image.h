#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"

#include <memory>
#include <string>

namespace korveld::engine
{

class Sprite;

/// How an image fills its rectangle. The numbers are stored in scene files.
enum class ImageType
{
    /// The sprite stretched over the rectangle (or fitted, keeping its aspect, with preserveAspect).
    Simple = 0,
    /// Nine-patch: the sprite's border stays unstretched, edges stretch along, the centre both ways.
    Sliced = 1,
    /// Part of the sprite, cut by the fill method, origin and amount (progress bars, cool-down rings).
    Filled = 3,
};

/// How a filled image cuts. The numbers are stored in scene files.
enum class FillMethod
{
    Horizontal = 0,
    Vertical = 1,
    /// A quarter circle about the origin corner.
    Radial90 = 2,
    /// A half circle about the middle of the origin edge.
    Radial180 = 3,
    /// A full circle about the centre, starting at the origin edge.
    Radial360 = 4,
};

/// Fill origins per method (the numbers are the `fillOrigin` values):
/// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90: 0 bottom-left, 1 top-left, 2 top-right,
/// 3 bottom-right. Radial180 and Radial360: 0 bottom, 1 left, 2 top, 3 right.

/// A sprite drawn simple, sliced or filled, tinted by the colour. Without a sprite it draws its colour.
class Image : public Graphic, public ILayoutElement
{
public:
    /// Canvas units per sprite pixel are 100 / the sprite's pixels per unit, so a sprite of 100 pixels per unit
    /// (the toolkit's sheets) shows one pixel per canvas unit.
    static constexpr float REFERENCE_PIXELS_PER_UNIT = 100.0f;

    Image() = default;
    Image(const Image& other) = default;
    KV_COMPONENT_CLONE(Image)
    std::string TypeName() const override { return "Image"; }

    const std::shared_ptr<Sprite>& GetSprite() const { return mSprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    /// Same, for a sprite handed out as a plain pointer (from the resource service): the image shares ownership.
    void SetSprite(Sprite* sprite);
    /// Sets the sprite found by the sprite library at `path` (white when missing, logged once by the library);
    /// the path is kept so scene files store it.
    void SetSpritePath(const std::string& path);
    /// The library path of the sprite (empty when the sprite was set otherwise).
    const std::string& GetSpritePath() const { return mSpritePath; }

    ImageType GetType() const { return mType; }
    void SetType(ImageType type);
    bool GetPreserveAspect() const { return mPreserveAspect; }
    void SetPreserveAspect(bool value);
    bool GetFillCenter() const { return mFillCenter; }
    void SetFillCenter(bool value);
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod method);
    int GetFillOrigin() const { return mFillOrigin; }
    void SetFillOrigin(int origin);
    /// 0..1 (clamped).
    float GetFillAmount() const { return mFillAmount; }
    void SetFillAmount(float amount);
    bool GetFillClockwise() const { return mFillClockwise; }
    void SetFillClockwise(bool value);
    /// Scales a sliced image's border (2 = borders drawn half as wide); at least 0.01.
    float GetPixelsPerUnitMultiplier() const { return mPixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float value);

    std::shared_ptr<const Texture> GetMainTexture() const override;
    void SetNativeSize() override;

    // ILayoutElement: the preferred size is the sprite's size in canvas units.
    float GetMinWidth() const override { return 0.0f; }
    float GetPreferredWidth() const override;
    float GetMinHeight() const override { return 0.0f; }
    float GetPreferredHeight() const override;

protected:
    void OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context) override;

private:
    /// The sprite's size in canvas units (0 x 0 without a sprite).
    Vector2 SpriteSize() const;
    void PopulateSimple(UiMesh& mesh, Rect rect, Color32 color) const;
    void PopulateSliced(UiMesh& mesh, const Rect& rect, Color32 color) const;
    void PopulateFilled(UiMesh& mesh, const Rect& rect, Color32 color) const;

    std::shared_ptr<Sprite> mSprite;
    std::string mSpritePath;
    ImageType mType = ImageType::Simple;
    bool mPreserveAspect = false;
    bool mFillCenter = true;
    FillMethod mFillMethod = FillMethod::Radial360;
    int mFillOrigin = 0;
    float mFillAmount = 1.0f;
    bool mFillClockwise = true;
    float mPixelsPerUnitMultiplier = 1.0f;
};

} // namespace korveld::engine
