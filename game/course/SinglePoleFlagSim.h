#pragma once

#include "engine/math/Vector3.h"
#include "game/course/PoleFlagSim.h"

#include <string>
#include <vector>

namespace korveld
{

/// Bending simulation of a thin gate pole, drawn as a three-sided tube: a chain of SegmentCount hinged segments
/// on a spring and damper (see PoleChain). A hit bends it, every frame integrates it while it moves, and it
/// straightens and stops once the largest joint acceleration of a frame falls below STOP_ACCELERATION. For the
/// eye only: the gate pass test reads nothing but GetRadius().
///
/// The settings are template values of the pole object; the segment count is read once, when the simulation
/// first needs its state (start or first hit).
class SinglePoleFlagSim final : public PoleFlagSim
{
public:
    SinglePoleFlagSim();
    /// Copies the settings only: a copy builds its own state and mesh when it starts.
    SinglePoleFlagSim(const SinglePoleFlagSim& other);
    SinglePoleFlagSim& operator=(const SinglePoleFlagSim&) = delete;
    KV_COMPONENT_CLONE(SinglePoleFlagSim)
    std::string TypeName() const override { return "SinglePoleFlagSim"; }

    /// Pole height, metres.
    float Height = 1.8f;
    /// Pole radius, metres; the gate pass test's pole radius.
    float Radius = 0.05f;

    /// Scene-file fields of the template settings, named as the pole templates name them. `Archive` is a
    /// two-way field visitor (engine::SceneArchive).
    template <class Archive> void Serialize(Archive& archive)
    {
        archive.Field("Height", Height);
        archive.Field("Radius", Radius);
        SerializeChainSettings(archive);
    }

    /// Starts a swing; `leftRight` is not used by a single pole, `intensity` scales the bend.
    void ApplyHit(float leftRight, float intensity) override;
    /// Radius, metres.
    float GetRadius() const override { return Radius; }

    /// N + 1 joint angles (radians, relative), empty before the state is made.
    const std::vector<float>& Angles() const { return mChains[0].angles; }
    const std::vector<float>& PrevAngles() const { return mChains[0].prevAngles; }
    /// N + 1 joint positions in the pole's local space, from the last vertex rebuild.
    const std::vector<engine::Vector3>& Positions() const { return mChains[0].positions; }

protected:
    void BuildSurface(std::vector<engine::Vector2>& uvs, std::vector<int>& triangles) override;
    void PlaceVertices() override;
};

} // namespace korveld
