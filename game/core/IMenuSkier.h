#pragma once

namespace korveld
{

class PlayerOutfitInstance;
class TrackPlayerSettings;

/// The skier model shown in the 3D menu scene, as the main-screen and player-screen controllers dress it. The
/// skier model component of that scene implements it; a model has a male and a female set-up, one of which is
/// shown (the active one).
class IMenuSkier
{
public:
    /// Which set-up an operation addresses.
    enum class ESetup
    {
        Male,
        /// The set-up currently shown.
        Active,
    };

    virtual ~IMenuSkier() = default;

    /// Applies a loaded outfit to the set-up of its sex and shows that set-up (the materials of a previously shown
    /// set-up of the other sex are released). An outfit that is not loaded is logged and applied as it is.
    virtual void SetOutfit(PlayerOutfitInstance& outfit) = 0;
    /// Recolours every part of the shown set-up with the secondary colour of the settings' outfit.
    virtual void UpdateColors(const TrackPlayerSettings& settings) = 0;
    /// Releases the outfit materials of both set-ups.
    virtual void ReleaseOutfit() = 0;
    /// Shows or hides both skis and both poles of a set-up.
    virtual void SetActiveSticksAndSki(ESetup setup, bool active) = 0;
    /// Shows or hides the whole skier.
    virtual void SetVisible(bool visible) = 0;
};

} // namespace korveld
