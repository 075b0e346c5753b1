#pragma once

namespace korveld
{

class PlayerOutfitInstance;

/// The outfit appearance on a skier model, as the race uses it (implemented by the model's appearance component).
class ISkierAppearence
{
public:
    virtual ~ISkierAppearence() = default;

    /// Dresses the model in a loaded outfit: its materials, colour, sex and dress logo. The model only refers to
    /// the instance's materials; the instance must stay loaded while the model wears them.
    virtual void SetOutfit(const PlayerOutfitInstance& poi) = 0;
    /// Transparency of the whole skier, 0 (invisible) .. 1.
    virtual void SetAlpha(float alpha) = 0;
    /// Releases the outfit's materials and textures.
    virtual void ReleaseOutfit() = 0;
};

} // namespace korveld
