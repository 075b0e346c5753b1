#pragma once

namespace korveld
{

/// The outfit appearance on a skier model, as the race uses it (implemented by the model's appearance component).
class ISkierAppearence
{
public:
    virtual ~ISkierAppearence() = default;

    /// Transparency of the whole skier, 0 (invisible) .. 1.
    virtual void SetAlpha(float alpha) = 0;
    /// Releases the outfit's materials and textures.
    virtual void ReleaseOutfit() = 0;
};

} // namespace korveld
