#pragma once

#include "engine/math/Vector3.h"
#include "game/course/PoleFlagSim.h"

#include <string>
#include <vector>

namespace korveld
{

/// Bending simulation of a gate banner stretched between two upright edges Width apart: one hinged chain per edge
/// (see PoleChain), bent with a weight per side that follows the contact's side, integrated every frame while it
/// moves, straightened and stopped once the largest joint acceleration of a frame over both edges falls below
/// STOP_ACCELERATION. For the eye only: the gate pass test reads nothing but GetRadius().
///
/// The settings are template values of the pole object; the segment count (per edge) is read once, when the
/// simulation first needs its state (start or first hit).
class DoublePoleFlagSim final : public PoleFlagSim
{
public:
    DoublePoleFlagSim();
    /// Copies the settings only: a copy builds its own state and mesh when it starts.
    DoublePoleFlagSim(const DoublePoleFlagSim& other);
    DoublePoleFlagSim& operator=(const DoublePoleFlagSim&) = delete;
    KV_COMPONENT_CLONE(DoublePoleFlagSim)
    std::string TypeName() const override { return "DoublePoleFlagSim"; }

    /// Distance between the two edges, metres; half of it is the gate pass test's pole radius.
    float Width = 1.0f;
    /// Banner height, metres.
    float Height = 1.6f;

    /// Scene-file fields of the template settings, named as the pole templates name them. `Archive` is a
    /// two-way field visitor (engine::SceneArchive).
    template <class Archive> void Serialize(Archive& archive)
    {
        archive.Field("Width", Width);
        archive.Field("Height", Height);
        SerializeChainSettings(archive);
    }

    /// Starts a swing. `leftRight` is the signed contact distance: the left edge bends with weight
    /// clamp(1 - leftRight, 0, 1), the right edge with clamp(1 + leftRight, 0, 1); `intensity` scales the bend.
    void ApplyHit(float leftRight, float intensity) override;
    /// Width * 0.5, metres.
    float GetRadius() const override { return Width * 0.5f; }

    /// N + 1 joint angles per edge (radians, relative), empty before the state is made.
    const std::vector<float>& LeftAngles() const { return mChains[LEFT].angles; }
    const std::vector<float>& RightAngles() const { return mChains[RIGHT].angles; }
    const std::vector<float>& LeftPrevAngles() const { return mChains[LEFT].prevAngles; }
    const std::vector<float>& RightPrevAngles() const { return mChains[RIGHT].prevAngles; }
    /// N + 1 joint positions per edge in the banner's local space, from the last vertex rebuild.
    const std::vector<engine::Vector3>& LeftPositions() const { return mChains[LEFT].positions; }
    const std::vector<engine::Vector3>& RightPositions() const { return mChains[RIGHT].positions; }

protected:
    void BuildSurface(std::vector<engine::Vector2>& uvs, std::vector<int>& triangles) override;
    void PlaceVertices() override;

private:
    /// Chain indices; the left edge is integrated first.
    static constexpr std::size_t LEFT = 0;
    static constexpr std::size_t RIGHT = 1;
};

} // namespace korveld
