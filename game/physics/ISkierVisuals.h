#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace korveld
{

/// The physics' window onto the visible skier (a sibling component of the physics). Operations in slot order.
class ISkierVisuals
{
public:
    virtual ~ISkierVisuals() = default;

    /// (Re)attaches to the race: visibility and track marks.
    virtual void Init() = 0;
    /// Kinematic with gravity (true) or simulated without gravity (false).
    virtual void SetKinematic(bool enabled) = 0;
    /// Takes the current, non-interpolated simulation state after a move or step outside the race loop.
    virtual void RefreshVisuals() = 0;
    /// Switches to the crash ragdoll with the body's velocity, m/s.
    virtual void Crash(const engine::Vector3& velocity) = 0;
    virtual void ResetAfterCrash() = 0;
    virtual void TriggerStart() = 0;
    virtual void TriggerWin() = 0;
    virtual void TriggerLoose() = 0;
    virtual void SetPushing(bool pushing) = 0;
    virtual void ResetToStartingPosition() = 0;
    /// Removes everything spawned, track marks included.
    virtual void Cleanup() = 0;
    /// Sideways lean, -1..1.
    virtual float GetBodyLeanFactor() = 0;
    /// World position of the head.
    virtual engine::Vector3 GetEyePosition() = 0;
    virtual void SetDebugMarker(const engine::Vector3& position1, const engine::Vector3& position2,
                                const engine::Vector3& position3, const engine::Vector3& positionSpecial,
                                const engine::Color& color, const engine::Color& special) = 0;
};

} // namespace korveld
