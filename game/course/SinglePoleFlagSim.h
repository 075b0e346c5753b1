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

/// Bending simulation of a thin gate pole, drawn as a three-sided tube: a chain of SegmentCount hinged segments
/// on a spring and damper (see PoleChain). A hit bends it, every frame integrates it while it moves, and it
/// straightens and stops once the largest joint acceleration of a frame falls below STOP_ACCELERATION. For the
/// eye only: the gate pass test reads nothing but GetRadius().
///
/// The settings are template values of the pole object; the segment count is read once, when the simulation
/// first needs its state (start or first hit).
class SinglePoleFlagSim final : public FlagSimulation
{
public:
    SinglePoleFlagSim() = default;
    /// Copies the settings only: a copy builds its own state and mesh when it starts.
    SinglePoleFlagSim(const SinglePoleFlagSim& other);
    SinglePoleFlagSim& operator=(const SinglePoleFlagSim&) = delete;
    KV_COMPONENT_CLONE(SinglePoleFlagSim)
    std::string TypeName() const override { return "SinglePoleFlagSim"; }

    /// Below this largest joint acceleration of a frame (rad/s^2) the pole is straightened and stops.
    static constexpr float STOP_ACCELERATION = 0.3f;

    /// Pole height, metres.
    float Height = 1.8f;
    /// Pole radius, metres; the gate pass test's pole radius.
    float Radius = 0.05f;
    /// Number of segments N (1 .. PoleChain::MAX_SEGMENT_COUNT).
    int SegmentCount = 6;
    /// Spring on each joint angle, 1/s^2.
    float SpringConstant = 60.0f;
    /// Damper on each joint's angular velocity, 1/s.
    float DampenConstant = 4.0f;
    /// Largest cumulative bend of any joint, radians.
    float AngleLimit = 1.2f;
    std::shared_ptr<engine::Material> Material;

    /// Scene-file fields of the template settings, named as the pole templates name them. `Archive` is a
    /// two-way field visitor (engine::SceneArchive).
    template <class Archive> void Serialize(Archive& archive)
    {
        archive.Field("Height", Height);
        archive.Field("Radius", Radius);
        archive.Field("SegmentCount", SegmentCount);
        archive.Field("SpringConstant", SpringConstant);
        archive.Field("DampenConstant", DampenConstant);
        archive.Field("AngleLimit", AngleLimit);
        archive.Asset("Material", Material);
    }

    /// Starts a swing; `leftRight` is not used by a single pole, `intensity` scales the bend.
    void ApplyHit(float leftRight, float intensity) override;
    /// Radius, metres.
    float GetRadius() const override { return Radius; }

    /// One integration step of `dt` seconds; nothing for dt <= 0 (or not finite). Stops and straightens the pole
    /// when the largest joint acceleration falls below STOP_ACCELERATION; asks for a vertex rebuild.
    void Simulate(float dt);
    /// Rebuilds joint positions and vertices from the angles and hands the vertices to the mesh; clears the
    /// rebuild request.
    void UpdateVertices();

    bool IsSimulating() const { return mIsSimulating; }
    bool NeedsMeshRefresh() const { return mRefreshMesh; }
    /// N + 1 joint angles (radians, relative), empty before the state is made.
    const std::vector<float>& Angles() const { return mAngles; }
    const std::vector<float>& PrevAngles() const { return mPrevAngle; }
    /// N + 1 joint positions in the pole's local space, from the last vertex rebuild.
    const std::vector<engine::Vector3>& Positions() const { return mPositions; }
    /// The mesh built at start, or none.
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    /// Makes the N + 1 joint arrays once.
    void EnsureState();
    void BuildMesh();

    int mSegments = 0;
    std::vector<engine::Vector3> mPositions;
    std::vector<float> mAngles;
    std::vector<float> mPrevAngle;
    std::vector<engine::Vector3> mVertices;
    std::vector<engine::Vector3> mNormals;
    engine::Handle<engine::MeshRenderer> mMeshRenderer;
    std::shared_ptr<engine::Mesh> mMesh;
    engine::Transform* mTransform = nullptr;
    bool mIsSimulating = false;
    bool mRefreshMesh = false;
};

} // namespace korveld
