#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/course/FlagSimulation.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
class Mesh;
class MeshRenderer;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// Bending simulation of a gate banner stretched between two upright edges Width apart: one hinged chain per edge
/// (see PoleChain), bent with a weight per side that follows the contact's side, integrated every frame while it
/// moves, straightened and stopped once the largest joint acceleration of a frame over both edges falls below
/// STOP_ACCELERATION. For the eye only: the gate pass test reads nothing but GetRadius().
///
/// The settings are template values of the pole object; the segment count is read once, when the simulation
/// first needs its state (start or first hit).
class DoublePoleFlagSim final : public FlagSimulation
{
public:
    DoublePoleFlagSim() = default;
    /// Copies the settings only: a copy builds its own state and mesh when it starts.
    DoublePoleFlagSim(const DoublePoleFlagSim& other);
    DoublePoleFlagSim& operator=(const DoublePoleFlagSim&) = delete;
    KV_COMPONENT_CLONE(DoublePoleFlagSim)
    std::string TypeName() const override { return "DoublePoleFlagSim"; }

    /// Below this largest joint acceleration of a frame (rad/s^2) the banner is straightened and stops.
    static constexpr float STOP_ACCELERATION = 0.3f;

    /// Distance between the two edges, metres; half of it is the gate pass test's pole radius.
    float Width = 1.0f;
    /// Banner height, metres.
    float Height = 1.6f;
    /// Number of segments N per edge (1 .. PoleChain::MAX_SEGMENT_COUNT).
    int SegmentCount = 5;
    /// Spring on each joint angle, 1/s^2.
    float SpringConstant = 40.0f;
    /// Damper on each joint's angular velocity, 1/s.
    float DampenConstant = 3.0f;
    /// Largest cumulative bend of any joint, radians.
    float AngleLimit = 0.8f;
    std::shared_ptr<engine::Material> Material;

    /// Scene-file fields of the template settings, named as the pole templates name them. `Archive` is a
    /// two-way field visitor (engine::SceneArchive).
    template <class Archive> void Serialize(Archive& archive)
    {
        archive.Field("Width", Width);
        archive.Field("Height", Height);
        archive.Field("SegmentCount", SegmentCount);
        archive.Field("SpringConstant", SpringConstant);
        archive.Field("DampenConstant", DampenConstant);
        archive.Field("AngleLimit", AngleLimit);
        archive.Asset("Material", Material);
    }

    /// Starts a swing. `leftRight` is the signed contact distance: the left edge bends with weight
    /// clamp(1 - leftRight, 0, 1), the right edge with clamp(1 + leftRight, 0, 1); `intensity` scales the bend.
    void ApplyHit(float leftRight, float intensity) override;
    /// Width * 0.5, metres.
    float GetRadius() const override { return Width * 0.5f; }

    /// One integration step of `dt` seconds, left edge then right edge; nothing for dt <= 0 (or not finite).
    /// Stops and straightens both edges when the largest joint acceleration of both falls below
    /// STOP_ACCELERATION; asks for a vertex rebuild.
    void Simulate(float dt);
    /// Rebuilds both edges' joints and the vertices from the angles and hands the vertices to the mesh; clears the
    /// rebuild request.
    void UpdateVertices();

    bool IsSimulating() const { return mIsSimulating; }
    bool NeedsMeshRefresh() const { return mRefreshMesh; }
    /// N + 1 joint angles per edge (radians, relative), empty before the state is made.
    const std::vector<float>& LeftAngles() const { return mLeftAngles; }
    const std::vector<float>& RightAngles() const { return mRightAngles; }
    const std::vector<float>& LeftPrevAngles() const { return mLeftPrevAngle; }
    const std::vector<float>& RightPrevAngles() const { return mRightPrevAngle; }
    /// N + 1 joint positions per edge in the banner's local space, from the last vertex rebuild.
    const std::vector<engine::Vector3>& LeftPositions() const { return mLeftPositions; }
    const std::vector<engine::Vector3>& RightPositions() const { return mRightPositions; }
    /// The mesh built at start, or none.
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    /// Makes the N + 1 joint arrays of both edges once.
    void EnsureState();
    void BuildMesh();

    int mSegments = 0;
    std::vector<engine::Vector3> mLeftPositions;
    std::vector<engine::Vector3> mRightPositions;
    std::vector<float> mLeftAngles;
    std::vector<float> mRightAngles;
    std::vector<float> mLeftPrevAngle;
    std::vector<float> mRightPrevAngle;
    std::vector<engine::Vector3> mVertices;
    std::vector<engine::Vector3> mNormals;
    engine::Handle<engine::MeshRenderer> mMeshRenderer;
    std::shared_ptr<engine::Mesh> mMesh;
    engine::Transform* mTransform = nullptr;
    bool mIsSimulating = false;
    bool mRefreshMesh = false;
};

} // namespace korveld
