#pragma once

#include "engine/math/Vector3.h"

#include <memory>
#include <span>

namespace korveld::engine
{
class Component;
class Material;
class Mesh;
class MeshRenderer;
} // namespace korveld::engine

namespace korveld
{

/// The hinged-segment chain both pole simulations bend: N segments between N + 1 joints, 0 at the foot and N at
/// the top. A joint angle is relative (radians): the segment above joint i is turned about the x axis by the sum
/// of the angles of joints 0 to i, away from +y towards -z. The angle spans passed in hold N + 1 entries.
///
/// Every operation is a pure function of its arguments, in a fixed float order, so equal inputs give bit-equal
/// chains.
class PoleChain
{
public:
    /// Joint positions in the object's local space: joint 0 at `foot`, joint k = joint k - 1 + (0, cos t, -sin t)
    /// times `height` / N, t = the sum of angles 0 .. k - 1. `positions` has N + 1 entries.
    static void BuildJoints(std::span<const float> angles, const engine::Vector3& foot, float height,
                            std::span<engine::Vector3> positions);

    /// Starts a swing over joints 0 .. N - 1 (the top keeps its angle): a running sum
    /// s = min(s + (1 - i / N) * strength, angleLimit) is written to joint 0 as it is and to joint i >= 1 as
    /// s minus that joint's angle before the hit. A negative `strength` bends the other way (the limit then only
    /// caps from above, as the stored poles do).
    static void ApplyHit(std::span<float> angles, float strength, float angleLimit);

    /// One integration step of `dt` seconds (> 0) over joints 0 .. N with a spring and damper on every joint below
    /// the top. The top joint gets no spring force and moves only through the coupling from the joint below it.
    /// Each joint's cumulative angle is held within `angleLimit` (the joint then loses its velocity).
    /// `maxAcceleration` is raised to the largest |joint acceleration| of the step (rad/s^2).
    static void Integrate(std::span<float> angles, std::span<float> prevAngles, float dt, float springConstant,
                          float dampenConstant, float angleLimit, float& maxAcceleration);

    /// The renderer and the changing mesh a pole simulation draws with.
    struct PoleMesh
    {
        engine::MeshRenderer* renderer = nullptr;
        std::shared_ptr<engine::Mesh> mesh;
    };

    /// Takes the owner object's mesh renderer and mesh filter (adding them when missing), gives the renderer
    /// `material` and shadow receiving and the filter a new mesh marked as changing often.
    static PoleMesh AttachMesh(engine::Component& owner, const std::shared_ptr<engine::Material>& material);

    /// `requested` limited to 1 .. MAX_SEGMENT_COUNT; a value outside is logged as a warning naming `owner`.
    static int CheckedSegmentCount(int requested, const char* owner);

    /// Most segments a pole template may ask for (its arrays are sized from it).
    static constexpr int MAX_SEGMENT_COUNT = 256;

    /// Factor by which a joint's acceleration feeds the joint above it, per second.
    static constexpr float COUPLING = -0.0036f;
};

} // namespace korveld
