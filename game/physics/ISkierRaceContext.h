#pragma once

#include "game/physics/SkierWorld.h"

#include <cstdint>
#include <string>

namespace korveld
{

class IRaceCourse;
class SkierPhysicsBase;

/// What a skier physics reads of the race driver that steps it. The race driver implements it; the physics
/// holds it as a non-owning pointer from Init on (the driver outlives its racers' models).
class ISkierRaceContext
{
public:
    virtual ~ISkierRaceContext() = default;

    /// The world the race's skiers run in (tick step, physics scene, terrain, frame clock); it lives as long as
    /// the driver.
    virtual const SkierWorld& World() const = 0;
    /// Race frames completed since the start (the frame a tick reads its input for).
    virtual std::uint32_t Frame() const = 0;
    /// The race has started: its steps count frames. Before that (the prewarm steps and the live racer settling at
    /// the start) every step sees frame 0.
    virtual bool RaceStarted() const = 0;
    /// The driver's pause flag; paused physics tick only in the Prewarm phase.
    virtual bool Paused() const = 0;
    /// Every racer of the driver is set up.
    virtual bool PlayersLoaded() const = 0;
    /// The physics of the focused racer, or null when none is focused.
    virtual SkierPhysicsBase* FocusedPhysics() const = 0;
    /// Whether `player` wins the race among the driver's racers (finish run-out animation).
    virtual bool HasPlayerWon(const SkierPhysicsBase* player) const = 0;
    /// The course renderer of the race: start pose, gate poses, and the layers that tell ground contacts from
    /// obstacles. Null when the race has none (the skier then stays where it is placed and no contact counts as an
    /// obstacle).
    virtual IRaceCourse* GetTrackRenderer() const { return nullptr; }
    /// Hands the race camera the zoom of its tower view for a finished racer (the finish run-out sets 10 when it
    /// begins and 1 when the skier stops). Nothing without a camera.
    virtual void SetFinishZoom(float /*finishZoom*/) {}
};

/// What a skier physics reads of the racer it belongs to. The racer logic implements it.
class ISkierRacer
{
public:
    virtual ~ISkierRacer() = default;

    /// The racer is shown (a hidden ghost neither renders nor knocks poles).
    virtual bool IsVisible() const = 0;
    /// The racer's name for log lines.
    virtual std::string RacerName() const { return std::string(); }
    /// Index of the next gate the racer must pass (0 for racers without gates).
    virtual std::int32_t NextFlagPairIndex() const { return 0; }
};

} // namespace korveld
