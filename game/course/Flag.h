#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace korveld
{

/// One gate pole in the scene: placed by the course renderers, it knows its colour, radius and position, and when
/// it is hit it plays its sound and hands the hit to its bending simulation.
class Flag : public engine::Component
{
public:
    KV_COMPONENT_CLONE(Flag)

    /// Pole colour (set in the pole's template); stored numbers.
    enum class EFlagColor : std::int32_t
    {
        None = 0,
        Red = 1,
        Blue = 2,
    };

    /// Pole radius without a bending simulation, metres.
    static constexpr float DEFAULT_RADIUS = 0.5f;

    EFlagColor FlagColor = EFlagColor::None;

    /// Moves the pole to `position`, turns it to look at position + direction, gives it the uniform `scale` and
    /// remembers the position.
    void SetPosDirScale(const engine::Vector3& position, const engine::Vector3& direction, float scale);
    /// The last position the pole was placed at (its base), world metres.
    const engine::Vector3& Position() const { return mPosition; }
    /// The bending simulation's radius, or DEFAULT_RADIUS without one.
    float Radius() const;
    /// Plays the pole's sound (an error is logged without an audio source) and swings the pole with `leftRight`
    /// (the signed contact distance) at intensity 0.1.
    void Hit(float leftRight);

private:
    engine::Vector3 mPosition;
};

} // namespace korveld
